/*
 * Computes WCAG luminance and contrast from linearised channels, and mixes colours by their
 * channel values. ColorWithContrast tries evenly spaced mixes from one colour towards another
 * until one meets the ratio against every background.
 */
#include "app/colorcontrast.h"

#include <algorithm>
#include <cmath>

namespace {

// Maps a 0 to 1 sRGB channel value to linear light: straight below 0.04045, a 2.4 power curve
// above it, so 0.5 gives about 0.214.
double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

} // namespace

double RelativeLuminance(const QColor &color)
{
    const QColor c = color.toRgb();
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double ContrastRatio(const QColor &a, const QColor &b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor MixColors(const QColor &a, const QColor &b, double t)
{
    const QColor x = a.toRgb();
    const QColor y = b.toRgb();
    auto channel = [t](float p, float q) { return float(p * (1 - t) + q * t); };
    return QColor::fromRgbF(channel(x.redF(), y.redF()), channel(x.greenF(), y.greenF()),
                            channel(x.blueF(), y.blueF()));
}

QColor ColorWithContrast(const QColor &from, const QColor &towards, std::initializer_list<QColor> backgrounds,
                         double ratio)
{
    // Twenty-one candidates 5% apart, starting with an opaque `from` itself; with no backgrounds,
    // that first candidate passes at once.
    for (int step = 0; step <= 20; ++step) {
        const QColor candidate = MixColors(from, towards, step / 20.0);
        if (std::all_of(backgrounds.begin(), backgrounds.end(),
                        [&](const QColor &background) { return ContrastRatio(candidate, background) >= ratio; }))
            return candidate;
    }
    return towards;
}
