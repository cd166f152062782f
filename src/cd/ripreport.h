#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// How a rip's read problems are told to the user: times inside the track
// rather than sector numbers, which mean nothing to someone listening.

// "mm:ss" for a count of sectors (75 a second), rounded down.
QString TrackTime(qint64 sectors);
// "mm:ss.ff" with ff the sector within the second (0 to 74), as a cue
// sheet writes times: exact to the sector.
QString SectorTime(qint64 sectors);

// "3 sectors unreadable at 00:01, 00:05": `sectors` (LSNs, ascending) counted
// from `trackStart`; a run of neighbouring sectors is named once, and after
// four places the rest is "...".
QString DescribeUnreadable(const QList<int32_t> &sectors, int32_t trackStart);

// One log line per run of unreadable sectors: "sectors 1200-1202 (00:16.00
// to 00:16.02 of the track)".
QStringList UnreadableLogLines(const QList<int32_t> &sectors, int32_t trackStart);
