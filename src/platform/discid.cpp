/*
 * Computes a MusicBrainz disc ID by turning the table of contents into first track, last track and
 * offsets with MusicBrainzToc, then handing them to libdiscid, which is bound on first use. A
 * KError from binding the library becomes a false return carrying its message.
 */
#include "platform/discid.h"

#include "platform/delayedlibs.h"
#include "settings/errors.h"

#include <memory>

namespace {
struct DiscIdDeleter {
    void operator()(DiscId *d) const { Discid().discid_free(d); }
};
} // namespace

bool ComputeDiscId(const TDiscToc &toc, QString *id, QString *tocString, QString *error)
{
    int first = 0;
    int last = 0;
    QList<int> offsets;
    if (!MusicBrainzToc(toc, &first, &last, &offsets)) {
        if (error)
            *error = QStringLiteral("The disc has no audio track.");
        return false;
    }
    try {
        std::unique_ptr<DiscId, DiscIdDeleter> disc(Discid().discid_new());
        // libdiscid takes room for 100 offsets: the lead-out and 99 tracks.
        int table[100] = {};
        // The copy stops at 100 entries, so extra offsets are dropped rather than written past the
        // array; unused slots stay zero.
        for (qsizetype i = 0; i < offsets.size() && i < 100; ++i)
            table[i] = offsets.at(i);
        // A null handle from discid_new and a refused put both end here; the message comes from
        // libdiscid only when a handle exists.
        if (!disc || !Discid().discid_put(disc.get(), first, last, table)) {
            if (error)
                *error = disc ? QString::fromUtf8(Discid().discid_get_error_msg(disc.get()))
                              : QStringLiteral("libdiscid cannot start.");
            return false;
        }
        *id = QString::fromLatin1(Discid().discid_get_id(disc.get()));
        if (tocString)
            *tocString = QString::fromLatin1(Discid().discid_get_toc_string(disc.get()));
        return true;
    } catch (const KError &e) {
        if (error)
            *error = e.message();
        return false;
    }
}
