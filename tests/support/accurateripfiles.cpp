/*
 * Builds AccurateRip database files for tests and puts them below a root folder. AccurateRipRecord
 * lays out the binary record and PublishAccurateRip writes it to the disc's path. PublishDiscImage
 * ties both to a DiscImage by deriving the disc id from its track starts. ImageTrackSums computes
 * the v1 and v2 checksums of one track of an image.
 */
#include "support/accurateripfiles.h"

#include "cd/ripchecksums.h"
#include "support/discimage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

QByteArray AccurateRipRecord(const TAccurateRipDiscId &id, const QList<std::pair<int, quint32>> &tracks)
{
    // A 13-byte header holds the one-byte track count, then the two ids and the freedb id as
    // 32-bit little-endian values. Each track adds 9 bytes, so 2 tracks give 31 bytes.
    QByteArray b(13 + tracks.size() * 9, '\0');
    b[0] = static_cast<char>(tracks.size());
    qToLittleEndian<quint32>(id.id1, b.data() + 1);
    qToLittleEndian<quint32>(id.id2, b.data() + 5);
    qToLittleEndian<quint32>(id.freedb, b.data() + 9);
    for (int t = 0; t < tracks.size(); ++t) {
        char *entry = b.data() + 13 + t * 9;
        entry[0] = static_cast<char>(tracks.at(t).first);
        qToLittleEndian<quint32>(tracks.at(t).second, entry + 1);
        // The checksum of the track's 450th sector, which the program does not use.
        qToLittleEndian<quint32>(0x12345678u, entry + 5);
    }
    return b;
}

bool PublishAccurateRip(const QString &root, const TAccurateRipDiscId &id, const QByteArray &bytes)
{
    const QString path = root + id.Path();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

std::pair<quint32, quint32> ImageTrackSums(const DiscImage &image, int n)
{
    const QByteArray pcm = image.trackBytes(n);
    TTrackChecksums sums;
    // Four bytes make one 16-bit stereo frame, so this is the track's frame count.
    sums.Start(pcm.size() / 4, n == 1, n == image.trackCount());
    sums.Add(reinterpret_cast<const uint8_t *>(pcm.constData()), static_cast<size_t>(pcm.size()));
    return {sums.AccurateRipV1(), sums.AccurateRipV2()};
}

bool PublishDiscImage(const QString &root, const DiscImage &image, const QList<quint32> &checksums, int confidence)
{
    TDiscToc toc;
    for (int i = 0; i < image.trackCount(); ++i) {
        toc.starts.append(image.trackStarts.at(i));
        toc.audio.append(true);
    }
    toc.leadout = image.trackStarts.last();
    TAccurateRipDiscId id;
    if (!AccurateRipDiscId(toc, &id))
        return false;
    QList<std::pair<int, quint32>> tracks;
    for (quint32 sum : checksums)
        tracks.append({sum ? confidence : 0, sum});
    return PublishAccurateRip(root, id, AccurateRipRecord(id, tracks));
}
