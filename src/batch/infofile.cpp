/*
 * Reads the info-message file's encode and decode message lists and its input file types, and
 * matches output lines against such a list. ReadInfoFile fills an InfoMessages from the IniFile;
 * LoadInfoFile moves each part into GlobalVars, the lists the output parser passes to
 * IsExpectedMessage.
 */
#include "batch/infofile.h"

#include "settings/inifile.h"
#include "settings/mp3settings.h"
#include "settings/utilfuncs.h"

namespace {

void readMessages(const IniFile &ini, const QString &section, QStringList &messages, QList<qint32> &lengths)
{
    const QString none = QStringLiteral("<none>");
    messages.clear();
    for (int n = 1;; ++n) {
        const QString value = DecodeHexEscapes(ini.readString(section, QString::number(n), none));
        if (value == none)
            break;
        messages << value;
    }
    lengths.clear();
    for (const QString &m : messages)
        lengths << qint32(m.size());
}

} // namespace

InfoMessages ReadInfoFile(const QString &fileName)
{
    const IniFile ini(fileName);
    InfoMessages info;
    readMessages(ini, QStringLiteral("EncodeInfoMsgs"), info.encodeMsgs, info.encodeLengths);
    readMessages(ini, QStringLiteral("DecodeInfoMsgs"), info.decodeMsgs, info.decodeLengths);
    info.inputFileTypes = ini.readSectionValues(QStringLiteral("InputFileTypes"));
    return info;
}

void LoadInfoFile(const QString &fileName)
{
    InfoMessages info = ReadInfoFile(fileName);
    GlobalVars.EncodeInfoMsgs = std::move(info.encodeMsgs);
    GlobalVars.EncodeInfoLengths = std::move(info.encodeLengths);
    GlobalVars.DecodeInfoMsgs = std::move(info.decodeMsgs);
    GlobalVars.DecodeInfoLengths = std::move(info.decodeLengths);
    GlobalVars.InputFileTypes = std::move(info.inputFileTypes);
}

bool IsExpectedMessage(const QString &line, const QStringList &messages, const QList<qint32> &lengths)
{
    for (qsizetype k = 0; k < messages.size(); ++k) {
        const qsizetype len = k < lengths.size() ? lengths[k] : messages[k].size();
        // A message of length 0 matches every line, since both empty views compare equal.
        if (QStringView(line).left(len) == QStringView(messages[k]).left(len) && line.size() >= len)
            return true;
    }
    return false;
}
