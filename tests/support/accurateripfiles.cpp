#include "support/accurateripfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

QByteArray AccurateRipRecord(const TAccurateRipDiscId &id, const QList<std::pair<int, quint32>> &tracks)
{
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
