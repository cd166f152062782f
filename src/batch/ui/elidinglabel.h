#pragma once

#include <QLabel>

// A one-line label that never cuts its text off: what does not fit ends (or,
// for a file name, is shortened in the middle) with an ellipsis, and the
// whole text is its tool tip. text() stays the whole text, and an "&" is
// shown as it is. It asks for no more width than the ellipsis needs, so a
// long text does not widen the window.
class TElidingLabel : public QLabel {
    Q_OBJECT
public:
    explicit TElidingLabel(QWidget *parent = nullptr, Qt::TextElideMode mode = Qt::ElideRight);

    // The text as it is drawn at the label's present width.
    QString shownText() const;
    bool isElided() const { return shownText() != text(); }

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    Qt::TextElideMode m_mode;
};
