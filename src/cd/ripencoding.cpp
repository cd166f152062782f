/*
 * Maps the converter's MP3 settings onto the streaming LAME coder that rips use, describes what
 * the coder then holds, and names the settings it ignores. ApplyMp3Settings takes the stereo
 * choice only when the coder is not already mono, so the rip's output format has to be applied to
 * the coder first. DescribeRipEncoding reads back from the coder rather than from the settings.
 * Filter frequencies given in kHz become whole Hz, and resampling codes are looked up in
 * ResampleTable.
 */
#include "cd/ripencoding.h"

#include "cd/lamecoder.h"

#include <cmath>

namespace {

// Hz of a resampling code, 0 for the encoder's choice.
quint32 ResampleHz(quint8 code)
{
    // Taking the code modulo 128 gives a code and the same code plus 128 the same rate.
    const int reduced = code % 128;
    for (const ResampleEntry &e : ResampleTable()) {
        // Only an entry with a non-empty option string yields a rate; a code without one gives 0.
        if (e.code == reduced && *e.option) {
            // " --resample 22.05": kHz, as the command line takes it.
            const QString khz = QString::fromLatin1(e.option).section(u' ', -1);
            // Rounding to the nearest Hz, rather than truncating, keeps a product that lands just
            // below a whole number, such as one near 22050, from losing 1 Hz.
            return static_cast<quint32>(std::lround(khz.toDouble() * 1000));
        }
    }
    return 0;
}

// Hz(17.0) gives 17000. Khz uses at most 4 significant digits, so 22050 shows as "22.05 kHz" and
// 44100 as "44.1 kHz".
qint32 Hz(double khz) { return static_cast<qint32>(std::lround(khz * 1000)); }

QString Khz(qint32 hz) { return QStringLiteral("%1 kHz").arg(QString::number(hz / 1000.0, 'g', 4)); }

} // namespace

TOutputFormat RipOutputFormat(const TMP3Settings &settings)
{
    // Mode 3 asks for a mono MP3; every other mode reads the disc in stereo.
    return settings.Mode == 3 ? MONO44100 : STEREO44100;
}

void ApplyMp3Settings(TLameCoder &coder, const TMP3Settings &s)
{
    // A coder already made mono by the rip's output format keeps that mode, and only forced
    // mid/side is cleared.
    if (coder.Mode() != TLameMode::MONO) {
        // 0 stereo, 1 joint, 2 forced joint, 4 the encoder's default (joint).
        coder.SetMode(s.Mode == 0 ? TLameMode::STEREO : TLameMode::JSTEREO);
        coder.SetForceMS(s.Mode == 2);
    } else {
        coder.SetForceMS(false);
    }
    coder.SetBitrate(static_cast<quint32>(s.Bitrate));
    coder.SetMaxBitrate(static_cast<quint32>(s.MaxBitrate));
    coder.SetEnableVBR(s.VbrEnabled ? 1 : 0);
    coder.SetVBRQuality(s.VbrQuality);
    // The ABR target is passed only when both VBR and ABR are on. It is 0 otherwise, which
    // DescribeRipEncoding reads as plain VBR.
    coder.SetAbrBitrate(s.VbrEnabled && s.UseABR ? static_cast<quint32>(s.ABRTargetBitrate) : 0);
    coder.SetVbrHardMin(s.VbrEnabled && s.StrictMin);
    coder.SetQuality(NORMAL_QUALITY);
    // -q wins over -f and -h, as on the command line.
    coder.SetLameQuality(s.qLevel >= 0 ? s.qLevel : s.Optimization == 1 ? 7 : s.Optimization == 2 ? 2 : -1);
    coder.SetResampleRate(ResampleHz(s.Resampling));
    // Disabling filtering passes -1 to both filters, which DescribeRipEncoding reports as "no
    // filters". Otherwise a disabled filter gets 0, and a width is given only when both the filter
    // and its width are enabled.
    if (s.DisableFiltering) {
        coder.SetLowpass(-1, 0);
        coder.SetHighpass(-1, 0);
    } else {
        coder.SetLowpass(s.LowpassEnabled ? Hz(s.LowpassFreq) : 0,
                         s.LowpassEnabled && s.LowWidthEnabled ? Hz(s.LowpassWidth) : 0);
        coder.SetHighpass(s.HighpassEnabled ? Hz(s.HighpassFreq) : 0,
                          s.HighpassEnabled && s.HighWidthEnabled ? Hz(s.HighpassWidth) : 0);
    }
    // These flag setters take -1 for on and 0 for off.
    coder.SetCRC(s.Crc ? -1 : 0);
    // "Copy" marks the MP3 as not an original, as -o does.
    coder.SetOriginal(s.Flags & Copy ? 0 : -1);
    coder.SetCopyright(s.Flags & Copyright ? -1 : 0);
    coder.SetPrivate(0);
    coder.SetNoRes(s.NoRes);
    coder.SetStrictIso(s.ISO);
}

