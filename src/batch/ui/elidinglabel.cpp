/*
 * Draws a QLabel's text shortened with an ellipsis to the label's width, and reports whether it
 * was shortened so that the tool tip can carry the whole text.
 */
#include "batch/ui/elidinglabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

TElidingLabel::TElidingLabel(QWidget *parent, Qt::TextElideMode mode)
    : QLabel(parent)
    , m_mode(mode)
{
    // Plain text keeps markup and "&" literal, so the measured text is the drawn text.
    setTextFormat(Qt::PlainText);
}

QString TElidingLabel::shownText() const
{
    // Wide margins can make the contents width negative; it is clamped to 0.
    return fontMetrics().elidedText(text(), m_mode, std::max(0, contentsRect().width()));
}

QSize TElidingLabel::minimumSizeHint() const
{
    // Room for one character either side of an ellipsis.
    return {fontMetrics().horizontalAdvance(QStringLiteral("a\u2026z")), QLabel::minimumSizeHint().height()};
}

void TElidingLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}

bool TElidingLabel::event(QEvent *event)
{
    // The whole text, when the label shows only part of it; a tool tip set
    // on the label otherwise.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (isElided())
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        // Returning true keeps QLabel from showing its own tool tip.
        return true;
    }
    return QLabel::event(event);
}
