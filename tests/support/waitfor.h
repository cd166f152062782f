#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

// Processes events until `done()` holds; false when `ms` pass first.
template <typename Pred>
bool waitFor(Pred done, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}