QString DescribeRipEncoding(const TLameCoder &c)
{
    QStringList parts;
    // ABR is tested first, because an ABR coder also has VBR enabled.
    if (c.EnableVBR() && c.AbrBitrate() > 0)
        parts << QStringLiteral("ABR %1 kbps (%2-%3)").arg(c.AbrBitrate()).arg(c.Bitrate()).arg(c.MaxBitrate());
    else if (c.EnableVBR())
        parts << QStringLiteral("VBR quality %1 (%2-%3 kbps)").arg(c.VBRQuality()).arg(c.Bitrate()).arg(c.MaxBitrate());
    else
        parts << QStringLiteral("%1 kbps").arg(c.Bitrate());
    switch (c.Mode()) {
    case TLameMode::STEREO: parts << QStringLiteral("stereo"); break;
    case TLameMode::JSTEREO:
        parts << (c.ForceMS() ? QStringLiteral("forced joint stereo") : QStringLiteral("joint stereo"));
        break;
    case TLameMode::DUALCHANNEL: parts << QStringLiteral("dual channel"); break;
    case TLameMode::MONO: parts << QStringLiteral("mono"); break;
    }
    if (c.ResampleRate() > 0)
        parts << QStringLiteral("resampled to %1").arg(Khz(static_cast<qint32>(c.ResampleRate())));
    if (c.LameQuality() >= 0)
        parts << QStringLiteral("quality %1").arg(c.LameQuality());
    // "No filters" needs both values below 0. A filter of 0 adds nothing, and only a positive one
    // is listed, in kHz.
    if (c.LowpassHz() < 0 && c.HighpassHz() < 0)
        parts << QStringLiteral("no filters");
    if (c.LowpassHz() > 0)
        parts << QStringLiteral("lowpass %1").arg(Khz(c.LowpassHz()));
    if (c.HighpassHz() > 0)
        parts << QStringLiteral("highpass %1").arg(Khz(c.HighpassHz()));
    if (c.CRC())
        parts << QStringLiteral("CRC");
    return parts.join(QStringLiteral(", "));
}

QStringList UnusedRipOptions(const TMP3Settings &s)
{
    QStringList unused;
    // Only-custom-options counts even when the custom text is blank.
    if (!s.CustomOptions.trimmed().isEmpty() || s.OnlyCustomOptions)
        unused << QStringLiteral("custom options");
    if (s.ATHControl != 0)
        unused << QStringLiteral("ATH control");
    if (s.DifferentBlockTypes)
        unused << QStringLiteral("different block types");
    if (s.NoShort)
        unused << QStringLiteral("no short blocks");
    // A disabled VBR tag is reported only when VBR is on.
    if (s.VbrEnabled && s.DisableTag)
        unused << QStringLiteral("no VBR tag");
    return unused;
}
