// A second baseline for the start-up benchmark: a plain Qt main window with a
// menu bar, two tabs and a status bar, so that the cost every window with
// text pays (loading the font database) is measured on both sides.
#include "app/quitafterframe.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("Actions"))->addAction(QStringLiteral("Rip CD"));
    auto *tabs = new QTabWidget;
    tabs->addTab(new QWidget, QStringLiteral("Converter"));
    tabs->addTab(new QWidget, QStringLiteral("CD Ripper"));
    window.setCentralWidget(tabs);
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    window.resize(719, 489);
    QuitAfterFirstFrame quit(&window);
    window.show();
    return app.exec();
}
