/*
 * Bounds a file's log to its first 200 lines plus a rolling window of the last 50, counting those
 * dropped between, and deletes the plain copy when the run is destroyed.
 */
#include "batch/filerun.h"

#include <QFile>

namespace {

// A file's log keeps this many lines whole, then only the last ones.
constexpr qsizetype kLogHead = 200;
constexpr qsizetype kLogTail = 50;

} // namespace

TFileRun::~TFileRun()
{
    if (!plainCopy.isEmpty())
        QFile::remove(plainCopy);
}

void TFileRun::log(const QString &line)
{
    if (m_head.size() < kLogHead) {
        m_head.append(line);
        return;
    }
    m_tail.append(line);
    // With 260 lines logged, the head holds 200, the tail 50, and m_leftOut counts 10.
    if (m_tail.size() > kLogTail) {
        m_tail.removeFirst();
        ++m_leftOut;
    }
}

QStringList TFileRun::logBlock() const
{
    QStringList lines = m_head;
    if (m_leftOut > 0)
        lines.append(QStringLiteral("[%1 more lines of the encoder's output left out]").arg(m_leftOut));
    lines.append(m_tail);
    return lines;
}
