// The baseline for the start-up benchmark: a plain Qt program that shows an
// empty main window and ends once its first frame is painted.
#include "app/quitafterframe.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(719, 489);
    QuitAfterFirstFrame quit(&window);
    window.show();
    return app.exec();
}
