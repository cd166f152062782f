/*
 * Draws a vertical bar of clickable icon items under an optional bold group caption, over a tiled
 * picture, a plain colour or a left-to-right gradient. All layout comes from metrics(), which
 * picks the largest icon size and spacing from the two tables whose total height fits the bar.
 * Because painting, hit testing and the size hints all use it, they agree on where each item sits.
 * Adding an item or changing the caption calls updateGeometry so the owning layout asks for the
 * hints again. The mouse handlers track the hovered item and report left clicks through
 * itemClicked.
 */
#include "app/sidebar.h"

#include "settings/errors.h"
#include "settings/utilfuncs.h"

#include <QImageReader>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <iterator>

namespace {
// Large icons 7 pixels apart as designed; where the bar is too short for
// them (a small window, a large scale) they shrink and close up, so that
// every item stays whole.
constexpr int IconSizes[] = {32, 24, 16};
// The pairs are tried in this order: 32/7, 32/3, 24/7, 24/3, 16/7, 16/3.
constexpr int Spacings[] = {7, 3};
// Room beside the captions.
constexpr int SideMargin = 6;
} // namespace

TSideBar::TSideBar(QWidget *parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    // paintEvent covers every pixel first with the picture, colour or gradient, so Qt need not
    // clear the background before painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TSideBar::Metrics TSideBar::metricsFor(int icon, int spacing) const
{
    Metrics m;
    m.icon = icon;
    m.spacing = spacing;
    // An item's height is the icon, 6 pixels of padding and one line of caption text.
    m.itemHeight = icon + 6 + fontMetrics().height();
    // The total is the header, then each item with one spacing above it, then one more spacing
    // below the last item. For example, with no caption (header 7), three items, a 16-pixel line,
    // a 32-pixel icon and spacing 7: each item is 54, and the total is 7 + 3*61 + 7 = 197.
    m.total = headerHeight() + int(m_items.size()) * (m.itemHeight + spacing) + spacing;
    return m;
}

TSideBar::Metrics TSideBar::metrics() const
{
    // The largest pair is tried first, and the first pair whose total fits the current height is
    // used.
    for (int icon : IconSizes)
        for (int spacing : Spacings)
            if (const Metrics m = metricsFor(icon, spacing); m.total <= height())
                return m;
    // When even the smallest pair does not fit, the smallest is used anyway, whatever the height.
    return metricsFor(IconSizes[std::size(IconSizes) - 1], Spacings[std::size(Spacings) - 1]);
}

QSize TSideBar::minimumSizeHint() const
{
    // Every caption whole, the group's (bold) one too.
    QFont bold = font();
    bold.setBold(true);
    int width = QFontMetrics(bold).horizontalAdvance(m_caption);
    for (const Item &item : m_items)
        width = qMax(width, fontMetrics().horizontalAdvance(item.caption));
    const Metrics smallest = metricsFor(IconSizes[std::size(IconSizes) - 1], Spacings[std::size(Spacings) - 1]);
    // The minimum height is the smallest layout's, since metrics() has nothing smaller to fall
    // back on.
    return {width + 2 * SideMargin, smallest.total};
}

QSize TSideBar::sizeHint() const
{
    // At the preferred height the bar shows 32-pixel icons spaced 7 apart.
    return {qMax(137, minimumSizeHint().width()), metricsFor(IconSizes[0], Spacings[0]).total};
}

void TSideBar::setGroupCaption(const QString &caption)
{
    m_caption = caption;
    updateGeometry();
    update();
}

int TSideBar::addItem(const QIcon &icon, const QString &caption)
{
    m_items.append({icon, caption});
    updateGeometry();
    update();
    // The returned index is the one itemClicked later reports for this item.
    return int(m_items.size()) - 1;
}

QString TSideBar::itemCaption(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index].caption : QString();
}

// Without a caption, the header is just the larger spacing. With one, it is a text line plus 10
// pixels, which leaves room for the rule drawn 2 pixels above its bottom.
int TSideBar::headerHeight() const { return m_caption.isEmpty() ? Spacings[0] : fontMetrics().height() + 10; }

QRect TSideBar::itemRect(int index) const
{
    const Metrics m = metrics();
    // The item spans the full width, so a click anywhere across its row hits it.
    return QRect(0, headerHeight() + index * (m.itemHeight + m.spacing) + m.spacing, width(), m.itemHeight);
}

