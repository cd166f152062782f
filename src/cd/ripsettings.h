#pragma once

#include <QString>
#include <QStringList>

// What tracks are ripped to.
enum class TRipFormat { Mp3, Wave, Flac };

// The format's name in the settings and on the command line: "mp3", "wav",
// "flac".
QString RipFormatName(TRipFormat format);
// Reads a name RipFormatName gives, in any case; false for anything else.
bool ParseRipFormat(const QString &name, TRipFormat *format);

// The ripper's settings in kestrix.ini:
//   [CD Ripper] Destination, Naming Pattern, Drive, Recent Image 1 .. 8
//   [CD Ripper] Rip As (mp3, wav or flac; mp3 when missing or unknown),
//   FLAC Level (0 to 8)
//   [CD Ripper] Paranoia (1, the default: paranoia checks every read and
//   reads again where reads differ; 0: each sector read once), Test And
//   Copy (1: read every track twice), Read Offset (samples, -5000 to 5000)
//   [MusicBrainz] Server, Timeout (seconds), Look Up (1: when a disc has no
//   CD-Text titles)
//   [AccurateRip] Server, Timeout (seconds), Look Up (1: check rips there)
struct TRipSettings {
    QString destination;
    QString namingPattern;
    QString drive; // the drive or disc image last chosen
    QStringList recentImages; // most recent first
    QString musicBrainzServer;
    int lookupTimeoutSeconds = 10;
    bool lookUpNames = true;
    bool paranoia = true;
    bool testAndCopy = false;
    int readOffset = 0;
    TRipFormat ripAs = TRipFormat::Mp3;
    int flacLevel = kDefaultFlacLevel;
    QString accurateRipServer;
    int accurateRipTimeoutSeconds = 10;
    bool checkAccurateRip = true;

    static constexpr int kRecentImages = 8;
    static constexpr int kMaxReadOffset = 5000;
    static constexpr int kDefaultFlacLevel = 5;
    static constexpr int kMaxFlacLevel = 8;

    // Reads kestrix.ini; what it lacks gets its default.
    static TRipSettings Load();
    // Writes every value; throws EFileWriteError when the file cannot be written.
    void Save() const;
    // Puts `image` first in the recent images, once, keeping at most kRecentImages.
    void AddRecentImage(const QString &image);
};

// Where rips go unless the user chose: the program folder when it can be
// written (as it always was), else the user's Music folder.
QString DefaultRipDestination();
