#pragma once

#include "cd/cdrip.h"
#include "settings/mp3settings.h"

#include <QString>

class TLameCoder;

// MP3 rips are encoded with the LAME options the converter uses (bitrate,
// mode, VBR or ABR, quality, filters, resampling, CRC and the frame flags),
// mapped onto the stream encoder. What the stream encoder cannot do (custom
// options, ATH and block-type switches) is left out and named by
// UnusedRipOptions.

// The format the disc is read in for an MP3 rip: mono when the options ask
// for a mono MP3, so that both channels are mixed rather than one dropped.
TOutputFormat RipOutputFormat(const TMP3Settings &settings);

// Sets `coder` from `settings`. Mode and sample rate come from the rip's
// output format first (TCDRIP::ApplyOutputFormat); a stereo rip then takes
// the options' stereo mode.
void ApplyMp3Settings(TLameCoder &coder, const TMP3Settings &settings);

// What the coder will encode with, for the ripper page:
// "VBR quality 2 (128-320 kbps), joint stereo, quality 2, lowpass 17 kHz".
QString DescribeRipEncoding(const TLameCoder &coder);

// The options set in `settings` that rips do not use, by name; empty when
// all are used.
QStringList UnusedRipOptions(const TMP3Settings &settings);
