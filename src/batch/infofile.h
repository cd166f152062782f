#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The info-message file: the encoder messages expected while encoding and
// decoding, and the accepted input file types.
struct InfoMessages {
    QStringList encodeMsgs;
    QList<qint32> encodeLengths;
    QStringList decodeMsgs;
    QList<qint32> decodeLengths;
    QStringList inputFileTypes; // "Description=*.wav;*.aif" lines, in file order
};

InfoMessages ReadInfoFile(const QString &fileName);

// Reads the program's info-message file into GlobalVars.
void LoadInfoFile(const QString &fileName);

// True when the first L characters of `line` equal message k exactly, L being
// message k's length, for some k.
bool IsExpectedMessage(const QString &line, const QStringList &messages, const QList<qint32> &lengths);
