#include "platform/cdparanoia.h"

#include "cd/disc/imagedrive.h"
#include "platform/cdiodriver.h"
#include "platform/delayedlibs.h"
#include "platform/pcmconvert.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
#include <vector>

namespace {

constexpr int kSectorBytes = CDIO_CD_FRAMESIZE_RAW; // 2352
constexpr int kSectorWords = kSectorBytes / 2;
// Retries of one sector before paranoia gives it up as unreadable.
constexpr int kMaxRetries = 20;
// Reads of a sector on its own before it counts as unreadable.
constexpr int kSectorTries = 3;
constexpr int32_t kLibraryVersion = 200;
// How much of an image paranoia reads at a time, and in one request: two
// seconds. A drive's reads must outrun the drive's cache, so paranoia reads
// it in blocks of sixteen seconds (and keeps several of them, tens of
// megabytes); an image has no cache to outrun and no limit on a request.
constexpr int kImageSectorsPerRead = 150;

struct CdioDeleter {
    void operator()(CdIo_t *p) const { Cdio().cdio_destroy(p); }
};
using CdioPtr = std::unique_ptr<CdIo_t, CdioDeleter>;
struct DriveDeleter {
    void operator()(cdrom_drive_t *d) const { Cdio().cdio_cddap_close_no_free_cdio(d); }
};
using DrivePtr = std::unique_ptr<cdrom_drive_t, DriveDeleter>;
struct ParanoiaDeleter {
    void operator()(cdrom_paranoia_t *p) const { Cdio().cdio_paranoia_free(p); }
};
using ParanoiaPtr = std::unique_ptr<cdrom_paranoia_t, ParanoiaDeleter>;

// libcdio prints its problems on the terminal unless it is given a log
// handler; they reach the user as failed calls instead.
void LogHandler(cdio_log_level_t, const char *) {}

using ReadAudioFunction = long (*)(cdrom_drive_t *, void *, lsn_t, long);

struct RipState {
    long jitterCount = 0;
    long lastJitterWord = 0;
    bool jitterInChunk = false;
    std::set<long> skipped;
    // The drive's own read function, which ReadAudioOrSilence stands in front of.
    ReadAudioFunction read = nullptr;
    long first = 0;
    long last = -1;
    // Sectors of the range that could not be read even one at a time.
    std::set<int32_t> unreadable;
};
// Paranoia's callback carries no context; one rip runs at a time.
RipState *g_rip = nullptr;

void ParanoiaCallback(long inpos, paranoia_cb_mode_t mode)
{
    if (!g_rip)
        return;
    switch (mode) {
    case PARANOIA_CB_FIXUP_EDGE:
    case PARANOIA_CB_FIXUP_ATOM:
    case PARANOIA_CB_FIXUP_DROPPED:
    case PARANOIA_CB_FIXUP_DUPED:
    case PARANOIA_CB_DRIFT:
        ++g_rip->jitterCount;
        g_rip->lastJitterWord = inpos;
        g_rip->jitterInChunk = true;
        break;
    case PARANOIA_CB_SKIP:
        // Paranoia gave up verifying the sector at `inpos` and fills it
        // with sound it does not trust: it counts as unreadable.
        g_rip->skipped.insert(inpos / kSectorWords);
        break;
    default:
        break;
    }
}

// Paranoia's reads go through here. A drive's read command that takes in a
// sector it cannot read fails as a whole, and paranoia would fill the whole
// read with zeros, readable sectors included, and can retry such a spot
// without end. So a failed read is done again one sector at a time: what can
// be read is kept, and only what cannot becomes silence, named in the rip's
// list. Paranoia then always gets its sectors and verifies the silence like
// any other audio.
long ReadAudioOrSilence(cdrom_drive_t *drive, void *buffer, lsn_t begin, long sectors)
{
    const ReadAudioFunction read = g_rip ? g_rip->read : nullptr;
    if (!read)
        return -1;
    const long got = read(drive, buffer, begin, sectors);
    // A read only to time the drive's cache delivers nothing to fill.
    if (got >= sectors || !buffer || sectors <= 0)
        return got;
    auto *bytes = static_cast<char *>(buffer);
    for (long i = std::max(got, 0L); i < sectors; ++i) {
        char *sector = bytes + i * kSectorBytes;
        bool read1 = false;
        for (int attempt = 0; attempt < kSectorTries && !read1; ++attempt)
            read1 = read(drive, sector, begin + static_cast<lsn_t>(i), 1) == 1;
        if (!read1) {
            std::memset(sector, 0, kSectorBytes);
            const long lsn = begin + i;
            if (lsn >= g_rip->first && lsn <= g_rip->last)
                g_rip->unreadable.insert(static_cast<int32_t>(lsn));
        }
    }
    return sectors;
}

} // namespace

