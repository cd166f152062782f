#include "cd/ripreport.h"

#include <utility>

namespace {

constexpr int kSectorsPerSecond = 75;
constexpr int kPlacesNamed = 4;

QString TwoDigits(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Runs of neighbouring sectors as [first, last] pairs.
QList<std::pair<int32_t, int32_t>> Runs(const QList<int32_t> &sectors)
{
    QList<std::pair<int32_t, int32_t>> runs;
    for (int32_t s : sectors) {
        if (!runs.isEmpty() && runs.last().second + 1 == s)
            runs.last().second = s;
        else
            runs.append({s, s});
    }
    return runs;
}

} // namespace

QString TrackTime(qint64 sectors)
{
    const qint64 seconds = sectors / kSectorsPerSecond;
    return TwoDigits(seconds / 60) + u':' + TwoDigits(seconds % 60);
}

QString SectorTime(qint64 sectors)
{
    return TrackTime(sectors) + u'.' + TwoDigits(sectors % kSectorsPerSecond);
}

QString DescribeUnreadable(const QList<int32_t> &sectors, int32_t trackStart)
{
    const auto runs = Runs(sectors);
    QStringList places;
    for (const auto &run : runs) {
        if (places.size() == kPlacesNamed) {
            places.append(QStringLiteral("..."));
            break;
        }
        places.append(TrackTime(run.first - trackStart));
    }
    const QString count =
        sectors.size() == 1 ? QStringLiteral("1 sector") : QStringLiteral("%1 sectors").arg(sectors.size());
    return QStringLiteral("%1 unreadable at %2").arg(count, places.join(QStringLiteral(", ")));
}

QStringList UnreadableLogLines(const QList<int32_t> &sectors, int32_t trackStart)
{
    QStringList lines;
    for (const auto &[first, last] : Runs(sectors)) {
        if (first == last)
            lines.append(QStringLiteral("sector %1 (%2 of the track)").arg(first).arg(SectorTime(first - trackStart)));
        else
            lines.append(QStringLiteral("sectors %1-%2 (%3 to %4 of the track)")
                             .arg(first)
                             .arg(last)
                             .arg(SectorTime(first - trackStart), SectorTime(last - trackStart)));
    }
    return lines;
}
