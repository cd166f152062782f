#pragma once

#include "cd/metadata/tracktags.h"

#include <QString>

// Tags of audio files, through TagLib in the tag module (platform/metabackend.h).

// The writer rips tag their files with.
ITagWriter &TagFileWriter();

// Reads the tags of an MP3, WAV or AIFF file.
bool ReadTags(const QString &fileName, TTrackTags *tags, QString *error);

// Gives `to` the tags of `from`: a tagged WAV or AIFF encoded to MP3 carries
// its tags into the MP3 (ID3v2.4), an MP3 decoded to WAV carries its tags
// into the WAV (LIST INFO and an ID3v2 chunk). Both files are known by their
// content, so `to` may still be a temporary file: the batch converter calls
// this once the output is verified and before it is renamed into place. A
// source without tags leaves `to` alone. False, with the reason, when a file
// cannot be read or `to` cannot be written; `to` may then be damaged and is
// to be discarded like any output that failed.
bool CopyTags(const QString &from, const QString &to, QString *error);

// CopyTags for the batch converter: empty when done, else why `to` could not
// be given the tags. Without the tag module nothing is copied, `to` is left as
// it is, and `notice` says why.
QString CopyTagsUnlessUnsupported(const QString &from, const QString &to, QString *notice);
