// Found before Qt's own header by core and platform code only (see
// KestrixLayers.cmake): every Qt Gui header starts by including this one, so
// a Gui header reached from there, directly or through another header, stops
// the build here.
#error "A Qt Gui header in core or platform code: drawing and windows belong in a ui/ folder or src/app."
