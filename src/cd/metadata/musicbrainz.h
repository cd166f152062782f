#pragma once

#include "cd/metadata/discinfo.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The MusicBrainz web service's disc ID look-up, as plain functions over
// text: the address asked and the releases its JSON answer names.

inline constexpr const char *kMusicBrainzServer = "https://musicbrainz.org";

// `server` + "/ws/2/discid/<id>?toc=...&inc=...&fmt=json". The table of
// contents lets the service name releases whose disc ID it does not know
// yet but whose track lengths match; cd stubs (unchecked user entries) are
// left out.
QString MusicBrainzLookupUrl(const QString &server, const QString &discId, const QString &toc);

// The releases of a disc ID answer (or of a table-of-contents answer, which
// has no disc ID), one entry per medium that fits the disc: the medium that
// lists `discId`, else one with `trackCount` tracks. Each gets album,
// artists, year, genre (the release's best-voted one), its tracks and their
// identifiers. False, with the reason in `error`, when `json` is not such an
// answer.
bool ParseMusicBrainzReleases(const QByteArray &json, const QString &discId, int trackCount,
                              QList<TDiscInfo> *releases, QString *error);
