#pragma once

#include <QSize>

// Sets up the offscreen platform with one screen of `pixels`, scaled by 2
// (so that the program sees half of it), for a test program whose
// application object is not made yet: call it from a static initializer.
// The screen's description file is removed when the program ends.
void UseOffscreenScreenAtScaleTwo(QSize pixels);
