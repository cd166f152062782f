// Found before Qt's own header by core and platform code only (see
// KestrixLayers.cmake): every Qt Widgets header starts by including this one,
// so a widget header reached from there, directly or through another header,
// stops the build here.
#error "A Qt Widgets header in core or platform code: window code belongs in a ui/ folder or src/app."
