#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>

// Date-times are fractions of days, as the run-state arithmetic expects.
using TDateTime = double;

// Flags of an MP3 encode, one byte: bit 0 Copy, bit 1 Copyright.
enum TMP3Flag : quint8 { Copy = 1u << 0, Copyright = 1u << 1 };

// Everything that shapes an encode. A value type: the options dialog keeps a
// copy and puts it back.
struct TMP3Settings {
    QString Description = QStringLiteral("No Description");
    qint32 Bitrate = 128;
    quint8 Mode = 1;         // 0 Stereo, 1 Joint Stereo, 2 Forced Joint Stereo, 3 Mono, 4 Default
    quint8 Optimization = 0; // 0 None, 1 Speed, 2 Quality
    bool VbrEnabled = false;
    qint32 VbrQuality = 4;
    qint32 MaxBitrate = 320;
    bool DisableTag = false;
    bool StrictMin = false;
    bool UseABR = false;
    qint32 ABRTargetBitrate = 128;
    quint8 Resampling = 0; // code, see ResampleTable()
    double HighpassFreq = 0.0;
    bool HighpassEnabled = false;
    double HighpassWidth = 0.0;
    bool HighWidthEnabled = false;
    double LowpassFreq = 0.0;
    bool LowpassEnabled = false;
    double LowpassWidth = 0.0;
    bool LowWidthEnabled = false;
    bool Crc = false;
    quint8 Flags = 0; // TMP3Flag bits
    quint8 ATHControl = 0; // 0 default, 1 only, 2 disabled, 3 only for short blocks
    bool DifferentBlockTypes = false;
    bool DisableFiltering = false;
    bool NoRes = false;
    bool NoShort = false;
    bool ISO = false;
    QString CustomOptions;
    bool OnlyCustomOptions = false;
    QString OutDir;
    bool DeleteSource = false;
    bool UseInputDir = true;
    // With an output folder: a file added from inside a folder that was
    // added goes to the same sub-folder below the output folder.
    bool KeepTree = false;
    qint32 qLevel = -1;

    bool operator==(const TMP3Settings &) const = default;
};

// Program-wide settings, the lists read from the info-message file and the
// log of the last run. (A run's own state lives in the run: batch/batchrun.h
// and batch/filerun.h.)
struct TGlobalVars {
    QString Encoder;
    QStringList LogLines;
    QString LastOpenDir;
    QStringList InputFileTypes;
    QStringList EncodeInfoMsgs;
    QList<qint32> EncodeInfoLengths;
    QStringList DecodeInfoMsgs;
    QList<qint32> DecodeInfoLengths;
    quint8 Priority = 0;     // 0 Idle, 1 Normal, 2 High, 3 Realtime
    quint8 ShutdownFlag = 1; // 0 close, 1 shut down, 2 log off, 3 restart, 4 hibernate, 5 suspend
    QString Font = QStringLiteral("Tahoma");
    bool XPMenu = true;
    qint32 LRColor = 8112111;  // $7BC7EF
    qint32 MSColor = 15005438; // $E4F6FE
    // Seconds the encoder may go without progress (its frame count does not
    // grow, whatever else it prints) before it is taken for hung, stopped
    // and its file failed; 0 for no limit.
    qint32 EncoderTimeout = 60;
    // Encoders a run keeps busy at once, 1..32; 0 until set, which means one
    // per processor core.
    qint32 Jobs = 0;
    // The window at the end of a conversion or a rip; "Do not show again" in
    // it turns this off, the program options turn it back on.
    bool ShowRunSummary = true;
};

extern TMP3Settings MP3Settings;
extern TGlobalVars GlobalVars;

// The encoders a run keeps busy when the settings do not say: one per
// processor core, 1 to 32.
int DefaultJobs();
// GlobalVars.Jobs, or DefaultJobs() while it is not set.
int RunJobs();

// The encoder found on PATH, else the program folder's "lame".
QString DefaultEncoderPath(const QString &appDir);

// Puts the built-in defaults into MP3Settings and the persistent fields of
// GlobalVars (the run state is left alone).
void SetDefaultSettings(const QString &appDir);

// The 18 bitrates behind the bitrate sliders; entry p for slider position p (1..18).
extern const std::array<const char *, 18> BitrateTableEntries;
QString BitrateTable(int position);
// The slider position showing `bitrate`, or `fallback` when it is not in the table.
int BitratePosition(qint32 bitrate, int fallback);

struct ResampleEntry {
    const char *label;
    quint8 code;
    const char *option; // empty for the encoder's choice
};
// The output sample rates in list order (sorted by frequency), each with its code.
const std::array<ResampleEntry, 10> &ResampleTable();
void FillResampleList(QStringList &labels, QList<int> &codes);

// The option text for the encoder, built from `settings`; a non-empty result
// begins with a blank. With all defaults: " -b 128 -m j".
QString BuildLameCommandLine(const TMP3Settings &settings);
QString BuildLameCommandLine();
