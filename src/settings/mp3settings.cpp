/*
 * Holds the process-wide MP3 settings and global variables, their defaults, and the tables that
 * map list positions and stored codes to bitrates and resample rates. It also builds the LAME
 * option string from a TMP3Settings. SetDefaultSettings resets both globals. BuildLameCommandLine
 * appends options in a fixed order, each starting with a space, so they join without further
 * separators.
 */
#include "settings/mp3settings.h"

#include "settings/encoderlocation.h"
#include "settings/utilfuncs.h"

#include <QThread>

#include <algorithm>

// Process-wide: every function here without a settings argument reads or writes these two.
TMP3Settings MP3Settings;
TGlobalVars GlobalVars;

const std::array<const char *, 18> BitrateTableEntries = {
    "8", "16", "24", "32", "40", "48", "56", "64", "80", "96", "112", "128", "144", "160", "192", "224", "256", "320",
};

// Positions are 1-based: 1 gives "8" and 18 gives "320", while 0 or 19 gives an empty string.
QString BitrateTable(int position)
{
    if (position < 1 || position > int(BitrateTableEntries.size()))
        return {};
    return QString::fromLatin1(BitrateTableEntries[size_t(position - 1)]);
}

// Compares as text: 128 gives 12, while 100, not in the table, gives fallback.
int BitratePosition(qint32 bitrate, int fallback)
{
    int position = fallback;
    const QString text = QString::number(bitrate);
    for (int p = 1; p <= int(BitrateTableEntries.size()); ++p)
        if (text == BitrateTable(p))
            position = p;
    return position;
}

const std::array<ResampleEntry, 10> &ResampleTable()
{
    // Rows are in list order, but codes are not: the fifth row, "16 kHz", has code 1.
    // FillResampleList hands out both so a list position can be mapped to a stored code.
    static const std::array<ResampleEntry, 10> table = {{
        {"default", 0, ""},
        {"8 kHz", 7, " --resample 8"},
        {"11.025 kHz", 8, " --resample 11.025"},
        {"12 kHz", 9, " --resample 12"},
        {"16 kHz", 1, " --resample 16"},
        {"22.05 kHz", 2, " --resample 22.05"},
        {"24 kHz", 3, " --resample 24"},
        {"32 kHz", 4, " --resample 32"},
        {"44.1 kHz", 5, " --resample 44.1"},
        {"48 kHz", 6, " --resample 48"},
    }};
    return table;
}

// The two lists stay parallel: index i of labels and of codes describes the same row.
void FillResampleList(QStringList &labels, QList<int> &codes)
{
    labels.clear();
    codes.clear();
    for (const ResampleEntry &e : ResampleTable()) {
        labels << QString::fromLatin1(e.label);
        codes << e.code;
    }
}

QString DefaultEncoderPath(const QString &appDir)
{
    // Searches only the absolute folders of PATH; when lame isn't there, the program folder's
    // "lame" is returned whether or not that file exists.
    const QString onPath = FindOnSearchPath(QStringLiteral("lame"), qEnvironmentVariable("PATH"));
    return onPath.isEmpty() ? appDir + QStringLiteral("/lame") : onPath;
}

// At least 1 and at most 32, whatever the machine reports.
int DefaultJobs() { return std::clamp(QThread::idealThreadCount(), 1, 32); }

// A Jobs value of 0 or less means the machine's count; a set count is capped at 32.
int RunJobs() { return GlobalVars.Jobs > 0 ? std::min(GlobalVars.Jobs, 32) : DefaultJobs(); }

// MP3Settings goes back to its member defaults; GlobalVars fields not named below keep their
// values.
void SetDefaultSettings(const QString &appDir)
{
    MP3Settings = TMP3Settings{};
    GlobalVars.Encoder = DefaultEncoderPath(appDir);
    GlobalVars.Priority = 0;
    GlobalVars.ShutdownFlag = 1;
    GlobalVars.Font = QStringLiteral("Tahoma");
    GlobalVars.XPMenu = true;
    GlobalVars.LRColor = 8112111;
    GlobalVars.MSColor = 15005438;
    GlobalVars.EncoderTimeout = 60;
    GlobalVars.Jobs = 0;
    GlobalVars.ShowRunSummary = true;
    GlobalVars.LastOpenDir.clear();
}

