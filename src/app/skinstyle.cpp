/*
 * Draws the application's widgets in a skin's control colours. TSkinStyle overrides primitive,
 * control and complex-control drawing, and also metrics and sizes, for the elements a skin
 * restyles, and passes all other cases to TProgramStyle. Colours come from two places: m_look
 * holds the skin's control colours (borders, gradients, hover shades), and each option's palette
 * gives the window, base, highlight and text. Helpers in the anonymous namespace draw antialiased
 * rounded shapes, framed rectangles and one-pixel rows, and recolour an option's text roles before
 * the base draws it. drawPrimitive and drawControl dispatch by element to the member helpers, and
 * any element they leave alone falls through to the base call at their end.
 */
#include "app/skinstyle.h"

#include "app/colorcontrast.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QLinearGradient>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QStatusBar>
#include <QStyleOption>
#include <QTabBar>
#include <QToolBar>
#include <QTreeView>

namespace {

// The inside of a one-pixel line around `rect`, for drawing it antialiased.
QRectF lineRect(const QRect &rect) { return QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5); }

// Only y varies between the two stops, so the x coordinate does not matter. The rect must be in
// the same coordinates the painter fills in, or the colours shift.
QLinearGradient verticalGradient(const QRect &rect, const QColor &top, const QColor &bottom)
{
    QLinearGradient gradient(0, rect.top(), 0, rect.bottom());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

// Saves and restores the painter so the pen, brush and antialiasing never leak into the caller's
// later drawing.
void drawRounded(QPainter *painter, const QRectF &rect, qreal radius, const QBrush &fill, const QColor &line)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Callers that want only a fill pass an invalid QColor(), which drops the outline.
    painter->setPen(line.isValid() ? QPen(line, 1) : QPen(Qt::NoPen));
    painter->setBrush(fill);
    painter->drawRoundedRect(rect, radius, radius);
    painter->restore();
}

// A rectangle filled with `fill` inside a one-pixel line of `line`.
void drawFramed(QPainter *painter, const QRect &rect, const QBrush &fill, const QColor &line)
{
    // Frame-only callers pass Qt::NoBrush, so the inside keeps whatever is already painted there.
    // Unlike drawRounded, this leaves the painter's pen and brush changed.
    if (fill.style() != Qt::NoBrush)
        painter->fillRect(rect, fill);
    painter->setPen(line);
    painter->setBrush(Qt::NoBrush);
    // A one-pixel pen covers width plus one pixels, so the rect is shrunk by one. For a rect 100
    // wide starting at 0, the line runs over pixels 0 to 99 and stays inside.
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
}

// The one-pixel rows along the top and the bottom of `rect`.
QRect topRow(const QRect &rect) { return QRect(rect.left(), rect.top(), rect.width(), 1); }
// QRect::bottom() is top + height - 1, so this is the last row inside the rect. For a top of 10
// and a height of 20, that is row 29.
QRect bottomRow(const QRect &rect) { return QRect(rect.left(), rect.bottom(), rect.width(), 1); }

// A copy of `option` whose text roles are `color`.
template <typename Option>
Option withText(const Option &option, const QColor &color)
{
    // Works on a copy so the caller's option is untouched. All three text roles are set because
    // buttons, labels and items read different ones. setColor without a group sets every colour
    // group, so disabled text takes the colour too.
    Option copy(option);
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
        copy.palette.setColor(role, color);
    return copy;
}

// Draws `option`, if it is an `Option`, with its text in `color` through
// `style`'s base; false when it is not.
template <typename Option>
bool drawInTextColor(const TProgramStyle &style, QStyle::ControlElement element, const QStyleOption *option,
                     const QColor &color, QPainter *painter, const QWidget *widget)
{
    // qstyleoption_cast yields null for another option type. The caller then falls through to the
    // base drawing.
    const auto *typed = qstyleoption_cast<const Option *>(option);
    if (!typed)
        return false;
    const Option colored = withText(*typed, color);
    // The qualified call skips virtual dispatch, so TSkinStyle::drawControl is not entered again.
    // The copy is still on, so re-entering would loop back here endlessly.
    style.TProgramStyle::drawControl(element, &colored, painter, widget);
    return true;
}

// Sunken means pressed and On means checked, so either one counts.
bool isOn(const QStyleOption *option) { return option->state & (QStyle::State_Sunken | QStyle::State_On); }

bool isHovered(const QStyleOption *option)
{
    // A disabled control never shows a hover shade.
    return (option->state & QStyle::State_MouseOver) && (option->state & QStyle::State_Enabled);
}

