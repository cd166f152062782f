#include "cd/ripsettings.h"

#include "cd/accuraterip.h"
#include "cd/metadata/filenaming.h"
#include "cd/metadata/musicbrainz.h"
#include "settings/apppaths.h"
#include "settings/inifile.h"

#include <QDir>
#include <QStandardPaths>

namespace {
const QString kRipper = QStringLiteral("CD Ripper");
const QString kMusicBrainz = QStringLiteral("MusicBrainz");
const QString kAccurateRip = QStringLiteral("AccurateRip");

QString RecentKey(int n) { return QStringLiteral("Recent Image %1").arg(n); }
} // namespace

QString RipFormatName(TRipFormat format)
{
    switch (format) {
    case TRipFormat::Wave: return QStringLiteral("wav");
    case TRipFormat::Flac: return QStringLiteral("flac");
    case TRipFormat::Mp3: break;
    }
    return QStringLiteral("mp3");
}

bool ParseRipFormat(const QString &name, TRipFormat *format)
{
    for (TRipFormat f : {TRipFormat::Mp3, TRipFormat::Wave, TRipFormat::Flac}) {
        if (name.trimmed().compare(RipFormatName(f), Qt::CaseInsensitive) == 0) {
            *format = f;
            return true;
        }
    }
    return false;
}

QString DefaultRipDestination()
{
    if (!AppPaths::usesUserDir())
        return AppPaths::appDir();
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    return music.isEmpty() ? JoinPath(QDir::homePath(), QStringLiteral("Music")) : music;
}

TRipSettings TRipSettings::Load()
{
    const IniFile ini(AppPaths::programIniFile());
    TRipSettings s;
    s.destination = ini.readString(kRipper, QStringLiteral("Destination"), QString()).trimmed();
    if (s.destination.isEmpty())
        s.destination = DefaultRipDestination();
    s.namingPattern =
        ini.readString(kRipper, QStringLiteral("Naming Pattern"), QString::fromLatin1(kDefaultNamingPattern));
    s.drive = ini.readString(kRipper, QStringLiteral("Drive"), QString());
    for (int n = 1; n <= kRecentImages; ++n) {
        const QString image = ini.readString(kRipper, RecentKey(n), QString());
        if (!image.isEmpty() && !s.recentImages.contains(image))
            s.recentImages.append(image);
    }
    s.musicBrainzServer =
        ini.readString(kMusicBrainz, QStringLiteral("Server"), QString::fromLatin1(kMusicBrainzServer));
    s.lookupTimeoutSeconds = qBound(1, ini.readInteger(kMusicBrainz, QStringLiteral("Timeout"), 10), 300);
    s.lookUpNames = ini.readBool(kMusicBrainz, QStringLiteral("Look Up"), true);
    s.paranoia = ini.readBool(kRipper, QStringLiteral("Paranoia"), true);
    s.testAndCopy = ini.readBool(kRipper, QStringLiteral("Test And Copy"), false);
    s.readOffset =
        qBound(-kMaxReadOffset, ini.readInteger(kRipper, QStringLiteral("Read Offset"), 0), kMaxReadOffset);
    // A file from before the choice was kept, or a word this version does
    // not know, rips as MP3: the page's first choice.
    if (!ParseRipFormat(ini.readString(kRipper, QStringLiteral("Rip As"), QString()), &s.ripAs))
        s.ripAs = TRipFormat::Mp3;
    s.flacLevel = qBound(0, ini.readInteger(kRipper, QStringLiteral("FLAC Level"), kDefaultFlacLevel), kMaxFlacLevel);
    s.accurateRipServer =
        ini.readString(kAccurateRip, QStringLiteral("Server"), QString::fromLatin1(kAccurateRipServer));
    s.accurateRipTimeoutSeconds = qBound(1, ini.readInteger(kAccurateRip, QStringLiteral("Timeout"), 10), 300);
    s.checkAccurateRip = ini.readBool(kAccurateRip, QStringLiteral("Look Up"), true);
    return s;
}

void TRipSettings::Save() const
{
    IniFile ini(AppPaths::programIniFile());
    ini.deferSaving();
    ini.writeString(kRipper, QStringLiteral("Destination"), destination);
    ini.writeString(kRipper, QStringLiteral("Naming Pattern"), namingPattern);
    ini.writeString(kRipper, QStringLiteral("Drive"), drive);
    for (int n = 1; n <= kRecentImages; ++n) {
        if (n <= recentImages.size())
            ini.writeString(kRipper, RecentKey(n), recentImages.at(n - 1));
        else
            ini.deleteKey(kRipper, RecentKey(n));
    }
    ini.writeString(kMusicBrainz, QStringLiteral("Server"), musicBrainzServer);
    ini.writeInteger(kMusicBrainz, QStringLiteral("Timeout"), lookupTimeoutSeconds);
    ini.writeBool(kMusicBrainz, QStringLiteral("Look Up"), lookUpNames);
    ini.writeBool(kRipper, QStringLiteral("Paranoia"), paranoia);
    ini.writeBool(kRipper, QStringLiteral("Test And Copy"), testAndCopy);
    ini.writeInteger(kRipper, QStringLiteral("Read Offset"), readOffset);
    ini.writeString(kRipper, QStringLiteral("Rip As"), RipFormatName(ripAs));
    ini.writeInteger(kRipper, QStringLiteral("FLAC Level"), flacLevel);
    ini.writeString(kAccurateRip, QStringLiteral("Server"), accurateRipServer);
    ini.writeInteger(kAccurateRip, QStringLiteral("Timeout"), accurateRipTimeoutSeconds);
    ini.writeBool(kAccurateRip, QStringLiteral("Look Up"), checkAccurateRip);
    ini.commit();
}

void TRipSettings::AddRecentImage(const QString &image)
{
    recentImages.removeAll(image);
    recentImages.prepend(image);
    while (recentImages.size() > kRecentImages)
        recentImages.removeLast();
}