struct TCdParanoiaLibrary::Impl {
    struct Drive {
        QByteArray source;
        // A disc image, read by our own readers; libcdio sees only drives.
        bool image = false;
        TCDRomParams params{};
        // Sectors a test has this image drive fail to read.
        QList<int32_t> simulatedUnreadable;
        QList<int32_t> simulatedUnstable;
        int rips = 0; // rips opened, which the unstable sectors vary with
    };
    std::vector<Drive> drives;
    int32_t active = 0;
    bool initialised = false;

    CdioPtr cdio;
    std::vector<TTocEntry> toc;

    // The disc's reading session, on a handle of its own so that re-reading
    // the table of contents (a disc notice) cannot pull the drive from under
    // a rip. A drive rips through libcdio's cdda layer, an image through its
    // own. The session and its paranoia state (the sound it has read and
    // verified so far) serve every track of the disc: selecting a drive or
    // reading the table of contents again ends it.
    CdioPtr ripCdio;
    DrivePtr drive;
    std::unique_ptr<TImageDrive> ripImage;
    std::unique_ptr<TImageCdda> imageCdda;
    ParanoiaPtr paranoia;
    int32_t sessionDrive = -1;
    // The image's files as the session opened them: a file changed since
    // (an image cut short, written again) needs a new session.
    QList<QPair<qint64, QDateTime>> sessionFiles;
    // The first sector past what the session's last rip read. A rip that
    // starts before it (a track read again, test and copy) gets a fresh
    // paranoia state: sound kept from the earlier read must not stand in
    // for reading the sectors again. The one sector that a read offset
    // makes neighbouring tracks share is no such case.
    long sessionNext = -1;
    // Ended while a rip was reading: the next rip opens a new session.
    bool sessionStale = false;

    std::unique_ptr<TPcmConverter> converter;
    RipState state;
    long first = 0;
    long last = 0;
    long discEnd = 0; // first sector past the disc as the rip found it
    long next = 0;
    bool finished = false;
    bool ripOpen = false;

    void addDrive(const QByteArray &source, bool image)
    {
        Drive drv;
        drv.source = source;
        drv.image = image;
        TCDRomParams &p = drv.params;
        std::strncpy(p.DriveName, source.constData(), sizeof(p.DriveName) - 1);
        p.Speed = 0;
        p.NumReadSectors = kSectorsPerChunk;
        p.JitterCorrection = -1;
        p.NumOverlapSectors = 1;
        p.DriveTable[0] = 0; // GENERIC
        p.DriveTable[1] = 0; // READMMC
        p.DriveTable[2] = image ? 0 : 1; // SPEEDNONE / SPEEDMMC
        p.DriveTable[3] = 1; // LITTLEENDIAN
        p.DriveTable[4] = 0; // ENABLENONE
        const int32_t atapi = image ? 0 : 1;
        std::memcpy(p.DriveTable + 9, &atapi, 4);
        p.OutputFormat = 0;
        drives.push_back(drv);
    }

    const Drive &activeDrive() const { return drives[static_cast<size_t>(active)]; }

    // Reads the table of contents of an image from its files as they are now.
    bool readImageToc(const Drive &drv)
    {
        QString error;
        const auto image = TImageDrive::Open(QFile::decodeName(drv.source), &error);
        if (!image)
            return false;
        const TDiscModel &disc = image->disc();
        for (int i = 0; i < disc.tracks.size(); ++i) {
            TTocEntry e{};
            // The disc as its sheet lays it out, also when the files are cut
            // short: a rip of a track they do not hold in full then ends
            // short of it and fails, instead of passing for a shorter track.
            e.StartSector = disc.tracks.at(i).index01;
            e.Flags = disc.tracks.at(i).audio ? kTocAudioFlags : kTocDataFlags;
            e.TrackNumber = static_cast<uint8_t>(disc.tracks.at(i).number);
            toc.push_back(e);
        }
        TTocEntry leadout{};
        leadout.StartSector = disc.leadout;
        leadout.Flags = kTocAudioFlags;
        leadout.TrackNumber = CDIO_CDROM_LEADOUT_TRACK;
        toc.push_back(leadout);
        return true;
    }

