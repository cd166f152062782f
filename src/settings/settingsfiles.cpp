/*
 * Maps keys in the settings files to members of the program-wide MP3Settings and GlobalVars
 * records through two ordered tables of Field rows, and walks those tables to load and save.
 * readField and writeField dispatch on each row's member-pointer type with std::visit, so a row
 * alone decides how its key is parsed, bounded, defaulted and written. Table saves go through one
 * IniFile, with every write made between deferSaving and commit. The remaining functions handle
 * single keys, window placements and the side bar's background, and each of them opens its file
 * afresh on every call.
 */
#include "settings/settingsfiles.h"

#include "settings/apppaths.h"
#include "settings/inifile.h"
#include "settings/mp3settings.h"

#include <limits>
#include <type_traits>
#include <variant>

namespace {

// Keeps bits 0 to 7 only: 300 (0x12C) becomes 44 (0x2C), and -1 becomes 255.
quint8 lowByte(int v) { return quint8(v & 0xFF); }

// One bit of TMP3Settings::Flags, stored as a key of its own.
struct FlagBit {
    // Used as a mask, not as an index: readField ORs it into Flags when the key reads true and
    // clears it otherwise.
    quint8 bit;
};

// Where a key's value lives. The member's type is the key's kind: text,
// number, byte code (stored as a number, its low byte kept), on/off switch,
// floating value or flag bit.
using Member = std::variant<QString TMP3Settings::*, qint32 TMP3Settings::*, quint8 TMP3Settings::*,
                            bool TMP3Settings::*, double TMP3Settings::*, FlagBit, QString TGlobalVars::*,
                            qint32 TGlobalVars::*, quint8 TGlobalVars::*, bool TGlobalVars::*>;

// What a key that is not in the file leaves in its member.
enum class Missing {
    KeepsValue,
    Empties,     // text: empty; flag bit: cleared
    OldFontName, // text: "MS Sans Serif", what a file without the key stands for
};

// One table row: the key's place in the file, the member it fills, and how a missing, out-of-range
// or unset value is treated. The defaults let most rows name only the section, the key and the
// member.
struct Field {
    const char *section;
    const char *key;
    Member member;
    Missing missing = Missing::KeepsValue;
    // Numbers outside this range are no setting: the member keeps its value.
    qint32 lowest = std::numeric_limits<qint32>::min();
    qint32 highest = std::numeric_limits<qint32>::max();
    // Written only when above 0 (0 stands for "not chosen").
    bool onlyWhenSet = false;
};

// Upper bound for rows that need only a lower one.
constexpr qint32 Unbounded = std::numeric_limits<qint32>::max();

// [System] of the program settings file, in the order it is written.
const Field SystemFields[] = {
    {"System", "Encoder", &TGlobalVars::Encoder},
    {"System", "Priority", &TGlobalVars::Priority},
    {"System", "ShutdownFlag", &TGlobalVars::ShutdownFlag},
    {"System", "Font", &TGlobalVars::Font, Missing::OldFontName},
    {"System", "XPMenu", &TGlobalVars::XPMenu},
    {"System", "LRColor", &TGlobalVars::LRColor},
    {"System", "MSColor", &TGlobalVars::MSColor},
    // 0 turns the limit off; a negative value is no setting.
    {"System", "EncoderTimeout", &TGlobalVars::EncoderTimeout, Missing::KeepsValue, 0, Unbounded},
    // 0 is one encoder per core; more than 32 is no setting.
    {"System", "Jobs", &TGlobalVars::Jobs, Missing::KeepsValue, 0, 32, true},
    {"System", "ShowRunSummary", &TGlobalVars::ShowRunSummary},
};

// The MP3 settings block, in the order it is written (which is also the order
// of a new file's sections). It is read in the same order, so that a bad
// floating value stops reading at that key.
const Field MP3Fields[] = {
    {"General", "Description", &TMP3Settings::Description},
    {"General", "Bitrate", &TMP3Settings::Bitrate},
    {"General", "OutDir", &TMP3Settings::OutDir},
    {"General", "UseInputDir", &TMP3Settings::UseInputDir},
    {"General", "KeepTree", &TMP3Settings::KeepTree},
    {"Options", "Mode", &TMP3Settings::Mode},
    {"Options", "Optimization", &TMP3Settings::Optimization},
    {"Options", "Crc", &TMP3Settings::Crc},
    {"Options", "Delete", &TMP3Settings::DeleteSource},
    {"Flags", "Copy", FlagBit{Copy}, Missing::Empties},
    {"Flags", "Copyright", FlagBit{Copyright}, Missing::Empties},
    {"System", "LastOpenDir", &TGlobalVars::LastOpenDir, Missing::Empties},
    {"VBR", "Enabled", &TMP3Settings::VbrEnabled},
    {"VBR", "Quality", &TMP3Settings::VbrQuality},
    {"VBR", "MaxBitrate", &TMP3Settings::MaxBitrate},
    {"VBR", "DisableTag", &TMP3Settings::DisableTag},
    {"VBR", "StrictMin", &TMP3Settings::StrictMin},
    {"VBR", "UseABR", &TMP3Settings::UseABR},
    {"VBR", "ABRTargetBitrate", &TMP3Settings::ABRTargetBitrate},
    {"Expert", "ATHControl", &TMP3Settings::ATHControl},
    {"Expert", "DifferentBlockTypes", &TMP3Settings::DifferentBlockTypes},
    {"Expert", "DisableFiltering", &TMP3Settings::DisableFiltering},
    {"Expert", "NoRes", &TMP3Settings::NoRes},
    {"Expert", "NoShort", &TMP3Settings::NoShort},
    {"Expert", "ISO", &TMP3Settings::ISO},
    {"Expert", "CustomOptions", &TMP3Settings::CustomOptions},
    {"Expert", "OnlyCustomOptions", &TMP3Settings::OnlyCustomOptions},
    {"Expert", "qLevel", &TMP3Settings::qLevel},
    {"Audio", "Resampling", &TMP3Settings::Resampling},
    {"Audio", "HighpassEnabled", &TMP3Settings::HighpassEnabled},
    {"Audio", "HighpassFreq", &TMP3Settings::HighpassFreq},
    {"Audio", "HighWidthEnabled", &TMP3Settings::HighWidthEnabled},
    {"Audio", "HighpassWidth", &TMP3Settings::HighpassWidth},
    {"Audio", "LowpassEnabled", &TMP3Settings::LowpassEnabled},
    {"Audio", "LowpassFreq", &TMP3Settings::LowpassFreq},
    {"Audio", "LowWidthEnabled", &TMP3Settings::LowWidthEnabled},
    {"Audio", "LowpassWidth", &TMP3Settings::LowpassWidth},
};

// The record a member belongs to: the settings records are program-wide.
template <class Record> Record &settingsRecord();
// Each record type resolves to its single global instance, so a member pointer alone is enough to
// reach the stored value.
template <> TMP3Settings &settingsRecord<TMP3Settings>() { return MP3Settings; }
template <> TGlobalVars &settingsRecord<TGlobalVars>() { return GlobalVars; }

template <class Pointer> struct MemberTraits;
// Splits a pointer-to-member type into its value type, which picks the read or write branch, and
// its record, which picks the global instance. FlagBit has no specialization, so both visitors
// handle it before MemberTraits is used.
template <class T, class Record> struct MemberTraits<T Record::*> {
    using Value = T;
    static T &of(T Record::*member) { return settingsRecord<Record>().*member; }
};

// The lambda is instantiated once for each variant alternative, and the if constexpr chain picks
// its branch at compile time. Every read passes the member's current value (or a fallback chosen
// by Missing) as the default.
void readField(const IniFile &ini, const Field &f)
{
    const QString section = QString::fromLatin1(f.section), key = QString::fromLatin1(f.key);
    std::visit(
        [&](auto member) {
            using P = decltype(member);
            if constexpr (std::is_same_v<P, FlagBit>) {
                quint8 &flags = MP3Settings.Flags;
                // A missing key keeps the bit's state unless the row says Empties. Both flag rows
                // do, so a file without "Copy" clears the Copy bit even when it was set.
                const bool fallback = f.missing != Missing::Empties && (flags & member.bit);
                if (ini.readBool(section, key, fallback))
                    flags |= member.bit;
                else
                    flags &= quint8(~member.bit);
            } else {
                using T = typename MemberTraits<P>::Value;
                T &value = MemberTraits<P>::of(member);
                if constexpr (std::is_same_v<T, QString>) {
                    // Empties gives an empty string, and OldFontName gives the old font name. Any
                    // other row falls back to the member's own value, so a missing key changes
                    // nothing.
                    const QString fallback = f.missing == Missing::Empties       ? QString()
                                             : f.missing == Missing::OldFontName ? QStringLiteral("MS Sans Serif")
                                                                                 : value;
                    value = ini.readString(section, key, fallback);
                } else if constexpr (std::is_same_v<T, qint32>) {
                    const qint32 read = ini.readInteger(section, key, value);
                    // An out-of-range number is dropped rather than clamped. Jobs (0..32) read as
                    // 40 keeps its previous value, and 0 is taken. EncoderTimeout read as -5 is
                    // dropped.
                    if (read >= f.lowest && read <= f.highest)
                        value = read;
                } else if constexpr (std::is_same_v<T, quint8>) {
                    // Byte codes have no range check. The value read is cut to its low byte, so
                    // 300 is stored as 44.
                    value = lowByte(ini.readInteger(section, key, value));
                } else if constexpr (std::is_same_v<T, bool>) {
                    value = ini.readBool(section, key, value);
                } else {
                    // The only alternative left is double.
                    value = ini.readFloat(section, key, value);
                }
            }
        },
        f.member);
}

// Flags are written as a switch holding the masked bit. The other types are written as they are,
// and integers and byte codes share the last branch.
void writeField(IniFile &ini, const Field &f)
{
    const QString section = QString::fromLatin1(f.section), key = QString::fromLatin1(f.key);
    std::visit(
        [&](auto member) {
            using P = decltype(member);
            if constexpr (std::is_same_v<P, FlagBit>) {
                ini.writeBool(section, key, MP3Settings.Flags & member.bit);
            } else {
                using T = typename MemberTraits<P>::Value;
                const T &value = MemberTraits<P>::of(member);
                // In that last branch, a row marked onlyWhenSet writes nothing when the value is 0
                // or below. Jobs set to 0 therefore produces no Jobs key at all.
                if constexpr (std::is_same_v<T, QString>)
                    ini.writeString(section, key, value);
                else if constexpr (std::is_same_v<T, bool>)
                    ini.writeBool(section, key, value);
                else if constexpr (std::is_same_v<T, double>)
                    ini.writeFloat(section, key, value);
                else if (!f.onlyWhenSet || value > 0)
                    ini.writeInteger(section, key, value);
            }
        },
        f.member);
}

// Rows are read in table order. If a read throws, the rows before it have already changed their
// members and the rows after it are not read.
template <std::size_t N> void readFields(const IniFile &ini, const Field (&fields)[N])
{
    for (const Field &f : fields)
        readField(ini, f);
}

template <std::size_t N> void writeFields(IniFile &ini, const Field (&fields)[N])
{
    for (const Field &f : fields)
        writeField(ini, f);
}

} // namespace

