#include "settings/settingsfiles.h"

#include "settings/apppaths.h"
#include "settings/inifile.h"
#include "settings/mp3settings.h"

namespace {

QString S(const char *text) { return QString::fromLatin1(text); }

quint8 lowByte(int v) { return quint8(v & 0xFF); }

// The keys of MP3Settings (and the last open folder) into `ini`.
void writeMP3Settings(IniFile &ini)
{
    const TMP3Settings &m = MP3Settings;
    ini.writeString(S("General"), S("Description"), m.Description);
    ini.writeInteger(S("General"), S("Bitrate"), m.Bitrate);
    ini.writeString(S("General"), S("OutDir"), m.OutDir);
    ini.writeBool(S("General"), S("UseInputDir"), m.UseInputDir);
    ini.writeInteger(S("Options"), S("Mode"), m.Mode);
    ini.writeInteger(S("Options"), S("Optimization"), m.Optimization);
    ini.writeBool(S("Options"), S("Crc"), m.Crc);
    ini.writeBool(S("Options"), S("Delete"), m.DeleteSource);
    ini.writeBool(S("Flags"), S("Copy"), m.Flags & Copy);
    ini.writeBool(S("Flags"), S("Copyright"), m.Flags & Copyright);
    ini.writeString(S("System"), S("LastOpenDir"), GlobalVars.LastOpenDir);
    ini.writeBool(S("VBR"), S("Enabled"), m.VbrEnabled);
    ini.writeInteger(S("VBR"), S("Quality"), m.VbrQuality);
    ini.writeInteger(S("VBR"), S("MaxBitrate"), m.MaxBitrate);
    ini.writeBool(S("VBR"), S("DisableTag"), m.DisableTag);
    ini.writeBool(S("VBR"), S("StrictMin"), m.StrictMin);
    ini.writeBool(S("VBR"), S("UseABR"), m.UseABR);
    ini.writeInteger(S("VBR"), S("ABRTargetBitrate"), m.ABRTargetBitrate);
    ini.writeInteger(S("Expert"), S("ATHControl"), m.ATHControl);
    ini.writeBool(S("Expert"), S("DifferentBlockTypes"), m.DifferentBlockTypes);
    ini.writeBool(S("Expert"), S("DisableFiltering"), m.DisableFiltering);
    ini.writeBool(S("Expert"), S("NoRes"), m.NoRes);
    ini.writeBool(S("Expert"), S("NoShort"), m.NoShort);
    ini.writeBool(S("Expert"), S("ISO"), m.ISO);
    ini.writeString(S("Expert"), S("CustomOptions"), m.CustomOptions);
    ini.writeBool(S("Expert"), S("OnlyCustomOptions"), m.OnlyCustomOptions);
    ini.writeInteger(S("Expert"), S("qLevel"), m.qLevel);
    ini.writeInteger(S("Audio"), S("Resampling"), m.Resampling);
    ini.writeBool(S("Audio"), S("HighpassEnabled"), m.HighpassEnabled);
    ini.writeFloat(S("Audio"), S("HighpassFreq"), m.HighpassFreq);
    ini.writeBool(S("Audio"), S("HighWidthEnabled"), m.HighWidthEnabled);
    ini.writeFloat(S("Audio"), S("HighpassWidth"), m.HighpassWidth);
    ini.writeBool(S("Audio"), S("LowpassEnabled"), m.LowpassEnabled);
    ini.writeFloat(S("Audio"), S("LowpassFreq"), m.LowpassFreq);
    ini.writeBool(S("Audio"), S("LowWidthEnabled"), m.LowWidthEnabled);
    ini.writeFloat(S("Audio"), S("LowpassWidth"), m.LowpassWidth);
}

} // namespace

