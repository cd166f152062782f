#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The about box: banner, version, platform, ownership notice and OK. Shown
// without being modal; its owner takes no input while it is open.
class TFormAbout : public QDialog {
    Q_OBJECT
public:
    TFormAbout(const QString &appVersion, QWidget *owner);

    // The platform line: the system's name in place of the Windows versions.
    static QString PlatformText();

    QLabel *Image1 = nullptr;
    QLabel *labVersion = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *labCopyright = nullptr;
    QLabel *Label4 = nullptr;
    QPushButton *SeSkinButton2 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void FormCreate(const QString &appVersion);

    QWidget *m_owner;
};