// qobject_cast also accepts subclasses. A null widget, or any other view such as a table, gives
// false.
bool isListView(const QWidget *widget)
{
    return qobject_cast<const QTreeView *>(widget) || qobject_cast<const QListView *>(widget);
}

// The tick mark of a check box inside `box`.
QPainterPath tickPath(const QRectF &box)
{
    // The points are fractions of the box, so the tick scales with it. For a 16-pixel box at the
    // origin, the points are (3.52, 8.32), then (6.72, 11.52), then (12.48, 4.8).
    QPainterPath tick;
    tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
    tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
    tick.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.30);
    return tick;
}

} // namespace

// The base polish runs first. Without WA_Hover a tab bar gets no hover state, and drawTabShape
// could never pick tabHover.
void TSkinStyle::polish(QWidget *widget)
{
    TProgramStyle::polish(widget);
    // Tabs light up under the mouse.
    if (qobject_cast<QTabBar *>(widget))
        widget->setAttribute(Qt::WA_Hover);
}

// Shared by check boxes and radio buttons: `round` chooses between a ring with a dot and a rounded
// square with a tick or dash.
void TSkinStyle::drawIndicator(const QStyleOption *option, QPainter *painter, bool round) const
{
    const QPalette &palette = option->palette;
    const bool enabled = option->state & State_Enabled;
    const bool on = option->state & State_On;
    const bool partly = option->state & State_NoChange;
    // The box must stand out from the window and from a list's base alike,
    // whatever the skin's shades: its frame is taken from the text colour
    // far enough to be seen. A ticked box is filled with the highlight.
    const QColor window = palette.color(QPalette::Window);
    const QColor base = palette.color(QPalette::Base);
    QColor line = ColorWithContrast(MixColors(window, palette.color(QPalette::WindowText), 0.35),
                                    palette.color(QPalette::WindowText), {window, base});
    QColor fill = base;
    QColor mark = palette.color(QPalette::HighlightedText);
    // The disabled case is tested first, so a disabled ticked box shows its mark in the disabled
    // text colour on the window shade, not on the highlight.
    if (!enabled) {
        line = palette.color(QPalette::Disabled, QPalette::WindowText);
        fill = window;
        mark = line;
    } else if (on || partly) {
        line = palette.color(QPalette::Highlight);
        fill = line;
    } else if (option->state & State_Sunken) {
        fill = MixColors(base, palette.color(QPalette::Highlight), 0.25);
    }

    // The shorter side makes the box square, and it is centred in the option rect. A 20x16 rect
    // gives a 16x16 box, then half a pixel is cut from each side so the one-pixel line lands on
    // pixel centres.
    const int side = qMin(option->rect.width(), option->rect.height());
    QRectF box(0, 0, side, side);
    box.moveCenter(QRectF(option->rect).center());
    box.adjust(0.5, 0.5, -0.5, -0.5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(line, 1));
    painter->setBrush(fill);
    if (round) {
        // A ring drawn one pixel wide is smoothed to a paler grey all round.
        painter->setPen(QPen(line, 2));
        painter->drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
    } else
        painter->drawRoundedRect(box, 2, 2);
    // A radio button shows its dot only when on; a partly state has no mark for it. A box 15 wide
    // after the inset gives a dot of radius 3.
    if (round && on) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(mark);
        const qreal r = box.width() * 0.2;
        painter->drawEllipse(box.center(), r, r);
    } else if (!round && partly) {
        // The partly state is a bar half the box wide and 2 pixels tall, centred vertically.
        painter->fillRect(QRectF(box.left() + box.width() * 0.25, box.center().y() - 1, box.width() * 0.5, 2), mark);
    } else if (!round && on) {
        // The stroke grows with the box, with 1.5 as the floor: a side of 14 gives 2.0, and a side
        // of 7 gives 1.5.
        painter->setPen(QPen(mark, qMax(1.5, side / 7.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(tickPath(box));
    }
    painter->restore();
}

QColor TSkinStyle::fieldEdge(const QPalette &palette) const
{
    // The skin's border where it stands out from the window and the field's
    // inside; otherwise moved towards the text colour until it does.
    return ColorWithContrast(m_look.border, palette.color(QPalette::WindowText),
                             {palette.color(QPalette::Window), palette.color(QPalette::Base)});
}

// The bottom stop is the palette's Button, so the gradient ends in the palette's colour whatever
// m_look.buttonTop is.
QBrush TSkinStyle::buttonFill(const QStyleOption *option) const
{
    return verticalGradient(option->rect, m_look.buttonTop, option->palette.color(QPalette::Button));
}

// `rect` is only the part being painted. The gradient spans the whole bar (or `rect` when there is
// no widget), so items and the empty area join into one continuous gradient.
void TSkinStyle::fillMenuBar(QPainter *painter, const QRect &rect, const QWidget *widget) const
{
    // One gradient over the whole bar, whichever part is being drawn.
    const QRect bar = widget ? widget->rect() : rect;
    painter->fillRect(rect, verticalGradient(bar, m_look.menuTop, m_look.menuBottom));
    const QRect line = bottomRow(QRect(rect.left(), bar.top(), rect.width(), bar.height()));
    // The border sits on the bar's last row and is narrowed to the painted part. A rect that does
    // not reach that row gets no line, so nothing is drawn outside it.
    if (line.intersects(rect))
        painter->fillRect(line, m_look.border);
}

void TSkinStyle::drawMenuBarItem(const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (!item)
        return;
    // The bar's gradient is painted under each item first, so an idle item is just part of the
    // bar.
    fillMenuBar(painter, option->rect, widget);
    const bool enabled = option->state & State_Enabled;
    const bool open = option->state & State_Sunken;
    QColor text = m_look.menuText;
    // An open menu (Sunken) is filled with the highlight and switches to highlighted text. A
    // hovered one (Selected) gets menuHover and keeps menuText. A disabled item drops to alpha 120
    // of 255.
    if (enabled && (open || (option->state & State_Selected))) {
        drawRounded(painter, QRectF(option->rect), 3, open ? option->palette.highlight() : QBrush(m_look.menuHover),
                    QColor());
        if (open)
            text = option->palette.color(QPalette::HighlightedText);
    }
    if (!enabled)
        text.setAlpha(120);
    QPalette palette = option->palette;
    palette.setColor(QPalette::ButtonText, text);
    int flags = Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextDontClip | Qt::TextSingleLine;
    // Mnemonic underlines are hidden unless the style hint asks for them.
    if (!proxy()->styleHint(SH_UnderlineShortcut, option, widget))
        flags |= Qt::TextHideMnemonic;
    proxy()->drawItemText(painter, option->rect, flags, palette, true, item->text, QPalette::ButtonText);
}

void TSkinStyle::drawTabShape(const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    const auto *tab = qstyleoption_cast<const QStyleOptionTab *>(option);
    // Only tabs along the top are restyled; tabs of any other shape, or an option of another type,
    // keep the base drawing.
    if (!tab || (tab->shape != QTabBar::RoundedNorth && tab->shape != QTabBar::TriangularNorth)) {
        TProgramStyle::drawControl(CE_TabBarTabShape, option, painter, widget);
        return;
    }
    const bool selected = option->state & State_Selected;
    // Tabs stand 2 pixels apart; the chosen one is taller and joins the page
    // below it, the others sit on the page's top line.
    const QRect rect = option->rect.adjusted(0, selected ? 0 : 3, -2, 0);
    const QColor fill = selected            ? option->palette.color(QPalette::Window)
                        : isHovered(option) ? m_look.tabHover
                                            : m_look.tabInactive;
    painter->save();
    painter->setClipRect(rect);
    // Rounded at the top only: the shape runs on below the clip.
    drawRounded(painter, lineRect(rect).adjusted(0, 0, 0, 6), 4, fill, m_look.border);
    if (selected) {
        // Refilling the same shape clipped to its top 2 rows leaves a highlight stripe that
        // follows the rounded top edge.
        painter->setClipRect(QRect(rect.left(), rect.top(), rect.width(), 2));
        drawRounded(painter, lineRect(rect).adjusted(0, 0, 0, 6), 4, option->palette.highlight(), QColor());
    } else {
        // Only unchosen tabs get this bottom line. The chosen tab has none, so it opens into the
        // page.
        painter->fillRect(bottomRow(rect), m_look.border);
    }
    painter->restore();
}

// `emptyArea` marks the part past the last column, which gets no right-hand divider.
void TSkinStyle::drawHeaderSection(const QRect &rect, QPainter *painter, bool emptyArea) const
{
    painter->fillRect(rect, verticalGradient(rect, m_look.headerTop, m_look.headerBottom));
    painter->fillRect(bottomRow(rect), m_look.border);
    if (!emptyArea)
        painter->fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), m_look.border);
}