bool LoadSystemSettings()
{
    const QString file = AppPaths::programIniFile();
    IniFile ini(file);
    if (!ini.exists()) {
        SaveSystemSettings();
        return false;
    }
    TGlobalVars &g = GlobalVars;
    g.Encoder = ini.readString(S("System"), S("Encoder"), g.Encoder);
    g.Priority = lowByte(ini.readInteger(S("System"), S("Priority"), g.Priority));
    g.ShutdownFlag = lowByte(ini.readInteger(S("System"), S("ShutdownFlag"), g.ShutdownFlag));
    g.Font = ini.readString(S("System"), S("Font"), S("MS Sans Serif"));
    g.XPMenu = ini.readBool(S("System"), S("XPMenu"), g.XPMenu);
    g.LRColor = ini.readInteger(S("System"), S("LRColor"), g.LRColor);
    g.MSColor = ini.readInteger(S("System"), S("MSColor"), g.MSColor);
    // 0 turns the limit off; a negative value is no setting.
    if (const qint32 timeout = ini.readInteger(S("System"), S("EncoderTimeout"), g.EncoderTimeout); timeout >= 0)
        g.EncoderTimeout = timeout;
    // Out of range is no setting: one encoder per core.
    if (const qint32 jobs = ini.readInteger(S("System"), S("Jobs"), g.Jobs); jobs >= 0 && jobs <= 32)
        g.Jobs = jobs;
    LoadMP3Settings(file);
    return true;
}

void SaveSystemSettings()
{
    IniFile ini(AppPaths::programIniFile());
    ini.deferSaving();
    const TGlobalVars &g = GlobalVars;
    ini.writeString(S("System"), S("Encoder"), g.Encoder);
    ini.writeInteger(S("System"), S("Priority"), g.Priority);
    ini.writeInteger(S("System"), S("ShutdownFlag"), g.ShutdownFlag);
    ini.writeString(S("System"), S("Font"), g.Font);
    ini.writeBool(S("System"), S("XPMenu"), g.XPMenu);
    ini.writeInteger(S("System"), S("LRColor"), g.LRColor);
    ini.writeInteger(S("System"), S("MSColor"), g.MSColor);
    ini.writeInteger(S("System"), S("EncoderTimeout"), g.EncoderTimeout);
    if (g.Jobs > 0)
        ini.writeInteger(S("System"), S("Jobs"), g.Jobs);
    writeMP3Settings(ini);
    ini.commit();
}

void LoadMP3Settings(const QString &fileName)
{
    IniFile ini(fileName);
    TMP3Settings &m = MP3Settings;
    m.Description = ini.readString(S("General"), S("Description"), m.Description);
    m.Bitrate = ini.readInteger(S("General"), S("Bitrate"), m.Bitrate);
    m.OutDir = ini.readString(S("General"), S("OutDir"), m.OutDir);
    m.UseInputDir = ini.readBool(S("General"), S("UseInputDir"), m.UseInputDir);
    m.Mode = lowByte(ini.readInteger(S("Options"), S("Mode"), m.Mode));
    m.Optimization = lowByte(ini.readInteger(S("Options"), S("Optimization"), m.Optimization));
    m.DeleteSource = ini.readBool(S("Options"), S("Delete"), m.DeleteSource);
    m.Crc = ini.readBool(S("Options"), S("Crc"), m.Crc);
    m.Flags = 0;
    if (ini.readBool(S("Flags"), S("Copy"), false))
        m.Flags |= Copy;
    if (ini.readBool(S("Flags"), S("Copyright"), false))
        m.Flags |= Copyright;
    GlobalVars.LastOpenDir = ini.readString(S("System"), S("LastOpenDir"), QString());
    m.VbrEnabled = ini.readBool(S("VBR"), S("Enabled"), m.VbrEnabled);
    m.VbrQuality = ini.readInteger(S("VBR"), S("Quality"), m.VbrQuality);
    m.MaxBitrate = ini.readInteger(S("VBR"), S("MaxBitrate"), m.MaxBitrate);
    m.DisableTag = ini.readBool(S("VBR"), S("DisableTag"), m.DisableTag);
    m.StrictMin = ini.readBool(S("VBR"), S("StrictMin"), m.StrictMin);
    m.UseABR = ini.readBool(S("VBR"), S("UseABR"), m.UseABR);
    m.ABRTargetBitrate = ini.readInteger(S("VBR"), S("ABRTargetBitrate"), m.ABRTargetBitrate);
    m.ATHControl = lowByte(ini.readInteger(S("Expert"), S("ATHControl"), m.ATHControl));
    m.DifferentBlockTypes = ini.readBool(S("Expert"), S("DifferentBlockTypes"), m.DifferentBlockTypes);
    m.DisableFiltering = ini.readBool(S("Expert"), S("DisableFiltering"), m.DisableFiltering);
    m.NoRes = ini.readBool(S("Expert"), S("NoRes"), m.NoRes);
    m.NoShort = ini.readBool(S("Expert"), S("NoShort"), m.NoShort);
    m.ISO = ini.readBool(S("Expert"), S("ISO"), m.ISO);
    m.CustomOptions = ini.readString(S("Expert"), S("CustomOptions"), m.CustomOptions);
    m.OnlyCustomOptions = ini.readBool(S("Expert"), S("OnlyCustomOptions"), m.OnlyCustomOptions);
    m.qLevel = ini.readInteger(S("Expert"), S("qLevel"), m.qLevel);
    m.Resampling = lowByte(ini.readInteger(S("Audio"), S("Resampling"), m.Resampling));
    m.HighpassEnabled = ini.readBool(S("Audio"), S("HighpassEnabled"), m.HighpassEnabled);
    m.HighpassFreq = ini.readFloat(S("Audio"), S("HighpassFreq"), m.HighpassFreq);
    m.HighWidthEnabled = ini.readBool(S("Audio"), S("HighWidthEnabled"), m.HighWidthEnabled);
    m.HighpassWidth = ini.readFloat(S("Audio"), S("HighpassWidth"), m.HighpassWidth);
    m.LowpassEnabled = ini.readBool(S("Audio"), S("LowpassEnabled"), m.LowpassEnabled);
    m.LowpassFreq = ini.readFloat(S("Audio"), S("LowpassFreq"), m.LowpassFreq);
    m.LowWidthEnabled = ini.readBool(S("Audio"), S("LowWidthEnabled"), m.LowWidthEnabled);
    m.LowpassWidth = ini.readFloat(S("Audio"), S("LowpassWidth"), m.LowpassWidth);
}

