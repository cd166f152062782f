/*
 * Draws each picture on a new transparent square image through a painter scaled so that both axes
 * run from 0 to 64, so one set of coordinates serves every size. Each public function makes the
 * image with blank, wraps it in a GridPainter, and then either builds paths (polygonPath,
 * roundedRectPath, signPath, arrowPath) and fills them through fillShape, or calls the composite
 * drawers (wave bars, disc, badge). The painter's pen and brush carry over from one call to the
 * next: most helpers set both before drawing, but some glyph cases draw with whatever pen the
 * previous fillShape left behind.
 */
#include "app/art/glyphs.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

// A new QImage's pixels are not initialised, so this fill is what gives every glyph its empty
// background.
QImage blank(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Draws on a 64 x 64 grid whatever the pixmap's size.
class GridPainter : public QPainter {
public:
    explicit GridPainter(QImage *image)
        : QPainter(image)
    {
        setRenderHint(QPainter::Antialiasing);
        // At size 24 the factor is 0.375, so grid point 32 lands on pixel 12 and the 2.5-unit
        // outlines come out under one pixel wide.
        scale(image->width() / 64.0, image->height() / 64.0);
    }
};

const QColor Accent(255, 170, 60);
const QColor AccentDark(230, 110, 30);

void drawWaveBars(QPainter &p, const QRectF &area, const QColor &top, const QColor &bottom)
{
    // Six bars of a sound wave, tallest a little left of the middle.
    const double heights[] = {0.28, 0.62, 1.0, 0.74, 0.46, 0.2};
    // Each bar gets a sixth of the width. The bar fills 70% of its slot with 15% on each side, and
    // its radius is half its width, so the ends are fully round. For the program icon's 42-wide
    // area, w is 7, a bar is 4.9 wide and the radius is 2.45.
    const double w = area.width() / 6.0;
    // The gradient spans the whole area rather than each bar, so the shorter bars show only the
    // middle part of it.
    QLinearGradient g(0, area.top(), 0, area.bottom());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    for (int i = 0; i < 6; ++i) {
        const double h = area.height() * heights[i];
        const QRectF bar(area.left() + i * w + w * 0.15, area.center().y() - h / 2, w * 0.7, h);
        p.drawRoundedRect(bar, w * 0.35, w * 0.35);
    }
}

void drawDisc(QPainter &p, const QPointF &c, double r)
{
    // The focal point sits 0.4 r up and to the left of the centre, which puts the bright highlight
    // there.
    QRadialGradient g(c, r, c - QPointF(r * 0.4, r * 0.4));
    g.setColorAt(0, QColor(250, 252, 255));
    g.setColorAt(0.55, QColor(190, 205, 225));
    g.setColorAt(1, QColor(140, 160, 195));
    p.setPen(QPen(QColor(60, 70, 90), 1.2));
    p.setBrush(g);
    p.drawEllipse(c, r, r);
    // The rainbow sheen of a disc's data side.
    QConicalGradient sheen(c, 30);
    sheen.setColorAt(0, QColor(255, 120, 160, 110));
    sheen.setColorAt(0.25, QColor(120, 200, 255, 110));
    sheen.setColorAt(0.5, QColor(160, 255, 150, 110));
    sheen.setColorAt(0.75, QColor(255, 230, 120, 110));
    sheen.setColorAt(1, QColor(255, 120, 160, 110));
    p.setPen(Qt::NoPen);
    p.setBrush(sheen);
    p.drawEllipse(c, r * 0.92, r * 0.92);
    p.setBrush(QColor(235, 240, 248));
    p.setPen(QPen(QColor(60, 70, 90), 1));
    // The hub (0.3 r) and then the hole (0.1 r) are drawn last so that they cover the sheen in the
    // middle.
    p.drawEllipse(c, r * 0.3, r * 0.3);
    p.setBrush(QColor(40, 50, 70));
    p.drawEllipse(c, r * 0.1, r * 0.1);
}

enum class BadgeMark { Info, Question };

// A round badge with a white "i" or "?", drawn as shapes so that no font has
// to be loaded for it.
void drawRoundBadge(QPainter &p, const QColor &light, const QColor &dark, BadgeMark mark)
{
    // The gradient runs from 6 to 58 on the vertical axis, the exact top and bottom of the
    // 26-radius circle around 32.
    QLinearGradient g(0, 6, 0, 58);
    g.setColorAt(0, light);
    g.setColorAt(1, dark);
    p.setPen(QPen(QColor(255, 255, 255, 200), 2.5));
    p.setBrush(g);
    p.drawEllipse(QPointF(32, 32), 26, 26);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    if (mark == BadgeMark::Info) {
        p.drawEllipse(QPointF(32, 19), 4.5, 4.5);
        p.drawRoundedRect(QRectF(28, 27, 8, 22), 2, 2);
        return;
    }
    // The hook of the question mark, then its stem and dot.
    QPainterPath hook;
    // The arc starts at 180 degrees, the left side of an ellipse centred at (32, 21). It then
    // sweeps 250 degrees clockwise over the top and ends near (35.4, 29.5), from where the line
    // drops to the stem's end at (32, 38).
    hook.arcMoveTo(QRectF(22, 12, 20, 18), 180);
    hook.arcTo(QRectF(22, 12, 20, 18), 180, -250);
    hook.lineTo(32, 38);
    // The hook is an open path, so it is stroked with a thick round pen and no brush; with a brush
    // it would be filled as a closed shape.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(32, 48), 4.5, 4.5);
}

// A shape filled top to bottom from `light` to `dark`, outlined in a deeper
// shade so it reads on light and dark toolbars alike.
void fillShape(QPainter &p, const QPainterPath &shape, const QColor &light, const QColor &dark)
{
    // The gradient is fitted to this shape's own bounding box, so every shape runs the full way
    // from light to dark whatever its height.
    const QRectF box = shape.boundingRect();
    QLinearGradient g(0, box.top(), 0, box.bottom());
    g.setColorAt(0, light);
    g.setColorAt(1, dark);
    p.setPen(QPen(dark.darker(170), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(g);
    p.drawPath(shape);
}

QPainterPath polygonPath(const QPolygonF &points)
{
    QPainterPath path;
    path.addPolygon(points);
    // Closing the subpath makes the outline stroke join back to the first point with a round join
    // instead of leaving an open corner.
    path.closeSubpath();
    return path;
}

QPainterPath roundedRectPath(const QRectF &rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// A "+" or "-" of thick bars, the shape of the add and remove buttons.
QPainterPath signPath(bool plus)
{
    // Both bars are 12 wide and centred on 32. Uniting them into one path keeps the crossing from
    // getting an outline stroked through its middle.
    QPainterPath path = roundedRectPath(QRectF(10, 26, 44, 12), 3);
    if (plus)
        path = path.united(roundedRectPath(QRectF(26, 10, 12, 44), 3));
    return path;
}

QPainterPath arrowPath(bool right)
{
    // The arrow points right. For the left-pointing one, x becomes 64 − x, which mirrors it about
    // the grid's middle and keeps it inside 0 to 64.
    QPolygonF arrow({QPointF(8, 24), QPointF(32, 24), QPointF(32, 10), QPointF(56, 32), QPointF(32, 54),
                     QPointF(32, 40), QPointF(8, 40)});
    if (!right)
        for (QPointF &point : arrow)
            point.setX(64 - point.x());
    return polygonPath(arrow);
}

} // namespace

QImage DrawToolGlyph(ToolGlyph glyph, int size)
{
    QImage image = blank(size);
    GridPainter p(&image);
    // These are the page colours used for the New, Save and Clear glyphs.
    const QColor paper(255, 255, 255), paperShade(200, 208, 222);
    switch (glyph) {
    case ToolGlyph::New:
        fillShape(p, polygonPath({QPointF(14, 6), QPointF(38, 6), QPointF(52, 20), QPointF(52, 58), QPointF(14, 58)}),
                  paper, paperShade);
        // The folded corner is drawn with the pen the fillShape just above left on the painter:
        // paperShade made darker, 2.5 wide, with round caps and joins.
        p.drawPolyline(QPolygonF({QPointF(38, 6), QPointF(38, 20), QPointF(52, 20)}));
        break;
    case ToolGlyph::Open:
        fillShape(p, polygonPath({QPointF(6, 14), QPointF(24, 14), QPointF(29, 19), QPointF(54, 19), QPointF(54, 52),
                                  QPointF(6, 52)}),
                  QColor(255, 214, 120), AccentDark);
        // The lighter front flap is drawn second so that it covers the lower part of the folder's
        // back.
        fillShape(p, polygonPath({QPointF(14, 28), QPointF(60, 28), QPointF(52, 52), QPointF(6, 52)}),
                  QColor(255, 236, 170), Accent);
        break;
    case ToolGlyph::Save:
        fillShape(p, polygonPath({QPointF(8, 8), QPointF(48, 8), QPointF(56, 16), QPointF(56, 56), QPointF(8, 56)}),
                  QColor(110, 160, 230), QColor(30, 75, 150));
        // The label area at the top, then the shutter at the bottom, both drawn over the blue
        // body.
        fillShape(p, roundedRectPath(QRectF(18, 8, 26, 16), 1), paper, paperShade);
        fillShape(p, roundedRectPath(QRectF(16, 34, 32, 22), 2), paper, paperShade);
        break;
    case ToolGlyph::Add:
        fillShape(p, signPath(true), QColor(140, 225, 120), QColor(40, 140, 50));
        break;
    case ToolGlyph::Remove:
        fillShape(p, signPath(false), QColor(255, 140, 130), QColor(190, 40, 40));
        break;
    case ToolGlyph::Clear: {
        // The lines of a list, crossed out.
        for (int i = 0; i < 4; ++i)
            fillShape(p, roundedRectPath(QRectF(8, 10 + i * 12, 40, 6), 2), paper, paperShade);
        // The bar is centred on the origin so that the rotation turns it about its own middle.
        QPainterPath cross = roundedRectPath(QRectF(-5, -18, 10, 36), 3);
        QTransform turn;
        // Translating first makes the rotation happen about (46, 46). The second rotate adds 90 to
        // the 45 already applied, giving the other arm at 135 degrees. Uniting the arms keeps the
        // crossing free of inner outlines.
        turn.translate(46, 46);
        turn.rotate(45);
        const QPainterPath bar = turn.map(cross);
        turn.rotate(90);
        fillShape(p, bar.united(turn.map(cross)), QColor(255, 140, 130), QColor(190, 40, 40));
        break;
    }
    case ToolGlyph::Play:
        fillShape(p, polygonPath({QPointF(16, 8), QPointF(56, 32), QPointF(16, 56)}), QColor(140, 225, 120),
                  QColor(40, 140, 50));
        break;
    case ToolGlyph::Pause:
        // Both bars are united into one path so that one gradient and one outline cover them
        // together.
        fillShape(p, roundedRectPath(QRectF(14, 10, 13, 44), 3).united(roundedRectPath(QRectF(37, 10, 13, 44), 3)),
                  QColor(130, 185, 250), QColor(30, 80, 170));
        break;
    case ToolGlyph::Stop:
        fillShape(p, roundedRectPath(QRectF(12, 12, 40, 40), 5), QColor(255, 140, 130), QColor(190, 40, 40));
        break;
    case ToolGlyph::Encode:
        fillShape(p, arrowPath(true), QColor(255, 214, 120), AccentDark);
        break;
    case ToolGlyph::Decode:
        fillShape(p, arrowPath(false), QColor(130, 185, 250), QColor(30, 80, 170));
        break;
    }
    return image;
}

QImage DrawAppIconImage(int size)
{
    QImage image = blank(size);
    GridPainter p(&image);
    // This is a diagonal gradient from the top-left corner to the bottom-right corner of the grid.
    QLinearGradient bg(0, 0, 64, 64);
    bg.setColorAt(0, QColor(43, 98, 184));
    bg.setColorAt(1, QColor(11, 26, 61));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    p.setBrush(Qt::NoBrush);
    // The faint ring is white at an alpha of 50 out of 255, so it shows only as a light line on
    // the blue.
    p.setPen(QPen(QColor(255, 255, 255, 50), 2.5));
    p.drawEllipse(QPointF(32, 32), 23, 23);
    drawWaveBars(p, QRectF(11, 12, 42, 40), QColor(255, 215, 110), AccentDark);
    return image;
}

QImage DrawSideBarGlyph(SideBarGlyph glyph, int size)
{
    QImage image = blank(size);
    GridPainter p(&image);
    switch (glyph) {
    case SideBarGlyph::Converter: {
        // A sound wave between two arrows: WAV to MP3 and back.
        drawWaveBars(p, QRectF(14, 10, 36, 30), QColor(255, 225, 140), AccentDark);
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(10, 48), QPointF(52, 48));
        // The arrowhead at the right end of the upper, white line.
        p.drawPolyline(QPolygonF({QPointF(45, 42), QPointF(53, 48), QPointF(45, 54)}));
        p.setPen(QPen(QColor(150, 210, 255), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(54, 58), QPointF(14, 58));
        // The arrowhead at the left end of the lower, blue line, which points back the other way.
        p.drawPolyline(QPolygonF({QPointF(19, 54), QPointF(12, 58), QPointF(19, 62)}));
        break;
    }
    case SideBarGlyph::CdRipper:
        drawDisc(p, QPointF(32, 32), 27);
        break;
    case SideBarGlyph::Option: {
        // Three mixer sliders.
        const double knobs[] = {40, 20, 32};
        // The tracks sit at x 16, 32 and 48. Each knob is 16 by 12 and centred on its track at the
        // height from knobs, and it has its own gradient.
        for (int i = 0; i < 3; ++i) {
            const double x = 16 + i * 16;
            p.setPen(QPen(QColor(220, 228, 240), 4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(x, 8), QPointF(x, 56));
            QLinearGradient g(0, knobs[i] - 6, 0, knobs[i] + 6);
            g.setColorAt(0, QColor(255, 215, 120));
            g.setColorAt(1, AccentDark);
            p.setPen(QPen(QColor(70, 40, 10), 1.2));
            p.setBrush(g);
            p.drawRoundedRect(QRectF(x - 8, knobs[i] - 6, 16, 12), 3, 3);
        }
        break;
    }
    case SideBarGlyph::About:
        drawRoundBadge(p, QColor(90, 170, 255), QColor(20, 70, 160), BadgeMark::Info);
        break;
    case SideBarGlyph::Help:
        drawRoundBadge(p, QColor(120, 215, 120), QColor(20, 120, 50), BadgeMark::Question);
        break;
    }
    return image;
}