int TSideBar::itemAt(const QPoint &pos) const
{
    // Returns -1 when the point falls in the header, in a gap between items, or below the last
    // item.
    for (int i = 0; i < m_items.size(); ++i)
        if (itemRect(i).contains(pos))
            return i;
    return -1;
}

void TSideBar::setGradient(const QColor &begin, const QColor &end)
{
    m_begin = begin;
    m_end = end;
    update();
}

void TSideBar::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void TSideBar::setTextColor(const QColor &color)
{
    // An invalid colour, for example when a skin sets none, falls back to white.
    m_textColor = color.isValid() ? color : QColor(Qt::white);
    update();
}

void TSideBar::setBackgroundImage(const QString &fileName)
{
    // A non-empty answer from NotAPlainFile names what the file is instead, and the picture is
    // refused before anything opens the file.
    if (const QString kind = NotAPlainFile(fileName); !kind.isEmpty())
        throw KError(QStringLiteral("Cannot load the picture \"%1\": it is %2.").arg(fileName, kind));
    QImageReader reader(fileName);
    const QImage image = reader.read();
    if (image.isNull())
        throw KError(QStringLiteral("Cannot load the picture \"%1\": %2").arg(fileName, reader.errorString()));
    // m_image is replaced only after a successful read, so a failed load leaves the previous
    // picture in place.
    m_image = QPixmap::fromImage(image);
    update();
}

void TSideBar::clearBackgroundImage()
{
    m_image = QPixmap();
    update();
}

void TSideBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A picture takes priority over the colours. When the gradient's two ends are equal, the plain
    // m_color is drawn instead, which is the only time setColor shows.
    if (!m_image.isNull()) {
        p.drawTiledPixmap(rect(), m_image);
    } else if (m_begin == m_end) {
        p.fillRect(rect(), m_color);
    } else {
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, m_begin);
        gradient.setColorAt(1, m_end);
        p.fillRect(rect(), gradient);
    }
    p.setPen(m_textColor);
    if (!m_caption.isEmpty()) {
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        p.drawText(QRect(0, 0, width(), headerHeight()), Qt::AlignCenter, m_caption);
        p.setFont(font());
        QColor rule = m_textColor;
        // The rule under the caption is the text colour at alpha 90 of 255, so it is fainter than
        // the text.
        rule.setAlpha(90);
        p.setPen(rule);
        p.drawLine(6, headerHeight() - 2, width() - 6, headerHeight() - 2);
        p.setPen(m_textColor);
    }
    // metrics() gives the same answer for every item at this height, so the icon size is fetched
    // once for the loop.
    const int iconSize = metrics().icon;
    for (int i = 0; i < m_items.size(); ++i) {
        const QRect r = itemRect(i);
        if (i == m_hover) {
            QColor hover = m_textColor;
            hover.setAlpha(40);
            // The hover wash is the text colour at alpha 40, inset 4 pixels on each side.
            p.fillRect(r.adjusted(4, 0, -4, 0), hover);
        }
        // The icon is centred across the bar, 2 pixels below the item's top. The caption takes the
        // rows left below the icon.
        const QRect iconRect((width() - iconSize) / 2, r.top() + 2, iconSize, iconSize);
        m_items[i].icon.paint(&p, iconRect);
        p.drawText(QRect(0, iconRect.bottom() + 2, width(), r.bottom() - iconRect.bottom() - 2),
                   Qt::AlignHCenter | Qt::AlignTop, m_items[i].caption);
    }
}

void TSideBar::mousePressEvent(QMouseEvent *event)
{
    // Items do not stay selected: a click runs the item's command and that is all.
    const int index = itemAt(event->position().toPoint());
    // Only a left click on an item emits itemClicked. Other buttons, and clicks in gaps, do
    // nothing.
    if (event->button() == Qt::LeftButton && index >= 0)
        Q_EMIT itemClicked(index);
}

void TSideBar::mouseMoveEvent(QMouseEvent *event)
{
    const int hover = itemAt(event->position().toPoint());
    // The bar repaints only when the hovered item changes, not on every mouse move.
    if (hover != m_hover) {
        m_hover = hover;
        setCursor(hover >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

void TSideBar::leaveEvent(QEvent *)
{
    // The hover is cleared here because no move event arrives once the pointer has left the
    // widget.
    m_hover = -1;
    update();
}
