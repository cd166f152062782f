#include "batch/ui/durationreader.h"

#include "app/logcategories.h"
#include "batch/audiofilecheck.h"
#include "platform/mp3check.h"

#include <QMutex>
#include <QStringList>

#include <exception>

struct TDurationReader::Queue {
    QMutex mutex;
    QStringList paths;
    bool draining = false; // a task of the pool is reading
    bool closing = false;
};

TDurationReader::TDurationReader(QObject *parent)
    : QObject(parent)
    , m_queue(std::make_shared<Queue>())
{
    // One reader: files on one disk are read fastest one after the other,
    // and the user's own work keeps the other cores.
    m_pool.setMaxThreadCount(1);
    m_pool.setThreadPriority(QThread::LowPriority);
}

TDurationReader::~TDurationReader()
{
    {
        QMutexLocker lock(&m_queue->mutex);
        m_queue->closing = true;
        m_queue->paths.clear();
    }
    m_pool.waitForDone();
}

void TDurationReader::request(const QString &path)
{
    QMutexLocker lock(&m_queue->mutex);
    m_queue->paths.append(path);
    if (m_queue->draining)
        return;
    m_queue->draining = true;
    m_pool.start([this] { drain(); });
}

void TDurationReader::cancelPending()
{
    QMutexLocker lock(&m_queue->mutex);
    m_queue->paths.clear();
}

void TDurationReader::drain()
{
    for (;;) {
        QString path;
        {
            QMutexLocker lock(&m_queue->mutex);
            if (m_queue->closing || m_queue->paths.isEmpty()) {
                m_queue->draining = false;
                return;
            }
            path = m_queue->paths.takeFirst();
        }
        const qint64 ms = readDuration(path);
        // Delivered on the owner's thread; dropped if the owner is gone by then.
        QMetaObject::invokeMethod(this, [this, path, ms] { Q_EMIT durationRead(path, ms); }, Qt::QueuedConnection);
    }
}

qint64 TDurationReader::readDuration(const QString &path)
{
    try {
        AudioInputInfo info = CheckInputFile(path);
        // An MP3 passes that check by existing; its length is in its frames.
        if (info.ok() && info.frames == 0)
            info = ScanMp3File(path);
        if (!info.ok() || info.sampleRate <= 0 || info.frames <= 0)
            return -1;
        return info.frames * 1000 / info.sampleRate;
    } catch (const std::exception &e) {
        // The list shows no length, as for a file that has none.
        qCInfo(lcUi, "No length for %s: %s", qUtf8Printable(path), e.what());
        return -1;
    }
}
