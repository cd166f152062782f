/*
 * Chooses a disc image reader by the file extension, compared without regard to case, and runs it
 * on a fresh model. Cue and toc sheets are first read as text and then parsed, while nrg images
 * are read directly. The caller's model is replaced only when reading succeeds, so a failure
 * leaves it untouched.
 */
#include "cd/disc/discimagereader.h"

#include "cd/disc/cuesheet.h"
#include "cd/disc/nrgimage.h"
#include "cd/disc/sheetsyntax.h"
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
    const ImageKind kind = KindOf(path);
    if (kind == ImageKind::None) {
        *error = QStringLiteral("%1 is not a disc image (cue, toc or nrg)").arg(path);
        return false;
    }
    TDiscModel model;
    // The readers get this absolute path and not `path` as it was given.
    model.sheet = QFileInfo(path).absoluteFilePath();
    bool ok = false;
    if (kind == ImageKind::Nrg) {
        ok = ReadNrgImage(model.sheet, &model, error);
    } else {
        QString text;
        ok = ReadSheetText(model.sheet, &text, error)
             && (kind == ImageKind::Cue ? ParseCueSheet(model.sheet, text, options, &model, error)
                                        : ParseTocFile(model.sheet, text, options, &model, error));
    }
    if (ok)
        *disc = model;
    return ok;
}
