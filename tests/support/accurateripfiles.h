#pragma once

#include "cd/accuraterip.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

// Database files of a local AccurateRip stand-in, as tests write them.

// The record of one pressing of disc `id`: per track its confidence and
// checksum (0 and 0 for a track nobody submitted).
QByteArray AccurateRipRecord(const TAccurateRipDiscId &id, const QList<std::pair<int, quint32>> &tracks);

// Writes `bytes` where the service keeps the disc's file below `root`
// (StandInServer::serveFolder); false when it cannot be written.
bool PublishAccurateRip(const QString &root, const TAccurateRipDiscId &id, const QByteArray &bytes);
