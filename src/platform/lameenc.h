#pragma once

#include "cd/lameenclib.h"

// The stream encoder library over libmp3lame. The free functions are the
// library's calls; LameEncLibrary() hands them to the core's component.

uint32_t beVersion(TBeVersion *version);
uint32_t beInitStream(const TBeConfig *config, uint32_t *samples, uint32_t *bufferSize,
                      HBE_STREAM *stream);
uint32_t beEncodeChunk(HBE_STREAM stream, uint32_t samples, const int16_t *input, uint8_t *output,
                       uint32_t *outputLength);
uint32_t beDeinitStream(HBE_STREAM stream, uint8_t *output, uint32_t *outputLength);
uint32_t beCloseStream(HBE_STREAM stream);

ILameEncLibrary &LameEncLibrary();
