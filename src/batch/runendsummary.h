#pragma once

#include "settings/mp3settings.h"

#include <QString>

// What the window at the end of a conversion or a rip says: how many files or
// tracks came out, how long it took, what was passed over, and where the
// outputs went.
struct RunEndSummary {
    enum class Kind { Encode, Decode, Rip };
    Kind kind = Kind::Encode;
    int done = 0;     // files converted, tracks ripped
    int failed = 0;
    int skipped = 0;  // files passed over (an output kept, not the run's kind); tracks kept
    int stopped = 0;  // files or tracks the run did not get to: it was stopped
    TDateTime elapsed = -1; // the run's time; below 0 when not known
    // A rip's AccurateRip results, of the tracks ripped and checked.
    int accurate = 0;
    int mismatched = 0;
    int notInDatabase = 0;
    // The folder of the first output; empty when nothing was written.
    QString outputFolder;
};

// "8 files converted in 0:01:12, 2 skipped", "5 tracks ripped, 5 accurate".
QString RunEndSummaryText(const RunEndSummary &summary);
// The window's title: "Encoding finished", "Decoding finished", "Rip finished".
QString RunEndSummaryTitle(const RunEndSummary &summary);