// When the file is absent, the current in-memory values are saved, which creates the file, and
// nothing is read. LoadMP3Settings then reopens the same file for the MP3 block after [System] has
// been read.
bool LoadSystemSettings()
{
    const QString file = AppPaths::programIniFile();
    IniFile ini(file);
    if (!ini.exists()) {
        SaveSystemSettings();
        return false;
    }
    readFields(ini, SystemFields);
    LoadMP3Settings(file);
    return true;
}

// Both tables go into one deferred commit: [System] first, then the MP3 block.
void SaveSystemSettings()
{
    IniFile ini(AppPaths::programIniFile());
    ini.deferSaving();
    writeFields(ini, SystemFields);
    writeFields(ini, MP3Fields);
    ini.commit();
}

void LoadMP3Settings(const QString &fileName)
{
    // The temporary IniFile lives until the full expression ends, so it outlasts every row read.
    readFields(IniFile(fileName), MP3Fields);
}

void SaveMP3Settings(const QString &fileName)
{
    IniFile ini(fileName);
    ini.deferSaving();
    writeFields(ini, MP3Fields);
    ini.commit();
}

void SaveOptionSet(const QString &fileName)
{
    // Starting empty means nothing the file held before survives. The file ends up holding only
    // the MP3 block, including its [System] LastOpenDir row.
    IniFile ini(fileName, IniFile::Start::Empty);
    ini.deferSaving();
    writeFields(ini, MP3Fields);
    ini.commit();
}

