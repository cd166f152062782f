#include "app/programstyle.h"

#include "app/drawnicon.h"

#include <QApplication>
#include <QPainter>
#include <QPolygonF>
#include <QProxyStyle>
#include <QStyleFactory>

namespace {

const char *const InUseProperty = "kestrixProgramStyle";

// A double chevron pointing right (menu bar, horizontal toolbar) or down.
QPixmap drawOverflowArrow(int size, bool horizontal, const QColor &color)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    if (!horizontal) {
        p.translate(16, 0);
        p.rotate(90);
    }
    p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (double x : {4.0, 8.5})
        p.drawPolyline(QPolygonF({QPointF(x, 4), QPointF(x + 3.5, 8), QPointF(x, 12)}));
    return pixmap;
}

class TProgramStyle final : public QProxyStyle {
public:
    TProgramStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override
    {
        if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton) {
            const bool horizontal = icon == SP_ToolBarHorizontalExtensionButton;
            // The text colour at the time of drawing, so a skin's palette applies.
            return DrawnIcon([horizontal](int size) {
                return drawOverflowArrow(size, horizontal, QApplication::palette().color(QPalette::WindowText));
            });
        }
        return QProxyStyle::standardIcon(icon, option, widget);
    }
};

} // namespace

void UseProgramStyle()
{
    if (qApp->property(InUseProperty).toBool())
        return;
    QApplication::setStyle(new TProgramStyle);
    qApp->setProperty(InUseProperty, true);
}
