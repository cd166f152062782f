// The tag and web module: tags through TagLib, HTTP through Qt Network.
#include "platform/metabackend.h"
#include "platform/metamodule/cappedreader.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <aifffile.h>
#include <id3v2tag.h>
#include <infotag.h>
#include <mpegfile.h>
#include <textidentificationframe.h>
#include <tfilestream.h>
#include <tpropertymap.h>
#include <uniquefileidentifierframe.h>
#include <wavfile.h>

#include <memory>
#include <vector>

namespace {

TagLib::String T(const QString &text) { return TagLib::String(text.toUtf8().constData(), TagLib::String::UTF8); }
QString Q(const TagLib::String &text) { return QString::fromUtf8(text.toCString(true)); }

// The tag keys of TagLib's property maps; for ID3v2 they become the frames
// other players and taggers read (TIT2, TPE1, ..., TXXX "MusicBrainz Album
// Id", ...).
struct Key {
    const char *name;
    QString TTrackTags::*field;
};
const Key kTextKeys[] = {
    {"TITLE", &TTrackTags::title},
    {"ARTIST", &TTrackTags::artist},
    {"ALBUM", &TTrackTags::album},
    {"ALBUMARTIST", &TTrackTags::albumArtist},
    {"DATE", &TTrackTags::year},
    {"GENRE", &TTrackTags::genre},
    {"MUSICBRAINZ_ALBUMID", &TTrackTags::releaseId},
    {"MUSICBRAINZ_TRACKID", &TTrackTags::recordingId},
    {"MUSICBRAINZ_RELEASETRACKID", &TTrackTags::releaseTrackId},
    {"MUSICBRAINZ_ARTISTID", &TTrackTags::artistId},
    {"MUSICBRAINZ_ALBUMARTISTID", &TTrackTags::albumArtistId},
    {"MUSICBRAINZ_DISCID", &TTrackTags::discId},
};

TagLib::PropertyMap ToProperties(const TTrackTags &tags)
{
    TagLib::PropertyMap map;
    for (const Key &key : kTextKeys) {
        const QString &value = tags.*key.field;
        if (!value.trimmed().isEmpty())
            map.insert(key.name, TagLib::StringList(T(value)));
    }
    if (tags.track > 0) {
        const QString number = tags.trackTotal > 0 ? QStringLiteral("%1/%2").arg(tags.track).arg(tags.trackTotal)
                                                   : QString::number(tags.track);
        map.insert("TRACKNUMBER", TagLib::StringList(T(number)));
    }
    return map;
}

TTrackTags FromProperties(const TagLib::PropertyMap &map)
{
    TTrackTags tags;
    for (const Key &key : kTextKeys) {
        const auto it = map.find(key.name);
        if (it != map.end() && !it->second.isEmpty())
            tags.*key.field = Q(it->second.front());
    }
    const auto track = map.find("TRACKNUMBER");
    if (track != map.end() && !track->second.isEmpty()) {
        const QStringList parts = Q(track->second.front()).split(u'/');
        tags.track = parts.value(0).trimmed().toInt();
        tags.trackTotal = parts.value(1).trimmed().toInt();
    }
    return tags;
}

// The kind of file, from its first bytes: names of temporary files say nothing.
enum class Kind { Unknown, Mp3, Wav, Aiff };

Kind Sniff(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return Kind::Unknown;
    const QByteArray head = file.read(12);
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WAVE")
        return Kind::Wav;
    if (head.startsWith("FORM") && (head.mid(8, 4) == "AIFF" || head.mid(8, 4) == "AIFC"))
        return Kind::Aiff;
    if (head.startsWith("ID3")
        || (head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0xFF
            && (static_cast<unsigned char>(head[1]) & 0xE0) == 0xE0))
        return Kind::Mp3;
    return Kind::Unknown;
}

Kind KindOf(TTagFormat format)
{
    switch (format) {
    case TTagFormat::Mp3: return Kind::Mp3;
    case TTagFormat::Wav: return Kind::Wav;
    case TTagFormat::Aiff: return Kind::Aiff;
    }
    return Kind::Unknown;
}

// A file opened by TagLib as the kind it is, on a stream of its own that
// outlives it.
struct Opened {
    std::unique_ptr<TagLib::FileStream> stream;
    std::unique_ptr<TagLib::MPEG::File> mp3;
    std::unique_ptr<TagLib::RIFF::WAV::File> wav;
    std::unique_ptr<TagLib::RIFF::AIFF::File> aiff;