    static QList<QPair<qint64, QDateTime>> fileStamps(const TDiscModel &disc)
    {
        QList<QPair<qint64, QDateTime>> stamps;
        for (const TDiscFile &file : disc.files) {
            const QFileInfo info(file.path);
            stamps.append({info.size(), info.lastModified()});
        }
        return stamps;
    }

    // Whether the open session still reads the active drive's disc as it is.
    bool sessionCurrent() const
    {
        if (!paranoia || sessionStale || sessionDrive != active)
            return false;
        return !ripImage || fileStamps(ripImage->disc()) == sessionFiles;
    }

    void endSession()
    {
        paranoia.reset();
        drive.reset();
        imageCdda.reset();
        ripImage.reset();
        ripCdio.reset();
        sessionDrive = -1;
        sessionFiles.clear();
        sessionNext = -1;
        sessionStale = false;
    }

    // Ends the session, or once the open rip is closed: a rip keeps reading
    // the disc it started on.
    void dropSession()
    {
        if (ripOpen)
            sessionStale = true;
        else
            endSession();
    }

    // Opens the disc's reading session: paranoia over libcdio's cdda layer
    // for a drive, over an image drive of our own for an image. Sets discEnd.
    bool openSession(Drive &drv)
    {
        endSession();
        sessionDrive = active;
        if (drv.image) {
            QString error;
            ripImage = TImageDrive::Open(QFile::decodeName(drv.source), &error);
            if (!ripImage)
                return false;
            sessionFiles = fileStamps(ripImage->disc());
            imageCdda = std::make_unique<TImageCdda>(*ripImage);
            imageCdda->drive()->nsectors = kImageSectorsPerRead;
            guardReads();
            return newParanoia();
        }
        ripCdio.reset(Cdio().cdio_open(drv.source.constData(), DRIVER_DEVICE));
        if (!ripCdio)
            return false;
        drive.reset(Cdio().cdio_cddap_identify_cdio(ripCdio.get(), CDDA_MESSAGE_FORGETIT, nullptr));
        if (!drive || Cdio().cdio_cddap_open(drive.get()) != 0)
            return false;
        // Audio sectors come off a drive little-endian; paranoia's guess
        // from the data can be fooled by silence.
        drive->bigendianp = 0;
        guardReads();
        return newParanoia();
    }

    bool newParanoia()
    {
        paranoia.reset();
        sessionNext = -1;
        cdrom_drive_t *cdda = imageCdda ? imageCdda->drive() : drive.get();
        paranoia.reset(Cdio().cdio_paranoia_init(cdda));
        if (paranoia && imageCdda)
            Cdio().cdio_paranoia_cachemodel_size(paranoia.get(), kImageSectorsPerRead);
        return paranoia != nullptr;
    }

    // Puts ReadAudioOrSilence in front of the drive's reads, once per session.
    void guardReads()
    {
        cdrom_drive_t *cdda = imageCdda ? imageCdda->drive() : drive.get();
        driveRead = cdda->read_audio;
        cdda->read_audio = ReadAudioOrSilence;
    }
    ReadAudioFunction driveRead = nullptr;

    void seek(int32_t sector)
    {
        if (imageCdda)
            imageCdda->Seek(paranoia.get(), sector);
        else
            Cdio().cdio_paranoia_seek(paranoia.get(), sector, SEEK_SET);
    }

    // Ends the open rip; the session stays for the disc's next track.
    void closeRip()
    {
        if (ripOpen)
            sessionNext = std::max(next, first);
        ripOpen = false;
        converter.reset();
        if (g_rip == &state)
            g_rip = nullptr;
    }
};

TCdParanoiaLibrary::TCdParanoiaLibrary() : d(std::make_unique<Impl>())
{
    Cdio().cdio_log_set_handler(LogHandler);
}

TCdParanoiaLibrary::~TCdParanoiaLibrary()
{
    d->closeRip();
    d->endSession();
}

