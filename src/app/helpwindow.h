#pragma once

#include <QDialog>

class QPushButton;
class QTextBrowser;

// The manual in a window of the program's own, for a desktop that has no
// program to open it with (no browser). Links inside the manual work;
// pictures are taken from the manual's folder.
class THelpWindow : public QDialog {
    Q_OBJECT
public:
    THelpWindow(const QString &manual, QWidget *owner);

    QTextBrowser *Browser = nullptr;
    QPushButton *ButtonClose = nullptr;
};
