#include "app/programstyle.h"

#include "app/artwork.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>

namespace {

const char *const InUseProperty = "kestrixProgramStyle";

class TProgramStyle final : public QProxyStyle {
public:
    TProgramStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override
    {
        if (icon == SP_ToolBarHorizontalExtensionButton)
            return OverflowArrowIcon(Qt::Horizontal);
        if (icon == SP_ToolBarVerticalExtensionButton)
            return OverflowArrowIcon(Qt::Vertical);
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
