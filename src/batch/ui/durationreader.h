#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <memory>

// Reads how long listed files play, on a thread of its own, so that adding a
// folder of thousands of files does not wait for every header or MP3 to be
// read. Files are read one at a time in the order they were asked for; each
// answer arrives on the thread that owns the reader.
class TDurationReader : public QObject {
    Q_OBJECT
public:
    explicit TDurationReader(QObject *parent = nullptr);
    // Drops what is still asked for and waits for the file in hand.
    ~TDurationReader() override;

    void request(const QString &path);
    // Forgets every request not yet read.
    void cancelPending();

    // Milliseconds of sound in a WAV or AIFF (from its header) or an MP3
    // (from its frames); -1 when it cannot be told.
    static qint64 readDuration(const QString &path);

Q_SIGNALS:
    void durationRead(const QString &path, qint64 milliseconds);

private:
    void drain();

    struct Queue;
    std::shared_ptr<Queue> m_queue;
    QThreadPool m_pool;
};
