#pragma once

#include <QLabel>

// A field of the status bar. It asks the bar for the room its message
// needs, and gets at least its designed width; where the bar cannot give
// the room, the message ends in "…" and the whole of it is the tool tip.
class TStatusField final : public QLabel {
    Q_OBJECT
public:
    explicit TStatusField(int designedWidth, QWidget *parent = nullptr);

    void setMessage(const QString &message);
    QString message() const { return m_message; }
    // Whether the field shows its message whole.
    bool showsWhole() const { return text() == m_message; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showMessage();

    QString m_message;
    int m_designedWidth;
};
