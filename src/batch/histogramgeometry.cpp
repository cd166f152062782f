#include "batch/histogramgeometry.h"

#include <cmath>

int RoundHalfEven(double value)
{
    // The default floating-point rounding mode rounds halves to even.
    return int(std::nearbyint(value));
}

bool IsHistogramRow(const QString &line)
{
    return line.size() >= 5 && line.at(4) == QLatin1Char('[');
}

HistogramRow ParseHistogramRow(const QString &line)
{
    HistogramRow row;
    row.label = line.left(3).trimmed();
    row.lr = int(line.count(QLatin1Char('%')));
    row.ms = int(line.count(QLatin1Char('*')));
    return row;
}

int HistogramAxisY(int height, int labelHeight)
{
    return height - HistogramMargin - labelHeight - HistogramMargin;
}

HistogramBar ComputeHistogramBar(int index, double barWidth, int width, int axis, int lr, int ms, bool last,
                                 int labelWidth)
{
    HistogramBar bar;
    bar.axis = axis;
    bar.x1 = RoundHalfEven(index * barWidth);
    bar.top = axis - RoundHalfEven(double(lr + ms) / HistogramFullScale * axis);
    bar.x2 = last ? width : RoundHalfEven((index + 1) * barWidth) + 1;
    bar.split = bar.top;
    // Each kind of mark gets its own share of the bar, also when it is the
    // only kind: a joint-stereo encode often codes every frame mid/side, and
    // its chart must say so.
    bar.hasMs = ms > 0;
    if (bar.hasMs)
        bar.split = axis - RoundHalfEven(double(lr) / HistogramFullScale * axis);
    bar.labelLeft = bar.x1 + RoundHalfEven(barWidth / 2) - labelWidth / 2;
    bar.labelTop = axis + HistogramMargin;
    return bar;
}