void TSkinStyle::drawProgressContents(const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionProgressBar *>(option);
    // A busy bar (no range) and an upright one keep Fusion's drawing.
    if (!bar || bar->minimum >= bar->maximum || !(option->state & State_Horizontal)) {
        TProgramStyle::drawControl(CE_ProgressBarContents, option, painter, widget);
        return;
    }
    // 64-bit arithmetic keeps the subtraction at int extremes, and width times done, from
    // overflowing. qBound clamps progress outside the range. For example, a range of 0..200,
    // progress 50 and an inner width of 100 give a 25-pixel chunk.
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    const qint64 done = qBound<qint64>(0, qint64(bar->progress) - bar->minimum, range);
    const QRect inner = option->rect.adjusted(1, 1, -1, -1);
    const int width = int(inner.width() * done / range);
    if (width <= 0)
        return;
    QRect chunk(inner.left(), inner.top(), width, inner.height());
    // The chunk grows from the right when exactly one of inverted and right-to-left holds; both
    // together cancel out.
    if (bar->invertedAppearance != (option->direction == Qt::RightToLeft))
        chunk.moveRight(inner.right());
    drawRounded(painter, QRectF(chunk), 3,
                verticalGradient(chunk, m_look.chunkTop, option->palette.color(QPalette::Highlight)), QColor());
}

void TSkinStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget) const
{
    switch (element) {
    case PE_PanelMenu:
        painter->fillRect(option->rect, option->palette.base());
        return;
    case PE_FrameMenu:
        drawFramed(painter, option->rect, Qt::NoBrush, m_look.border);
        return;
    // Tool buttons on a toolbar hover in toolHover and all others in tabHover. A pressed or
    // checked state wins over hover. An auto-raise button that is neither gets no panel, so the
    // toolbar's gradient shows through.
    case PE_PanelButtonTool: {
        const bool autoRaise = option->state & State_AutoRaise;
        const QBrush hover = qobject_cast<const QToolBar *>(widget ? widget->parentWidget() : nullptr)
                                 ? m_look.toolHover
                                 : m_look.tabHover;
        if (isOn(option))
            drawRounded(painter, lineRect(option->rect), 4, option->palette.highlight(), m_look.border);
        else if (isHovered(option))
            drawRounded(painter, lineRect(option->rect), 4, hover, m_look.border);
        else if (!autoRaise)
            drawRounded(painter, lineRect(option->rect), 4, buttonFill(option), m_look.border);
        return;
    }
    case PE_PanelButtonCommand: {
        const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
        const bool isDefault = button && (button->features & QStyleOptionButton::DefaultButton);
        const bool enabled = option->state & State_Enabled;
        const QBrush fill = isOn(option) ? option->palette.highlight() : buttonFill(option);
        // The default button and a hovered one get a highlight outline while enabled.
        // PE_FrameDefaultButton below draws nothing, so no second default frame is added.
        const QColor line = enabled && (isHovered(option) || isDefault) ? option->palette.color(QPalette::Highlight)
                                                                         : m_look.border;
        drawRounded(painter, lineRect(option->rect), 4, fill, line);
        return;
    }
    case PE_FrameDefaultButton:
        return;
    case PE_IndicatorCheckBox:
        drawIndicator(option, painter, false);
        return;
    case PE_IndicatorRadioButton:
        drawIndicator(option, painter, true);
        return;
    case PE_IndicatorToolBarSeparator: {
        const QRect r = option->rect;
        // The line is inset 6 pixels from each end. PM_ToolBarSeparatorExtent of 9 leaves room for
        // this one-pixel line in the centre.
        if (option->state & State_Horizontal)
            painter->fillRect(QRect(r.center().x(), r.top() + 6, 1, r.height() - 12), m_look.border);
        else
            painter->fillRect(QRect(r.left() + 6, r.center().y(), r.width() - 12, 1), m_look.border);
        return;
    }
    case PE_PanelStatusBar:
        painter->fillRect(option->rect, option->palette.window());
        painter->fillRect(topRow(option->rect), m_look.border);
        return;
    case PE_FrameStatusBarItem:
        return; // the panels draw their own frames
    case PE_FrameTabWidget:
        drawFramed(painter, option->rect, option->palette.window(), m_look.border);
        return;
    case PE_FrameTabBarBase:
        painter->fillRect(bottomRow(option->rect), m_look.border);
        return;
    case PE_Frame:
        // Only item views get this plain border; any other frame keeps the base drawing.
        if (qobject_cast<const QAbstractItemView *>(widget)) {
            drawFramed(painter, option->rect, Qt::NoBrush, m_look.border);
            return;
        }
        break;
    case PE_FrameLineEdit: {
        // Fusion's edge is a shade of the window, too faint on a dark one.
        const bool focus = (option->state & State_HasFocus) && (option->state & State_Enabled);
        drawRounded(painter, lineRect(option->rect), 2, Qt::NoBrush,
                    focus ? option->palette.color(QPalette::Highlight) : fieldEdge(option->palette));
        return;
    }
    case PE_PanelTipLabel:
        drawFramed(painter, option->rect, option->palette.toolTipBase(), m_look.border);
        return;
    default:
        break;
    }
    TProgramStyle::drawPrimitive(element, option, painter, widget);
}

void TSkinStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    switch (element) {
    case CE_MenuBarEmptyArea:
        fillMenuBar(painter, option->rect, widget);
        return;
    case CE_MenuBarItem:
        drawMenuBarItem(option, painter, widget);
        return;
    case CE_MenuItem:
        // Only enabled, selected items that are not separators are restyled here. Clearing
        // Selected on the copy stops the base from painting its own highlight over the rounded
        // mark.
        if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
            item && item->menuItemType != QStyleOptionMenuItem::Separator && (option->state & State_Selected)
            && (option->state & State_Enabled)) {
            // A rounded mark inset from the menu's sides, then the item in
            // the highlight's text colour.
            drawRounded(painter, QRectF(option->rect.adjusted(2, 0, -2, 0)), 3, option->palette.highlight(),
                        QColor());
            QStyleOptionMenuItem plain = withText(*item, option->palette.color(QPalette::HighlightedText));
            plain.state &= ~State_Selected;
            TProgramStyle::drawControl(element, &plain, painter, widget);
            return;
        }
        break;
    case CE_ToolBar:
        // The toolbar gets its own gradient with a border line under it. PM_ToolBarFrameWidth of 0
        // adds no frame around it.
        painter->fillRect(option->rect, verticalGradient(option->rect, m_look.toolTop, m_look.toolBottom));
        painter->fillRect(bottomRow(option->rect), m_look.border);
        return;
    case CE_ToolButtonLabel:
        // A pressed or checked tool button lies on the highlight fill from PE_PanelButtonTool, so
        // its label takes the highlighted text colour. An option of another type falls through to
        // the base drawing.
        if (isOn(option)
            && drawInTextColor<QStyleOptionToolButton>(*this, element, option,
                                                       option->palette.color(QPalette::HighlightedText), painter,
                                                       widget))
            return;
        break;
    case CE_PushButtonLabel:
        if (isOn(option)
            && drawInTextColor<QStyleOptionButton>(*this, element, option,
                                                   option->palette.color(QPalette::HighlightedText), painter, widget))
            return;
        break;
    case CE_ShapedFrame:
        // The status bar's panels: rounded, on their own shade.
        if (qobject_cast<const QLabel *>(widget) && qobject_cast<const QStatusBar *>(widget->parentWidget())) {
            drawRounded(painter, lineRect(option->rect), 2, m_look.statusPanel, m_look.border);
            return;
        }
        break;
    case CE_Splitter:
        // The whole handle is the border colour, and PM_SplitterWidth makes it 3 pixels wide.
        painter->fillRect(option->rect, m_look.border);
        return;
    case CE_TabBarTabShape:
        drawTabShape(option, painter, widget);
        return;
    case CE_HeaderSection:
        drawHeaderSection(option->rect, painter, false);
        return;
    case CE_HeaderEmptyArea:
        drawHeaderSection(option->rect, painter, true);
        return;
    case CE_HeaderLabel:
        // Header captions are drawn in m_look.headerText through a recoloured copy of the option.
        if (drawInTextColor<QStyleOptionHeader>(*this, element, option, m_look.headerText, painter, widget))
            return;
        break;
    case CE_ProgressBarGroove:
        drawRounded(painter, lineRect(option->rect), 4, option->palette.base(), m_look.border);
        return;
    case CE_ProgressBarContents:
        drawProgressContents(option, painter, widget);
        return;
    default:
        break;
    }
    TProgramStyle::drawControl(element, option, painter, widget);
}

void TSkinStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                    const QWidget *widget) const
{
    if (control == CC_ComboBox || control == CC_SpinBox) {
        // The base draws the whole combo box or spin box first, and the edge is then drawn over
        // it, only when the option has a frame.
        TProgramStyle::drawComplexControl(control, option, painter, widget);
        // The field's edge over Fusion's, which is too faint on a dark window.
        const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(option);
        const auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(option);
        if ((combo && combo->frame) || (spin && spin->frame)) {
            const bool focus = (option->state & State_HasFocus) && (option->state & State_Enabled);
            drawRounded(painter, lineRect(option->rect), 2, Qt::NoBrush,
                        focus ? option->palette.color(QPalette::Highlight) : fieldEdge(option->palette));
        }
        return;
    }
    const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
    if (control != CC_GroupBox || !box) {
        TProgramStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // A rounded frame whose top line runs through the middle of the title,
    // with a gap for it; then the title and check box in the title colour.
    QRect title;
    // The title area joins the label (when there is text) and the check box. A union with an empty
    // QRect gives the other rect.
    if (!box->text.isEmpty())
        title = proxy()->subControlRect(control, option, SC_GroupBoxLabel, widget);
    if (box->subControls & SC_GroupBoxCheckBox)
        title |= proxy()->subControlRect(control, option, SC_GroupBoxCheckBox, widget);
    if (box->subControls & SC_GroupBoxFrame) {
        QRect frame = option->rect;
        // With a title, the frame's top moves to the title's vertical centre. The clip removes the
        // title widened by 4 pixels on each side, which leaves the gap.
        if (!title.isEmpty())
            frame.setTop(title.center().y());
        painter->save();
        painter->setClipRegion(QRegion(option->rect).subtracted(title.adjusted(-4, 0, 4, 0)));
        drawRounded(painter, lineRect(frame), 5, Qt::NoBrush, m_look.border);
        painter->restore();
    }
    // A disabled group's title greys out like the rest of its text.
    const QColor titleColor = (option->state & State_Enabled)
                                  ? m_look.groupTitle
                                  : option->palette.color(QPalette::Disabled, QPalette::WindowText);
    QStyleOptionGroupBox rest(*box);
    // The base then draws only the title and check box, since the frame is already done.
    rest.subControls &= ~SC_GroupBoxFrame;
    rest.textColor = titleColor;
    rest.palette.setColor(QPalette::WindowText, titleColor);
    TProgramStyle::drawComplexControl(control, &rest, painter, widget);
}

QRect TSkinStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                                 const QWidget *widget) const
{
    QRect rect = TProgramStyle::subControlRect(control, option, sub, widget);
    // A group box's title stands a little in from the frame's corner.
    if (control == CC_GroupBox && (sub == SC_GroupBoxLabel || sub == SC_GroupBoxCheckBox))
        rect.translate(option->direction == Qt::RightToLeft ? -8 : 8, 0);
    return rect;
}

int TSkinStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    // With no panel width or spacing, menu bar items touch each other and the bar's edges.
    case PM_MenuBarPanelWidth:
    case PM_MenuBarItemSpacing:
        return 0;
    case PM_MenuBarVMargin:
    case PM_MenuPanelWidth:
    case PM_TabBarBaseOverlap:
        return 1;
    case PM_MenuHMargin:
    case PM_MenuBarHMargin:
    case PM_ToolBarItemSpacing:
    case PM_ToolBarItemMargin:
        return 2;
    case PM_MenuVMargin:
        return 4;
    case PM_SplitterWidth:
        return 3;
    case PM_HeaderMargin:
        // Little room beside a column's caption, so that a list of many
        // columns still shows them all; the height is made up below.
        return 3;
    case PM_ToolBarSeparatorExtent:
        return 9;
    case PM_ToolBarFrameWidth:
        return 0;
    default:
        return TProgramStyle::pixelMetric(metric, option, widget);
    }
}

QSize TSkinStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                   const QWidget *widget) const
{
    // The base size is computed first. Menu bar items then ignore it and take their contents plus
    // 24 by 8 pixels.
    QSize result = TProgramStyle::sizeFromContents(type, option, size, widget);
    switch (type) {
    case CT_MenuBarItem:
        return size + QSize(24, 8);
    case CT_MenuItem:
        if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
            item && item->menuItemType != QStyleOptionMenuItem::Separator)
            result += QSize(8, 4);
        return result;
    case CT_ItemViewItem:
        if (isListView(widget))
            result.rheight() += 4;
        return result;
    case CT_HeaderSection:
        // The extra 10 pixels of height make up for the small PM_HeaderMargin of 3.
        return result + QSize(0, 10);
    case CT_PushButton:
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
            button && !button->text.isEmpty())
            result.setWidth(qMax(result.width(), 88));
        return result;
    default:
        return result;
    }
}
