#pragma once

#include <QColor>

#include <initializer_list>

// Colour arithmetic for drawing skins readably. Contrast follows WCAG 2:
// (L1 + 0.05) / (L2 + 0.05) of the relative luminances, from 1 (the same
// colour) to 21 (black on white). Controls and their marks need 3:1 against
// what they sit on to be found at all.

constexpr double MinimumControlContrast = 3.0;

double RelativeLuminance(const QColor &color);
double ContrastRatio(const QColor &a, const QColor &b);

// `a` moved a share `t` (0 to 1) of the way towards `b`; opaque.
QColor MixColors(const QColor &a, const QColor &b, double t);

// The first colour on the way from `from` to `towards` that stands at least
// `ratio` against every colour of `backgrounds`; `towards` when none does.
QColor ColorWithContrast(const QColor &from, const QColor &towards, std::initializer_list<QColor> backgrounds,
                         double ratio = MinimumControlContrast + 0.2);