int32_t TCdParanoiaLibrary::CR_GetCDRipVersion()
{
    return kLibraryVersion;
}

int32_t TCdParanoiaLibrary::CR_Init()
{
    if (d->initialised)
        return kCrOk;
    d->initialised = true;
    if (char **devices = Cdio().cdio_get_devices(DRIVER_DEVICE)) {
        for (char **dev = devices; *dev; ++dev)
            d->addDrive(QByteArray(*dev), false);
        Cdio().cdio_free_device_list(devices);
    }
    return kCrOk;
}

int32_t TCdParanoiaLibrary::CR_GetCDROMParameters(TCDRomParams *params)
{
    if (!params || d->active < 0 || d->active >= static_cast<int32_t>(d->drives.size()))
        return kCrFailure;
    *params = d->drives[static_cast<size_t>(d->active)].params;
    return kCrOk;
}

int32_t TCdParanoiaLibrary::CR_SetCDROMParameters(const TCDRomParams *params)
{
    if (!params || d->active < 0 || d->active >= static_cast<int32_t>(d->drives.size()))
        return kCrFailure;
    if (params->OutputFormat > 5 || params->NumReadSectors <= 0)
        return kCrFailure;
    d->drives[static_cast<size_t>(d->active)].params = *params;
    return kCrOk;
}

int32_t TCdParanoiaLibrary::CR_GetActiveCDROM()
{
    return d->active;
}

int32_t TCdParanoiaLibrary::CR_SetActiveCDROM(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(d->drives.size()))
        return kCrFailure;
    if (index != d->active) {
        d->dropSession();
        d->cdio.reset();
        d->toc.clear();
    }
    d->active = index;
    return kCrOk;
}

int32_t TCdParanoiaLibrary::CR_ReadToc()
{
    d->toc.clear();
    // A fresh handle every time: the disc may have changed since the last
    // read, and with it the sound the reading session holds.
    d->dropSession();
    d->cdio.reset();
    if (d->active < 0 || d->active >= static_cast<int32_t>(d->drives.size()))
        return kCrFailure;
    if (d->activeDrive().image)
        return d->readImageToc(d->activeDrive()) ? kCrOk : kCrFailure;
    d->cdio.reset(Cdio().cdio_open(d->activeDrive().source.constData(), DRIVER_DEVICE));
    if (!d->cdio)
        return kCrFailure;
    CdIo_t *p = d->cdio.get();
    const track_t firstTrack = Cdio().cdio_get_first_track_num(p);
    const track_t count = Cdio().cdio_get_num_tracks(p);
    if (firstTrack == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0)
        return kCrFailure;
    for (track_t t = firstTrack; t < firstTrack + count; ++t) {
        TTocEntry e{};
        e.StartSector = Cdio().cdio_get_track_lsn(p, t);
        e.Flags = Cdio().cdio_get_track_format(p, t) == TRACK_FORMAT_AUDIO ? kTocAudioFlags : kTocDataFlags;
        e.TrackNumber = t;
        d->toc.push_back(e);
    }
    TTocEntry leadout{};
    leadout.StartSector = Cdio().cdio_get_track_lsn(p, CDIO_CDROM_LEADOUT_TRACK);
    // A cut-off image ends before tracks its cue sheet lists: those tracks
    // start at the end of the disc and hold no sectors.
    for (TTocEntry &e : d->toc)
        e.StartSector = std::min(e.StartSector, leadout.StartSector);
    leadout.Flags = kTocAudioFlags;
    leadout.TrackNumber = CDIO_CDROM_LEADOUT_TRACK;
    d->toc.push_back(leadout);
    return kCrOk;
}

int32_t TCdParanoiaLibrary::CR_GetNumTocEntries()
{
    return d->toc.empty() ? 0 : static_cast<int32_t>(d->toc.size()) - 1;
}

TTocEntry TCdParanoiaLibrary::CR_GetTocEntry(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(d->toc.size()))
        return TTocEntry{};
    return d->toc[static_cast<size_t>(index)];
}

