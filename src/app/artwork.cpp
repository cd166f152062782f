/*
 * Turns the drawn images of app/art into QIcon and QPixmap objects. For side bar and toolbar
 * glyphs, each size an icon asks for first tries the image built at compile time and draws only
 * when that image is null. In practice that means any size other than 24 for tools and 32 for the
 * side bar. The program icon uses the desktop theme's icon when one exists, and the banner and
 * overflow arrows are drawn on demand.
 */
#include "app/artwork.h"

#include "app/art/prerendered.h"
#include "app/drawnicon.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <cmath>

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

// The build's picture of a glyph when it has one of this size, else one
// drawn now.
QPixmap glyphPixmap(const QImage &prerendered, const std::function<QImage()> &draw)
{
    // ToolBarIcon at 24 pixels uses the built-in table. At 48, PrerenderedToolGlyph returns a null
    // image, so draw() paints a new one.
    return QPixmap::fromImage(prerendered.isNull() ? draw() : prerendered);
}

} // namespace

QPixmap DrawAppIcon(int size) { return QPixmap::fromImage(DrawAppIconImage(size)); }

QIcon AppIcon()
{
    // The theme is checked on every call, but the drawn fallback is built once per process and
    // then shared.
    if (QIcon::hasThemeIcon(S("kestrix")))
        return QIcon::fromTheme(S("kestrix"));
    static const QIcon icon = DrawnIcon(DrawAppIcon);
    return icon;
}

QIcon SideBarIcon(SideBarGlyph glyph)
{
    // glyph is captured by value because DrawnIcon calls this later. The inner lambda can capture
    // by reference because glyphPixmap calls it at once.
    return DrawnIcon([glyph](int size) {
        return glyphPixmap(PrerenderedSideBarGlyph(glyph, size), [&] { return DrawSideBarGlyph(glyph, size); });
    });
}

QIcon ToolBarIcon(ToolGlyph glyph)
{
    return DrawnIcon([glyph](int size) {
        return glyphPixmap(PrerenderedToolGlyph(glyph, size), [&] { return DrawToolGlyph(glyph, size); });
    });
}

QPixmap DrawAboutBanner(const QSize &size)
{
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, size.width(), 0);
    bg.setColorAt(0, QColor(16, 40, 92));
    bg.setColorAt(1, QColor(6, 12, 28));
    // A new QPixmap is not initialised, so this fill must cover the whole rect before anything
    // else is drawn.
    p.fillRect(pixmap.rect(), bg);
    // A faint wave across the banner.
    QPainterPath wave;
    wave.moveTo(0, size.height() * 0.7);
    for (int x = 0; x <= size.width(); x += 4)
        wave.lineTo(x, size.height() * (0.7 + 0.12 * std::sin(x / 23.0) * std::sin(x / 71.0)));
    p.setPen(QPen(QColor(255, 170, 60, 90), 2));
    p.drawPath(wave);
    // This leaves a 10-pixel margin above and below the icon, which is drawn at (14, 10).
    const int iconSize = size.height() - 20;
    p.drawImage(14, 10, DrawAppIconImage(iconSize));
    QFont title(S("DejaVu Sans"));
    title.setBold(true);
    title.setPixelSize(size.height() / 3);
    p.setFont(title);
    p.setPen(Qt::white);
    const QRect textRect(iconSize + 30, 8, size.width() - iconSize - 40, size.height() / 2);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignBottom, S("Kestrix"));
    QFont sub(S("DejaVu Sans"));
    sub.setPixelSize(qMax(10, size.height() / 7));
    p.setFont(sub);
    p.setPen(QColor(255, 200, 120));
    p.drawText(QRect(iconSize + 30, size.height() / 2 + 10, textRect.width(), size.height() / 3),
               Qt::AlignLeft | Qt::AlignTop, S("WAV \u21c4 MP3 converter and CD ripper"));
    return pixmap;
}

QIcon OverflowArrowIcon(Qt::Orientation orientation)
{
    return DrawnIcon([orientation](int size) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // For vertical bars, the translate by 64 and then a 90-degree turn keep the grid in 0 to
        // 64, so the right-pointing chevrons point down.
        p.scale(size / 64.0, size / 64.0);
        if (orientation == Qt::Vertical) {
            p.translate(64, 0);
            p.rotate(90);
        }
        // The palette is read each time a size is drawn, so the arrow follows the colours in
        // effect at that moment.
        p.setPen(QPen(QGuiApplication::palette().color(QPalette::WindowText), 6.4, Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin));
        for (double x : {16.0, 34.0})
            p.drawPolyline(QPolygonF({QPointF(x, 16), QPointF(x + 14, 32), QPointF(x, 48)}));
        return pixmap;
    });
}