// Each single-key helper opens the program settings file for this one key without deferring, so a
// run of these calls opens the file once per call.
void WriteIniInteger(const QString &section, const QString &key, int value)
{
    IniFile(AppPaths::programIniFile()).writeInteger(section, key, value);
}

void WriteIniString(const QString &section, const QString &key, const QString &value)
{
    IniFile(AppPaths::programIniFile()).writeString(section, key, value);
}

void WriteIniBool(const QString &section, const QString &key, bool value)
{
    IniFile(AppPaths::programIniFile()).writeBool(section, key, value);
}

bool ReadIniBool(const QString &section, const QString &key, bool def)
{
    return IniFile(AppPaths::programIniFile()).readBool(section, key, def);
}

int ReadIniInteger(const QString &section, const QString &key, int def)
{
    return IniFile(AppPaths::programIniFile()).readInteger(section, key, def);
}

namespace {
// A blank or whitespace-only name means the program settings file.
QString placementFile(const QString &fileName)
{
    return fileName.trimmed().isEmpty() ? AppPaths::programIniFile() : fileName;
}
} // namespace

WindowPlacement ReadWindowPlacement(const QString &section, const WindowPlacement &current, const QString &fileName)
{
    const IniFile ini(placementFile(fileName));
    WindowPlacement p;
    // Unlike the other keys, a missing "maximized" gives false rather than current.maximized.
    p.maximized = ini.readBool(section, QStringLiteral("maximized"), false);
    p.x = ini.readInteger(section, QStringLiteral("x"), current.x);
    p.y = ini.readInteger(section, QStringLiteral("y"), current.y);
    p.height = ini.readInteger(section, QStringLiteral("height"), current.height);
    p.width = ini.readInteger(section, QStringLiteral("width"), current.width);
    return p;
}