int32_t TCdParanoiaLibrary::CR_OpenRipper(int32_t *bufferSize, int32_t firstSector, int32_t lastSector)
{
    d->closeRip();
    if (!bufferSize || d->active < 0 || d->active >= static_cast<int32_t>(d->drives.size()))
        return kCrFailure;
    if (d->toc.empty() && CR_ReadToc() == kCrFailure)
        return kCrFailure;
    if (firstSector < 0 || lastSector < firstSector || d->toc.empty()
        || lastSector >= d->toc.back().StartSector)
        return kCrFailure;
    Impl::Drive &drv = d->drives[static_cast<size_t>(d->active)];
    // The disc may have changed since its table of contents was read (an
    // image cut short, a disc swapped): sectors past its end now cannot be
    // read, which the rip learns from discEnd.
    if (!d->sessionCurrent() && !d->openSession(drv)) {
        d->endSession();
        return kCrFailure;
    }
    // Reading again what the session has read starts from a clean state.
    if (firstSector + 1 < d->sessionNext && !d->newParanoia()) {
        d->endSession();
        return kCrFailure;
    }
    if (d->ripImage) {
        d->discEnd = d->ripImage->end();
        d->ripImage->setUnreadableSectors(drv.simulatedUnreadable);
        d->ripImage->setUnstableSectors(drv.simulatedUnstable, ++drv.rips);
    } else {
        d->discEnd = Cdio().cdio_get_track_lsn(d->ripCdio.get(), CDIO_CDROM_LEADOUT_TRACK);
    }
    // Full checking, except that a sector still unreadable after the retries
    // is given up, so a damaged disc ends with an error instead of hanging.
    const bool jitter = drv.params.JitterCorrection != 0;
    Cdio().cdio_paranoia_modeset(d->paranoia.get(),
                                 jitter ? (PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP) : PARANOIA_MODE_DISABLE);
    d->state = RipState{};
    d->state.first = firstSector;
    d->state.last = lastSector;
    d->state.read = d->driveRead;
    g_rip = &d->state;
    d->seek(firstSector);
    const int format = drv.params.OutputFormat;
    d->converter = std::make_unique<TPcmConverter>(FormatChannels(format), FormatFactor(format));
    d->first = firstSector;
    d->last = lastSector;
    d->next = firstSector;
    d->finished = false;
    d->ripOpen = true;
    // Copied out first: the record is packed, its fields are not aligned.
    const int32_t wanted = drv.params.NumReadSectors;
    const int sectors = wanted > 0 ? wanted : kSectorsPerChunk;
    // Room for a chunk plus what the rate filter may still hold at the end.
    *bufferSize = sectors * kSectorBytes + static_cast<int32_t>(d->converter->tailValues() * 2);
    return kCrOk;
}

int32_t TCdParanoiaLibrary::CR_RipChunk(uint8_t *buffer, int32_t *numBytes)
{
    if (!numBytes)
        return kCrFailure;
    *numBytes = 0;
    if (!d->ripOpen || !d->paranoia || !buffer)
        return kCrFailure;
    int16_t *out = reinterpret_cast<int16_t *>(buffer);
    if (d->next > d->last) {
        // Past the range: deliver what the filter may still hold.
        if (!d->finished) {
            d->finished = true;
            *numBytes = static_cast<int32_t>(d->converter->finish(out) * 2);
        }
        return kCrLastChunk;
    }
    const Impl::Drive &drv = d->drives[static_cast<size_t>(d->active)];
    const long sectors = std::min<long>(drv.params.NumReadSectors > 0 ? drv.params.NumReadSectors
                                                                       : kSectorsPerChunk,
                                        d->last - d->next + 1);
    d->state.jitterInChunk = false;
    // A disc (an image cut short) that ends inside the range: what is there
    // is delivered and the rip ends early, so that the caller sees it end
    // short of the sectors it asked for rather than a read error.
    const long readable = std::clamp<long>(d->discEnd - d->next, 0, sectors);
    static const int16_t silence[kSectorWords] = {};
    size_t values = 0;
    for (long i = 0; i < readable; ++i) {
        const long lsn = d->next + i;
        const int16_t *sector = Cdio().cdio_paranoia_read_limited(d->paranoia.get(), ParanoiaCallback, kMaxRetries);
        if (!sector)
            // Keep the position in step with the sectors asked for.
            d->seek(static_cast<int32_t>(lsn + 1));
        if (!sector || d->state.skipped.count(lsn)) {
            // Silence in its place keeps the track's length.
            sector = silence;
            d->state.unreadable.insert(static_cast<int32_t>(lsn));
        }
        values += d->converter->push(sector, kSectorWords / 2, out + values);
    }
    d->next += sectors;
    const bool lastChunk = d->next > d->last || readable < sectors;
    if (readable < sectors)
        d->next = d->last + 1;
    if (lastChunk) {
        d->finished = true;
        values += d->converter->finish(out + values);
    }
    *numBytes = static_cast<int32_t>(values * 2);
    if (lastChunk)
        return kCrLastChunk;
    return d->state.jitterInChunk ? kCrJitterError : kCrOk;
}

