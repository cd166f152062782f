#include "app/statusfield.h"

#include <QResizeEvent>

TStatusField::TStatusField(int designedWidth, QWidget *parent)
    : QLabel(parent)
    , m_designedWidth(designedWidth)
{
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setIndent(3);
    setTextFormat(Qt::PlainText);
}

void TStatusField::setMessage(const QString &message)
{
    if (message == m_message)
        return;
    m_message = message;
    showMessage();
    // The bar gives the field the room of its new message, where it has it.
    updateGeometry();
}

QSize TStatusField::sizeHint() const
{
    // The frame, the indent on both sides, and the message.
    const int room = 2 * (frameWidth() + indent()) + fontMetrics().horizontalAdvance(m_message) + 2;
    return {qMax(m_designedWidth, room), QLabel::minimumSizeHint().height()};
}

QSize TStatusField::minimumSizeHint() const
{
    // However short the room, the field keeps its designed width: a long
    // message never widens the window.
    return {m_designedWidth, QLabel::minimumSizeHint().height()};
}

void TStatusField::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    showMessage();
}

void TStatusField::showMessage()
{
    const int room = contentsRect().width() - 2 * indent() - 2;
    const QString shown = fontMetrics().elidedText(m_message, Qt::ElideRight, qMax(room, 0));
    setText(shown);
    setToolTip(shown == m_message ? QString() : m_message);
}