    TagLib::File *file() const
    {
        if (mp3)
            return mp3.get();
        if (wav)
            return wav.get();
        return aiff.get();
    }
};

// A file whose tags are only read is opened read-only: a source the user may
// read but not write (mode 0444, another user's file) still gives its tags,
// and it cannot be changed by the copy.
enum class Access { Read, Write };

bool Open(const QString &fileName, Kind kind, Access access, Opened *opened, QString *error)
{
    if (kind == Kind::Unknown) {
        if (error)
            *error = QStringLiteral("%1 is not an MP3, WAV or AIFF file").arg(fileName);
        return false;
    }
    const QByteArray path = QFile::encodeName(fileName);
    opened->stream = std::make_unique<TagLib::FileStream>(path.constData(), access == Access::Read);
    TagLib::FileStream *stream = opened->stream.get();
    // Tags are all this module wants: the audio properties are not read.
    if (stream->isOpen()) {
        switch (kind) {
        case Kind::Mp3:
            opened->mp3 = std::make_unique<TagLib::MPEG::File>(stream, TagLib::ID3v2::FrameFactory::instance(), false);
            break;
        case Kind::Wav: opened->wav = std::make_unique<TagLib::RIFF::WAV::File>(stream, false); break;
        case Kind::Aiff: opened->aiff = std::make_unique<TagLib::RIFF::AIFF::File>(stream, false); break;
        case Kind::Unknown: break;
        }
    }
    TagLib::File *file = opened->file();
    if (!file || !file->isValid()) {
        if (error)
            *error = QStringLiteral("%1 cannot be read").arg(fileName);
        return false;
    }
    // Asked for writing, TagLib falls back to reading when it may not write.
    if (access == Access::Write && file->readOnly()) {
        if (error)
            *error = QStringLiteral("%1 cannot be written").arg(fileName);
        return false;
    }
    return true;
}

// MusicBrainz identifiers in ID3v2 as other taggers and players look for
// them: TXXX frames under these descriptions (TagLib's own would differ in
// case), the recording also as a UFID frame.
struct Identifier {
    const char *key;
    const char *description;
};
const Identifier kIdentifiers[] = {
    {"MUSICBRAINZ_ALBUMID", "MusicBrainz Album Id"},
    {"MUSICBRAINZ_ARTISTID", "MusicBrainz Artist Id"},
    {"MUSICBRAINZ_ALBUMARTISTID", "MusicBrainz Album Artist Id"},
    {"MUSICBRAINZ_RELEASETRACKID", "MusicBrainz Release Track Id"},
    {"MUSICBRAINZ_DISCID", "MusicBrainz Disc Id"},
    {"MUSICBRAINZ_TRACKID", "MusicBrainz Track Id"},
};
constexpr const char *kMusicBrainzOwner = "http://musicbrainz.org";

bool IsIdentifierKey(const TagLib::String &key) { return key.upper().startsWith("MUSICBRAINZ"); }

TagLib::PropertyMap WithoutIdentifiers(const TagLib::PropertyMap &map)
{
    TagLib::PropertyMap rest;
    for (const auto &[key, values] : map) {
        if (!IsIdentifierKey(key))
            rest.insert(key, values);
    }
    return rest;
}

// The tag's properties, with the identifiers read from their frames.
TagLib::PropertyMap Id3Properties(const TagLib::ID3v2::Tag *tag)
{
    TagLib::PropertyMap map = WithoutIdentifiers(tag->properties());
    for (const TagLib::ID3v2::Frame *frame : tag->frameList("TXXX")) {
        const auto *txxx = dynamic_cast<const TagLib::ID3v2::UserTextIdentificationFrame *>(frame);
        if (!txxx || txxx->fieldList().size() < 2)
            continue;
        for (const Identifier &id : kIdentifiers) {
            if (txxx->description().upper() == TagLib::String(id.description).upper())
                map.replace(id.key, TagLib::StringList(txxx->fieldList()[1]));
        }
    }
    if (!map.contains("MUSICBRAINZ_TRACKID")) {
        for (const TagLib::ID3v2::Frame *frame : tag->frameList("UFID")) {
            const auto *ufid = dynamic_cast<const TagLib::ID3v2::UniqueFileIdentifierFrame *>(frame);
            if (ufid && ufid->owner() == kMusicBrainzOwner)
                map.replace("MUSICBRAINZ_TRACKID",
                            TagLib::StringList(TagLib::String(ufid->identifier(), TagLib::String::Latin1)));
        }
    }
    return map;
}

void SetId3Properties(TagLib::ID3v2::Tag *tag, const TagLib::PropertyMap &map)
{
    tag->setProperties(WithoutIdentifiers(map));
    // The identifiers' frames go whole, whatever setProperties left.
    // (Collected first: the tag's frame list shares its data with copies.)
    std::vector<TagLib::ID3v2::Frame *> old;
    for (TagLib::ID3v2::Frame *frame : tag->frameList()) {
        const auto *user = dynamic_cast<const TagLib::ID3v2::UserTextIdentificationFrame *>(frame);
        const auto *ufid = dynamic_cast<const TagLib::ID3v2::UniqueFileIdentifierFrame *>(frame);
        if ((user && user->description().upper().startsWith("MUSICBRAINZ"))
            || (ufid && ufid->owner() == kMusicBrainzOwner))
            old.push_back(frame);
    }
    for (TagLib::ID3v2::Frame *frame : old)
        tag->removeFrame(frame);
    for (const Identifier &id : kIdentifiers) {
        const auto it = map.find(id.key);
        if (it == map.end() || it->second.isEmpty())
            continue;
        tag->addFrame(new TagLib::ID3v2::UserTextIdentificationFrame(id.description, it->second, TagLib::String::UTF8));
        if (TagLib::String(id.key) == "MUSICBRAINZ_TRACKID")
            tag->addFrame(new TagLib::ID3v2::UniqueFileIdentifierFrame(
                kMusicBrainzOwner, it->second.front().data(TagLib::String::Latin1)));
    }
}

// A WAV's LIST INFO chunk, written field by field: INFO knows no album
// artist and no identifiers (the ID3v2 chunk beside it holds those).
void SetInfoFields(TagLib::RIFF::Info::Tag *info, const TagLib::PropertyMap &map)
{
    const std::pair<const char *, const char *> fields[] = {
        {"INAM", "TITLE"}, {"IART", "ARTIST"}, {"IPRD", "ALBUM"}, {"ICRD", "DATE"}, {"IGNR", "GENRE"},
    };
    for (const auto &[id, key] : fields) {
        const auto it = map.find(key);
        if (it != map.end() && !it->second.isEmpty())
            info->setFieldText(id, it->second.front());
        else
            info->removeField(id);
    }
    // IPRT holds the track's number alone.
    const auto track = map.find("TRACKNUMBER");
    if (track != map.end() && !track->second.isEmpty())
        info->setFieldText("IPRT", track->second.front().split("/").front());
    else
        info->removeField("IPRT");
}

TagLib::PropertyMap ReadProperties(const Opened &o)
{
    if (o.mp3)
        return o.mp3->hasID3v2Tag() ? Id3Properties(o.mp3->ID3v2Tag()) : o.mp3->properties();
    if (o.aiff)
        return Id3Properties(o.aiff->tag());
    // Both of a WAV's tags: the ID3v2 chunk first, INFO for what it lacks.
    TagLib::PropertyMap map = Id3Properties(o.wav->ID3v2Tag());
    const TagLib::PropertyMap info = o.wav->InfoTag()->properties();
    for (const auto &[key, values] : info) {
        if (!map.contains(key))
            map.insert(key, values);
    }
    return map;
}

bool Save(Opened &o, const TagLib::PropertyMap &map, const QString &fileName, QString *error)
{
    bool saved = false;
    if (o.mp3) {
        SetId3Properties(o.mp3->ID3v2Tag(true), map);
        // One tag, of version 2.4; an old ID3v1 or APE tag would contradict it.
        saved = o.mp3->save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v4);
    } else if (o.wav) {
        SetId3Properties(o.wav->ID3v2Tag(), map);
        SetInfoFields(o.wav->InfoTag(), map);
        saved = o.wav->save(TagLib::RIFF::WAV::File::AllTags, TagLib::File::StripOthers, TagLib::ID3v2::v4);
    } else if (o.aiff) {
        SetId3Properties(o.aiff->tag(), map);
        saved = o.aiff->save(TagLib::ID3v2::v4);
    }
    if (!saved && error)
        *error = QStringLiteral("the tags of %1 could not be saved").arg(fileName);
    return saved;
}