int32_t TCdParanoiaLibrary::CR_GetLastJitterErrorPosition(int32_t *first, int32_t *second)
{
    // The sector of the last fixed-up error and the byte offset inside it.
    if (first)
        *first = static_cast<int32_t>(d->state.lastJitterWord / kSectorWords);
    if (second)
        *second = static_cast<int32_t>(d->state.lastJitterWord % kSectorWords * 2);
    return kCrOk;
}

int32_t TCdParanoiaLibrary::CR_GetPercentCompleted()
{
    const long total = d->last - d->first + 1;
    if (total <= 0)
        return 0;
    const long done = std::min(d->next, d->last + 1) - d->first;
    return static_cast<int32_t>(done * 100 / total);
}

int32_t TCdParanoiaLibrary::CR_GetNumberOfJitterErrors()
{
    return static_cast<int32_t>(d->state.jitterCount);
}

int32_t TCdParanoiaLibrary::CR_CloseRipper()
{
    d->closeRip();
    return kCrOk;
}

int32_t TCdParanoiaLibrary::CR_GetNumberOfUnreadableSectors()
{
    return static_cast<int32_t>(d->state.unreadable.size());
}

int32_t TCdParanoiaLibrary::CR_GetUnreadableSector(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(d->state.unreadable.size()))
        return -1;
    return *std::next(d->state.unreadable.begin(), index);
}

int32_t TCdParanoiaLibrary::CR_GetNumCDROM() const
{
    return static_cast<int32_t>(d->drives.size());
}

QString TCdParanoiaLibrary::DriveName(int32_t index) const
{
    if (index < 0 || index >= static_cast<int32_t>(d->drives.size()))
        return {};
    return QString::fromLocal8Bit(d->drives[static_cast<size_t>(index)].source);
}

int32_t TCdParanoiaLibrary::AddImageDrive(const QString &path, QString *error)
{
    // Read in full now, so that a broken image is refused with its reason
    // when it is opened rather than when its tracks are read.
    QString reason;
    const auto image = TImageDrive::Open(path, &reason);
    if (!image) {
        if (error)
            *error = QStringLiteral("The disc image cannot be read: %1.").arg(reason);
        return -1;
    }
    // An image opened again is the drive it already is.
    const int32_t known = FindDrive(path);
    if (known >= 0 && IsImageDrive(known))
        return known;
    d->addDrive(QFile::encodeName(QFileInfo(path).absoluteFilePath()), true);
    return static_cast<int32_t>(d->drives.size()) - 1;
}

int32_t TCdParanoiaLibrary::FindDrive(const QString &path) const
{
    const QByteArray image = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    for (size_t i = 0; i < d->drives.size(); ++i) {
        const Impl::Drive &drv = d->drives[i];
        if (drv.source == QFile::encodeName(path) || (drv.image && drv.source == image))
            return static_cast<int32_t>(i);
    }
    return -1;
}

bool TCdParanoiaLibrary::IsImageDrive(int32_t index) const
{
    return index >= 0 && index < static_cast<int32_t>(d->drives.size()) && d->drives[static_cast<size_t>(index)].image;
}

void TCdParanoiaLibrary::SimulateUnreadableSectors(int32_t index, const QList<int32_t> &sectors)
{
    if (IsImageDrive(index))
        d->drives[static_cast<size_t>(index)].simulatedUnreadable = sectors;
}

void TCdParanoiaLibrary::SimulateUnstableSectors(int32_t index, const QList<int32_t> &sectors)
{
    if (IsImageDrive(index))
        d->drives[static_cast<size_t>(index)].simulatedUnstable = sectors;
}

TCdParanoiaLibrary &CDRipLibrary()
{
    static TCdParanoiaLibrary library;
    return library;
}
