#include "app/elidedlabel.h"

TElidedLabel::TElidedLabel(Qt::TextElideMode mode, QWidget *parent) : QLabel(parent), m_mode(mode)
{
    // The label takes the room the layout gives it, not its text's width.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void TElidedLabel::SetFullText(const QString &text)
{
    m_full = text;
    elide();
}

void TElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void TElidedLabel::elide() { setText(fontMetrics().elidedText(m_full, m_mode, qMax(0, contentsRect().width()))); }
