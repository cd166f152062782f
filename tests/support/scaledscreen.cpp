/*
 * Writes a one-screen description for the offscreen platform to a temporary file named after the
 * process id, then points Qt at it with a scale factor of 2; a static object removes the file when
 * the program ends.
 */
#include "support/scaledscreen.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

struct ScreenFile {
    QString path;
    ~ScreenFile()
    {
        if (!path.isEmpty())
            QFile::remove(path);
    }
};

} // namespace

void UseOffscreenScreenAtScaleTwo(QSize pixels)
{
    // Static, so its destructor runs at exit; a second call writes the same path, since the name
    // depends only on the process id.
    static ScreenFile file;
    file.path = QDir::temp().filePath(QStringLiteral("kestrix-screen-%1.json").arg(QCoreApplication::applicationPid()));
    QFile json(file.path);
    if (json.open(QIODevice::WriteOnly))
        json.write(QStringLiteral(R"({"screens": [{"name": "big", "x": 0, "y": 0, "width": %1, "height": %2,
                       "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                       .arg(pixels.width())
                       .arg(pixels.height())
                       .toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(file.path));
    qputenv("QT_SCALE_FACTOR", "2");
}
