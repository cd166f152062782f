/*
 * Carries out a dry run. It loads the defaults, the program settings when they exist, and the info
 * file. It then collects the named files and turns the start options into an output placement and
 * an overwrite policy. Finally it writes the refused files and the planned lines to standard
 * output.
 */
#include "app/dryrun.h"

#include "app/headlessquestions.h"
#include "app/startoptions.h"
#include "batch/batchchecks.h"
#include "batch/infofile.h"
#include "batch/namedfiles.h"
#include "settings/apppaths.h"
#include "settings/datafiles.h"
#include "settings/errors.h"
#include "settings/mp3settings.h"
#include "settings/settingsfiles.h"

#include <QFileInfo>

#include <cstdio>

int DryRun(const StartOptions &options)
{
    SetDefaultSettings(AppPaths::appDir());
    // A missing info file, a data-file problem or a settings error each print one line and return
    // 1 before any file is collected.
    if (!QFileInfo(AppPaths::infoFile()).isFile()) {
        PrintMessageLine(QStringLiteral("Cannot find \"%1\". Please re-install Kestrix and try again.")
                             .arg(AppPaths::infoFile()));
        return 1;
    }
    if (const QString problem = StartDataFileProblem(); !problem.isEmpty()) {
        PrintMessageLine(problem);
        return 1;
    }
    try {
        // Read only: a program folder without settings keeps the defaults.
        if (QFileInfo(AppPaths::programIniFile()).isFile())
            LoadSystemSettings();
        LoadInfoFile(AppPaths::infoFile());
    } catch (const KError &error) {
        PrintMessageLine(error.message());
        return 1;
    }
    RunOverrides overrides;
    overrides.outputDir = options.outputDir;
    overrides.keepTree = options.keepTree;
    const NamedFiles named = CollectNamedFiles(options.paths, GlobalVars.InputFileTypes);
    // Only the exact value "yes" overwrites; any other value, unset included, skips outputs that
    // exist.
    const OverwritePolicy policy =
        options.overwrite == QLatin1String("yes") ? OverwritePolicy::Yes : OverwritePolicy::Skip;
    // Refused names come first, as "path: skip: reason"; everything goes out in the local 8-bit
    // encoding through one write.
    QByteArray out;
    for (const SkippedFile &f : named.refused)
        out += QStringLiteral("%1: skip: %2\n").arg(f.path, f.reason).toLocal8Bit();
    const QList<BatchFile> &files = named.files;
    const QStringList lines = DryRunLines(files, options.decode, PlacementFromSettings(overrides), policy);
    for (const QString &line : lines)
        out += line.toLocal8Bit() + '\n';
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
    return 0;
}