void SaveMP3Settings(const QString &fileName)
{
    IniFile ini(fileName);
    ini.deferSaving();
    writeMP3Settings(ini);
    ini.commit();
}

void SaveOptionSet(const QString &fileName)
{
    IniFile ini(fileName, IniFile::Start::Empty);
    ini.deferSaving();
    writeMP3Settings(ini);
    ini.commit();
}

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
QString placementFile(const QString &fileName)
{
    return fileName.trimmed().isEmpty() ? AppPaths::programIniFile() : fileName;
}
} // namespace

WindowPlacement ReadWindowPlacement(const QString &section, const WindowPlacement &current, const QString &fileName)
{
    const IniFile ini(placementFile(fileName));
    WindowPlacement p;
    p.maximized = ini.readBool(section, S("maximized"), false);
    p.x = ini.readInteger(section, S("x"), current.x);
    p.y = ini.readInteger(section, S("y"), current.y);
    p.height = ini.readInteger(section, S("height"), current.height);
    p.width = ini.readInteger(section, S("width"), current.width);
    return p;
}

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
    ini.writeInteger(section, S("x"), p.x);
    ini.writeInteger(section, S("y"), p.y);
    ini.writeInteger(section, S("height"), p.height);
    ini.writeInteger(section, S("width"), p.width);
    ini.writeBool(section, S("maximized"), p.maximized);
    ini.commit();
}

SideBarBackground ReadSideBarBackground()
{
    const IniFile ini(AppPaths::sondrikIniFile());
    SideBarBackground b;
    b.useColor = ini.readBool(S("Others"), S("Use Background Color"), true);
    b.ownColors = ini.valueExists(S("Others"), S("Begin Color")) || ini.valueExists(S("Others"), S("End Color"));
    b.beginColor = ini.readInteger(S("Others"), S("Begin Color"), 0x800000);
    b.endColor = ini.readInteger(S("Others"), S("End Color"), 0);
    b.image = ini.readString(S("Others"), S("Background Image"), QString());
    return b;
}

void WriteSideBarBackground(const SideBarBackground &b)
{
    IniFile ini(AppPaths::sondrikIniFile());
    ini.deferSaving();
    ini.writeBool(S("Others"), S("Use Background Color"), b.useColor);
    if (b.ownColors) {
        ini.writeInteger(S("Others"), S("Begin Color"), b.beginColor);
        ini.writeInteger(S("Others"), S("End Color"), b.endColor);
    } else {
        ini.deleteKey(S("Others"), S("Begin Color"));
        ini.deleteKey(S("Others"), S("End Color"));
    }
    ini.writeString(S("Others"), S("Background Image"), b.image);
    ini.commit();
}