// The size is shrunk to the screen first, then the window is moved back inside, then clamped at 0.
// On 1920x1080, x=1500 with width 600 ends 180 pixels past the edge, so x becomes 1320. Width 2500
// becomes 1920, and x becomes 0.
WindowPlacement FitPlacementToScreen(WindowPlacement p, int screenWidth, int screenHeight)
{
    if (p.width > screenWidth)
        p.width = screenWidth;
    if (p.height > screenHeight)
        p.height = screenHeight;
    if (p.x + p.width > screenWidth)
        p.x = screenWidth - p.width;
    if (p.y + p.height > screenHeight)
        p.y = screenHeight - p.height;
    if (p.x < 0)
        p.x = 0;
    if (p.y < 0)
        p.y = 0;
    return p;
}

void WriteWindowPlacement(const QString &section, const WindowPlacement &p, const QString &fileName)
{
    IniFile ini(placementFile(fileName));
    ini.deferSaving();
    ini.writeInteger(section, QStringLiteral("x"), p.x);
    ini.writeInteger(section, QStringLiteral("y"), p.y);
    ini.writeInteger(section, QStringLiteral("height"), p.height);
    ini.writeInteger(section, QStringLiteral("width"), p.width);
    ini.writeBool(section, QStringLiteral("maximized"), p.maximized);
    ini.commit();
}

SideBarBackground ReadSideBarBackground()
{
    const IniFile ini(AppPaths::sondrikIniFile());
    const QString others = QStringLiteral("Others");
    SideBarBackground b;
    b.useColor = ini.readBool(others, QStringLiteral("Use Background Color"), true);
    // The colours count as the user's own when either key is present, even if the other one is
    // missing.
    b.ownColors =
        ini.valueExists(others, QStringLiteral("Begin Color")) || ini.valueExists(others, QStringLiteral("End Color"));
    // When the key is absent this falls back to 0x800000, the same navy as the struct default.
    b.beginColor = ini.readInteger(others, QStringLiteral("Begin Color"), 0x800000);
    b.endColor = ini.readInteger(others, QStringLiteral("End Color"), 0);
    b.image = ini.readString(others, QStringLiteral("Background Image"), QString());
    return b;
}

void WriteSideBarBackground(const SideBarBackground &b)
{
    IniFile ini(AppPaths::sondrikIniFile());
    const QString others = QStringLiteral("Others");
    ini.deferSaving();
    ini.writeBool(others, QStringLiteral("Use Background Color"), b.useColor);
    if (b.ownColors) {
        ini.writeInteger(others, QStringLiteral("Begin Color"), b.beginColor);
        ini.writeInteger(others, QStringLiteral("End Color"), b.endColor);
    } else {
        // Deleting rather than writing the defaults is what makes the next read report ownColors
        // as false.
        ini.deleteKey(others, QStringLiteral("Begin Color"));
        ini.deleteKey(others, QStringLiteral("End Color"));
    }
    ini.writeString(others, QStringLiteral("Background Image"), b.image);
    ini.commit();
}
