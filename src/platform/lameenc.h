#pragma once

#include "cd/lameenclib.h"

// The stream encoder library over libmp3lame. The free functions are the
// library's calls; LameEncLibrary() hands them to the core's component.

uint32_t beVersion(TBeVersion *version);
uint32_t beInitStream(const TBeConfig *config, uint32_t *samples, uint32_t *bufferSize,
                      TBeStream *stream);
uint32_t beEncodeChunk(TBeStream stream, uint32_t samples, const int16_t *input, uint8_t *output,
                       uint32_t *outputLength);
uint32_t beDeinitStream(TBeStream stream, uint8_t *output, uint32_t *outputLength);
uint32_t beCloseStream(TBeStream stream);
uint32_t beInfoTag(TBeStream stream, uint8_t *output, uint32_t *outputLength);

ILameEncLibrary &LameEncLibrary();
