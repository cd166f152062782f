#include "platform/cdparanoia.h"

#include "platform/cdiodriver.h"
#include "platform/delayedlibs.h"
#include "platform/pcmconvert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kSectorBytes = CDIO_CD_FRAMESIZE_RAW; // 2352
constexpr int kSectorWords = kSectorBytes / 2;
// Retries of one sector before paranoia gives it up as unreadable.
constexpr int kMaxRetries = 20;
constexpr int32_t kLibraryVersion = 200;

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

// libcdio reports problems through a log handler; keep the last one as the
// reason shown to the user instead of printing it on the terminal.
QString g_lastCdioMessage;
void LogHandler(cdio_log_level_t level, const char *message)
{
    if (level >= CDIO_LOG_WARN)
        g_lastCdioMessage = QString::fromLocal8Bit(message).trimmed();
}

struct RipState {
    long jitterCount = 0;
    long lastJitterWord = 0;
    bool jitterInChunk = false;
    bool errorInChunk = false;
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
    case PARANOIA_CB_READERR:
        g_rip->errorInChunk = true;
        break;
    default:
        break;
    }
}

} // namespace

driver_id_t ImageDriver(const QString &path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("cue"))
        return DRIVER_BINCUE;
    if (ext == QLatin1String("toc"))
        return DRIVER_CDRDAO;
    if (ext == QLatin1String("nrg"))
        return DRIVER_NRG;
    return DRIVER_UNKNOWN;
}

struct TCdParanoiaLibrary::Impl {
    struct Drive {
        QByteArray source;
        driver_id_t driver = DRIVER_DEVICE;
        bool image = false;
        TCDRomParams params{};
    };
    std::vector<Drive> drives;
    int32_t active = 0;
    bool initialised = false;

    CdioPtr cdio;
    std::vector<TTocEntry> toc;

    // The open rip, on a handle of its own so that re-reading the table of
    // contents (a disc notice) cannot pull the drive from under it.
    CdioPtr ripCdio;
    DrivePtr drive;
    ParanoiaPtr paranoia;
    std::unique_ptr<TPcmConverter> converter;
    RipState state;
    long first = 0;
    long last = 0;
    long discEnd = 0; // first sector past the disc as the rip found it
    long next = 0;
    bool finished = false;