namespace {

const char *modeOption(quint8 code)
{
    // Codes 0 to 3 pick one of these; any higher code adds no option.
    static const char *const options[] = {" -m s", " -m j", " -m f", " -m m"};
    return code < 4 ? options[code] : "";
}

const char *optimizationOption(quint8 code)
{
    // 1 gives " -f", 2 gives " -h", and anything else adds nothing.
    return code == 1 ? " -f" : code == 2 ? " -h" : "";
}

const char *athOption(quint8 code)
{
    static const char *const options[] = {"", " --athonly", " --noath", " --athshort"};
    return code < 4 ? options[code] : "";
}

const char *resampleOption(quint8 code)
{
    // The high bit is ignored: 133 reduces to 5 and gives " --resample 44.1". A 0, a 128, or a
    // code that no row holds adds nothing.
    const int reduced = code % 128;
    if (reduced == 0)
        return "";
    for (const ResampleEntry &e : ResampleTable())
        if (e.code == reduced)
            return e.option;
    return "";
}

} // namespace

QString BuildLameCommandLine(const TMP3Settings &s)
{
    // Every other field is ignored here; when the custom text is empty, the result is a single
    // space.
    if (s.OnlyCustomOptions)
        return u' ' + s.CustomOptions.trimmed();

    QString r;
    r += QStringLiteral(" -b ") + QString::number(s.Bitrate);
    r += QLatin1String(modeOption(s.Mode));
    r += QLatin1String(optimizationOption(s.Optimization));
    if (s.Crc)
        r += QLatin1String(" -p");
    if (s.Flags & Copy)
        r += QLatin1String(" -o");
    if (s.Flags & Copyright)
        r += QLatin1String(" -c");
    // The ABR target replaces -V, and -B, -F and -t are added only with VBR on.
    if (s.VbrEnabled) {
        if (s.UseABR)
            r += QStringLiteral(" --abr ") + QString::number(s.ABRTargetBitrate);
        else
            r += QStringLiteral(" -V ") + QString::number(s.VbrQuality);
        r += QStringLiteral(" -B ") + QString::number(s.MaxBitrate);
        if (s.StrictMin)
            r += QLatin1String(" -F");
        if (s.DisableTag)
            r += QLatin1String(" -t");
    }
    r += QLatin1String(resampleOption(s.Resampling));
    if (s.HighpassEnabled) {
        r += QStringLiteral(" --highpass ") + FormatFloatGeneral(s.HighpassFreq);
        if (s.HighWidthEnabled)
            r += QStringLiteral(" --highpass-width ") + FormatFloatGeneral(s.HighpassWidth);
    }
    if (s.LowpassEnabled) {
        r += QStringLiteral(" --lowpass ") + FormatFloatGeneral(s.LowpassFreq);
        if (s.LowWidthEnabled)
            r += QStringLiteral(" --lowpass-width ") + FormatFloatGeneral(s.LowpassWidth);
    }
    // A negative qLevel leaves out -q.
    if (s.qLevel >= 0)
        r += QStringLiteral(" -q ") + QString::number(s.qLevel);
    r += QLatin1String(athOption(s.ATHControl));
    if (s.DifferentBlockTypes)
        r += QLatin1String(" -d");
    if (s.DisableFiltering)
        r += QLatin1String(" -k");
    if (s.NoRes)
        r += QLatin1String(" --nores");
    if (s.NoShort)
        r += QLatin1String(" --noshort");
    if (s.ISO)
        r += QLatin1String(" --strictly-enforce-ISO");
    // Custom options come last, after a space and untrimmed, so they follow every built option.
    if (!s.CustomOptions.trimmed().isEmpty())
        r += u' ' + s.CustomOptions;
    return r;
}

QString BuildLameCommandLine() { return BuildLameCommandLine(MP3Settings); }
