/*
 * Turns the ripper's command-line arguments into a TCdCommandLine, and turns the text after --rip
 * into a sorted track list without repeats. ParseCdCommandLine walks the arguments once. It splits
 * "--opt=value" into the option and an attached value, and takes each option's value from that
 * attachment or else from the next argument, which is then skipped. The first malformed option
 * sets `error` and ends the walk, so any later options stay unparsed. Arguments it does not know
 * are passed over.
 */
#include "cd/riparguments.h"

#include "cd/ripsettings.h"

#include <QRegularExpression>
#include <algorithm>
#include <optional>

bool ParseRipTrackList(const QString &text, TRipTrackSelection *selection, QString *error)
{
    TRipTrackSelection result;
    const QString trimmed = text.trimmed();
    // Every failure message quotes the untrimmed text. `selection` is left untouched, because only
    // the success paths assign it.
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("Invalid track list \"%1\": %2").arg(text, why);
        return false;
    };
    // The match ignores case and surrounding spaces, so " ALL " selects every track and leaves
    // `tracks` empty.
    if (trimmed.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
        result.all = true;
        *selection = result;
        return true;
    }
    if (trimmed.isEmpty())
        return fail(QStringLiteral("give \"all\" or track numbers such as 1,3-5."));
    // Each part is one or two digits, or two such numbers joined by "-", so numbers can only run
    // from 0 to 99. "3 - 5" does not match, since only the part's ends are trimmed. An empty part,
    // as in "1,,2" or a trailing comma, fails too.
    static const QRegularExpression item(QStringLiteral("^(\\d{1,2})(?:-(\\d{1,2}))?$"));
    for (const QString &part : trimmed.split(QLatin1Char(','))) {
        const auto m = item.match(part.trimmed());
        if (!m.hasMatch())
            return fail(QStringLiteral("\"%1\" is not a track number or range.").arg(part.trimmed()));
        const int from = m.captured(1).toInt();
        // A lone number is a range of one: "7" gives from = to = 7.
        const int to = m.captured(2).isEmpty() ? from : m.captured(2).toInt();
        // This refuses 0, and it refuses a reversed range such as "5-3" rather than swapping its
        // ends.
        if (from < 1 || to < from)
            return fail(QStringLiteral("\"%1\" is not a track number or range.").arg(part.trimmed()));
        for (int t = from; t <= to; ++t)
            result.tracks.append(t);
    }
    // Overlapping parts repeat tracks: "1-3,2" appends 1,2,3,2, and sorting followed by unique
    // leaves 1,2,3.
    std::sort(result.tracks.begin(), result.tracks.end());
    result.tracks.erase(std::unique(result.tracks.begin(), result.tracks.end()), result.tracks.end());
    *selection = result;
    return true;
}

TCdCommandLine ParseCdCommandLine(const QStringList &arguments)
{
    constexpr int kMaxReadOffset = TRipSettings::kMaxReadOffset;
    TCdCommandLine cl;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString a = arguments.at(i);
        // "--rip=all" is "--rip all".
        std::optional<QString> attached;
        // Only an option that starts with "--" and has its first "=" after at least one more
        // character is split, so "--=x" stays whole. The value is everything after the first "="
        // and may be empty.
        if (const qsizetype equals = a.indexOf(u'='); a.startsWith(QLatin1String("--")) && equals > 2) {
            attached = a.mid(equals + 1);
            a.truncate(equals);
        }
        // An attached value wins. Otherwise the next argument is taken whatever it is, even
        // another option, and `i` advances past it so the loop does not read it again.
        auto value = [&](QString *out) {
            if (attached) {
                *out = *attached;
                return true;
            }
            if (i + 1 >= arguments.size()) {
                cl.error = QStringLiteral("The option %1 needs a value.").arg(a);
                return false;
            }
            *out = arguments.at(++i);
            return true;
        };
        QString v;
        if (a == QLatin1String("--cd-image")) {
            if (!value(&cl.cdImage))
                break;
        } else if (a == QLatin1String("--rip")) {
            if (!value(&v))
                break;
            // `rip` is set before the list is checked, so a bad list leaves it true alongside the
            // error.
            cl.rip = true;
            if (!ParseRipTrackList(v, &cl.selection, &cl.error))
                break;
        } else if (a == QLatin1String("--rip-as")) {
            if (!value(&v))
                break;
            if (!ParseRipFormat(v, &cl.ripAs)) {
                cl.error = QStringLiteral("--rip-as takes wav, mp3 or flac, not \"%1\".").arg(v);
                break;
            }
            cl.ripAsGiven = true;
        } else if (a == QLatin1String("--test-and-copy") || a == QLatin1String("--paranoia")) {
            if (!value(&v))
                break;
            if (v != QLatin1String("on") && v != QLatin1String("off")) {
                cl.error = QStringLiteral("%1 takes on or off, not \"%2\".").arg(a, v);
                break;
            }
            (a == QLatin1String("--paranoia") ? cl.paranoia : cl.testAndCopy) = v == QLatin1String("on") ? 1 : 0;
        } else if (a == QLatin1String("--read-offset")) {
            if (!value(&v))
                break;
            bool ok = false;
            // The number is stored before the range check, so a refused value stays in readOffset
            // while readOffsetGiven remains false.
            cl.readOffset = v.toInt(&ok);
            if (!ok || cl.readOffset < -kMaxReadOffset || cl.readOffset > kMaxReadOffset) {
                cl.error = QStringLiteral("--read-offset takes a number of samples from %1 to %2, not \"%3\".")
                               .arg(-kMaxReadOffset)
                               .arg(kMaxReadOffset)
                               .arg(v);
                break;
            }
            cl.readOffsetGiven = true;
        } else if (a == QLatin1String("--overwrite")) {
            if (!value(&v))
                break;
            // Lower-casing lets "YES" pass. A refused value stays in `overwrite` next to the
            // error.
            cl.overwrite = v.toLower();
            if (cl.overwrite != QLatin1String("ask") && cl.overwrite != QLatin1String("yes")
                && cl.overwrite != QLatin1String("skip")) {
                cl.error = QStringLiteral("--overwrite takes ask, yes or skip.");
                break;
            }
        } else if (a == QLatin1String("--output-dir")) {
            if (!value(&cl.outputDir))
                break;
        } else if (a == QLatin1String("--name-pattern")) {
            if (!value(&cl.namePattern))
                break;
        } else if (a == QLatin1String("--lame-options") || a == QLatin1String("--jobs")) {
            // Options of the conversion: their values are not the ripper's.
            if (!value(&v))
                break;
        } else if (a == QLatin1String("--close-when-done") || a == QLatin1String("--batch")) {
            // These options take no value; an attached "=x" is split off above and then dropped.
            cl.closeWhenDone = true;
        }
    }
    // The result is returned even with `error` set, and it keeps every field set before the
    // failing option.
    return cl;
}