    void addDrive(const QByteArray &source, driver_id_t driver, bool image)
    {
        Drive drv;
        drv.source = source;
        drv.driver = driver;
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

    CdIo_t *open(const Drive &drv)
    {
        g_lastCdioMessage.clear();
        if (drv.driver != DRIVER_CDRDAO)
            return Cdio().cdio_open(drv.source.constData(), drv.driver);
        // libcdio finds the data files of a toc sheet from the current
        // folder, while the sheet names them relative to itself.
        const QString previous = QDir::currentPath();
        QDir::setCurrent(QFileInfo(QFile::decodeName(drv.source)).absolutePath());
        CdIo_t *p = Cdio().cdio_open(drv.source.constData(), drv.driver);
        QDir::setCurrent(previous);
        return p;
    }

    void closeRip()
    {
        paranoia.reset();
        drive.reset();
        ripCdio.reset();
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
            d->addDrive(QByteArray(*dev), DRIVER_DEVICE, false);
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
        d->cdio.reset();
        d->toc.clear();
    }
    d->active = index;
    return kCrOk;
}

int32_t TCdParanoiaLibrary::CR_ReadToc()
{
    d->toc.clear();
    // A fresh handle every time: the disc may have changed since the last read.
    d->cdio.reset();
    if (d->active < 0 || d->active >= static_cast<int32_t>(d->drives.size()))
        return kCrFailure;
    d->cdio.reset(d->open(d->drives[static_cast<size_t>(d->active)]));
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
    if (!d->cdio && CR_ReadToc() == kCrFailure)
        return kCrFailure;
    if (firstSector < 0 || lastSector < firstSector || d->toc.empty()
        || lastSector >= d->toc.back().StartSector)
        return kCrFailure;
    const Impl::Drive &drv = d->drives[static_cast<size_t>(d->active)];
    d->ripCdio.reset(d->open(drv));
    if (!d->ripCdio)
        return kCrFailure;
    // The disc may have changed since its table of contents was read (an
    // image cut short, a disc swapped): sectors past its end now cannot be read.
    d->discEnd = Cdio().cdio_get_track_lsn(d->ripCdio.get(), CDIO_CDROM_LEADOUT_TRACK);
    d->drive.reset(Cdio().cdio_cddap_identify_cdio(d->ripCdio.get(), CDDA_MESSAGE_FORGETIT, nullptr));
    if (!d->drive || Cdio().cdio_cddap_open(d->drive.get()) != 0) {
        d->closeRip();
        return kCrFailure;
    }
    // Audio sectors come off a drive (and out of a BINARY image) little-endian;
    // paranoia's guess from the data can be fooled by silence.
    d->drive->bigendianp = 0;
    d->paranoia.reset(Cdio().cdio_paranoia_init(d->drive.get()));
    if (!d->paranoia) {
        d->closeRip();
        return kCrFailure;
    }
    // Full checking, except that a sector still unreadable after the retries
    // is given up, so a damaged disc ends with an error instead of hanging.
    const bool jitter = drv.params.JitterCorrection != 0;
    Cdio().cdio_paranoia_modeset(d->paranoia.get(),
                                 jitter ? (PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP) : PARANOIA_MODE_DISABLE);
    Cdio().cdio_paranoia_seek(d->paranoia.get(), firstSector, SEEK_SET);
    const int format = drv.params.OutputFormat;
    d->converter = std::make_unique<TPcmConverter>(FormatChannels(format), FormatFactor(format));
    d->state = RipState{};
    g_rip = &d->state;
    d->first = firstSector;
    d->last = lastSector;
    d->next = firstSector;
    d->finished = false;
    const int sectors = drv.params.NumReadSectors > 0 ? drv.params.NumReadSectors : kSectorsPerChunk;
    // Room for a chunk plus what the rate filter may still hold at the end.
    *bufferSize = sectors * kSectorBytes + static_cast<int32_t>(d->converter->tailValues() * 2);
    return kCrOk;
}

int32_t TCdParanoiaLibrary::CR_RipChunk(uint8_t *buffer, int32_t *numBytes)
{
    if (!numBytes)
        return kCrFailure;
    *numBytes = 0;
    if (!d->paranoia || !buffer)
        return kCrFailure;
    int16_t *out = reinterpret_cast<int16_t *>(buffer);
    if (d->next > d->last) {
        // The last chunk was unreadable: deliver what the filter holds.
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
    d->state.errorInChunk = false;
    size_t values = 0;
    for (long i = 0; i < sectors; ++i) {
        if (d->next + i >= d->discEnd) {
            d->state.errorInChunk = true;
            continue;
        }
        int16_t *sector = Cdio().cdio_paranoia_read_limited(d->paranoia.get(), ParanoiaCallback, kMaxRetries);
        if (!sector) {
            d->state.errorInChunk = true;
            // Keep the position in step with the sectors asked for.
            Cdio().cdio_paranoia_seek(d->paranoia.get(), d->next + i + 1, SEEK_SET);
            continue;
        }
        if (!d->state.errorInChunk)
            values += d->converter->push(sector, kSectorWords / 2, out + values);
    }
    d->next += sectors;
    const bool lastChunk = d->next > d->last;
    if (d->state.errorInChunk) {
        // Nothing of this chunk is delivered; the caller learns of the gap.
        return kCrReadError;
    }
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
    const QFileInfo info(path);
    if (!info.isFile()) {
        if (error)
            *error = QStringLiteral("The disc image %1 does not exist.").arg(path);
        return -1;
    }
    if (ImageDriver(path) == DRIVER_BINCUE) {
        // Name the missing data file rather than leave libcdio's terse reason.
        QFile cue(path);
        if (cue.open(QIODevice::ReadOnly)) {
            static const QRegularExpression fileLine(QStringLiteral("^\\s*FILE\\s+\"?([^\"]*?)\"?\\s+\\w+\\s*$"),
                                                     QRegularExpression::CaseInsensitiveOption);
            while (!cue.atEnd()) {
                const auto m = fileLine.match(QString::fromUtf8(cue.readLine()).trimmed());
                if (!m.hasMatch())
                    continue;
                const QString data = info.dir().filePath(m.captured(1));
                if (!QFileInfo::exists(data)) {
                    if (error)
                        *error = QStringLiteral("The disc image %1 cannot be read: its data file %2 does not exist.")
                                     .arg(path, data);
                    return -1;
                }
            }
        }
    }
    Impl::Drive probe;
    probe.source = QFile::encodeName(info.absoluteFilePath());
    probe.driver = ImageDriver(path);
    CdioPtr p(d->open(probe));
    if (!p || Cdio().cdio_get_num_tracks(p.get()) == CDIO_INVALID_TRACK) {
        if (error) {
            *error = QStringLiteral("The disc image %1 cannot be read").arg(path);
            if (!g_lastCdioMessage.isEmpty())
                *error += QStringLiteral(": ") + g_lastCdioMessage;
            *error += QLatin1Char('.');
        }
        return -1;
    }
    d->addDrive(probe.source, probe.driver, true);
    return static_cast<int32_t>(d->drives.size()) - 1;
}

TCdParanoiaLibrary &CDRipLibrary()
{
    static TCdParanoiaLibrary library;
    return library;
}
