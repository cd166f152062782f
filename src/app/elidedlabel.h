#pragma once

#include <QLabel>

// A one-line label that shortens its text to the room it gets, with "…"
// where the text is cut (`mode` says where: in the middle keeps a file
// name's start and extension, on the right a list's first items).
class TElidedLabel : public QLabel {
public:
    explicit TElidedLabel(Qt::TextElideMode mode, QWidget *parent = nullptr);

    void SetFullText(const QString &text);
    // The text as given, however much of it shows.
    QString FullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    Qt::TextElideMode m_mode;
    QString m_full;
};
