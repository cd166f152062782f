#pragma once

#include "cd/accuraterip.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

class DiscImage;

// Database files of a local AccurateRip stand-in, as tests write them.

// The record of one pressing of disc `id`: per track its confidence and
// checksum (0 and 0 for a track nobody submitted).
QByteArray AccurateRipRecord(const TAccurateRipDiscId &id, const QList<std::pair<int, quint32>> &tracks);

// Writes `bytes` where the service keeps the disc's file below `root`
// (StandInServer::serveFolder); false when it cannot be written.
bool PublishAccurateRip(const QString &root, const TAccurateRipDiscId &id, const QByteArray &bytes);

// The AccurateRip v1 and v2 checksums of track n (from 1) of `image`, whose
// tracks are all audio.
std::pair<quint32, quint32> ImageTrackSums(const DiscImage &image, int n);

// Publishes the disc of `image` below `root` with one record per track:
// `checksums` (0 for a track nobody submitted), with `confidence`.
bool PublishDiscImage(const QString &root, const DiscImage &image, const QList<quint32> &checksums, int confidence);
