#include "cd/disc/discimagereader.h"

#include "cd/disc/cuesheet.h"
#include "cd/disc/nrgimage.h"
#include "cd/disc/tocfile.h"

#include <QFileInfo>

namespace {

enum class ImageKind { None, Cue, Toc, Nrg };

ImageKind KindOf(const QString &path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("cue"))
        return ImageKind::Cue;
    if (ext == QLatin1String("toc"))
        return ImageKind::Toc;
    if (ext == QLatin1String("nrg"))
        return ImageKind::Nrg;
    return ImageKind::None;
}

} // namespace

bool IsDiscImagePath(const QString &path)
{
    return KindOf(path) != ImageKind::None;
}

bool ReadDiscImage(const QString &path, TDiscModel *disc, QString *error, const TDiscReadOptions &options)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    switch (KindOf(path)) {
    case ImageKind::Cue:
        return ReadCueSheet(absolute, options, disc, error);
    case ImageKind::Toc:
        return ReadTocFile(absolute, options, disc, error);
    case ImageKind::Nrg:
        return ReadNrgImage(absolute, disc, error);
    case ImageKind::None:
        break;
    }
    *error = QStringLiteral("%1 is not a disc image (cue, toc or nrg)").arg(path);
    return false;
}