class TMetaBackend final : public IMetaBackend {
public:
    bool WriteTags(const QString &fileName, TTagFormat format, const TTrackTags &tags, QString *error) override
    {
        Opened o;
        return Open(fileName, KindOf(format), Access::Write, &o, error)
               && Save(o, ToProperties(tags), fileName, error);
    }

    bool ReadTags(const QString &fileName, TTrackTags *tags, QString *error) override
    {
        Opened o;
        if (!Open(fileName, Sniff(fileName), Access::Read, &o, error))
            return false;
        *tags = FromProperties(ReadProperties(o));
        return true;
    }

    bool CopyTags(const QString &from, const QString &to, QString *error) override
    {
        Opened source;
        if (!Open(from, Sniff(from), Access::Read, &source, error))
            return false;
        // Everything the source holds, also what TTrackTags has no field for.
        const TagLib::PropertyMap map = ReadProperties(source);
        if (map.isEmpty())
            return true;
        Opened target;
        return Open(to, Sniff(to), Access::Write, &target, error) && Save(target, map, to, error);
    }

    THttpReply HttpGet(const QString &url, const QByteArray &userAgent, qint64 maxBytes, int timeoutMs,
                       const std::atomic<bool> *cancel) override
    {
        THttpReply result;
        QNetworkAccessManager manager;
        QNetworkRequest request{QUrl(url)};
        request.setRawHeader("User-Agent", userAgent);
        request.setRawHeader("Accept", "application/json");
        // The limit counts the bytes as they come: one small piece of a
        // compressed answer may unpack to many megabytes inside Qt before
        // the reader sees any of it.
        request.setRawHeader("Accept-Encoding", "identity");
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        TCappedReader reader(reply.get(), maxBytes);
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            result.timedOut = true;
            reply->abort();
        });
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
            if (cancel && cancel->load())
                reply->abort();
        });
        watch.start(50);
        timer.start(timeoutMs);
        if (!reply->isFinished())
            loop.exec();
        reader.Drain();
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.body = reader.Body();
        result.received = reader.Received();
        result.tooLarge = reader.TooLarge();
        if (result.tooLarge)
            result.error = AnswerTooLarge(maxBytes);
        else if (reply->error() != QNetworkReply::NoError)
            result.error = reply->errorString();
        return result;
    }
};

} // namespace

// The entry the program looks up by name (kMetaModuleEntry).
extern "C" __attribute__((visibility("default"))) IMetaBackend *kestrix_meta_backend();

IMetaBackend *kestrix_meta_backend()
{
    static TMetaBackend backend;
    return &backend;
}
