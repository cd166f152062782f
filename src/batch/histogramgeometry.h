#pragma once

#include <QString>

// Geometry of the bitrate histogram chart. The encoder prints one row per
// bitrate while it encodes with VBR or ABR, for example
//
//   "128 [  25] %%%%%%%%%%*****"
//
// where the first three characters are the bitrate, the fifth is "[", every
// "%" is a share of frames coded left/right and every "*" a share coded
// mid/side. A bar of 67 marks reaches from the axis to the top of the chart.

constexpr int HistogramFullScale = 67;
// Gap between the axis and the labels, and between the labels and the bottom.
constexpr int HistogramMargin = 4;

// Rounds to the nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
int RoundHalfEven(double value);

// Whether an encoder output line is a histogram row (its fifth character is "[").
bool IsHistogramRow(const QString &line);

struct HistogramRow {
    QString label; // the first three characters, blanks removed
    int lr = 0;    // "%" characters anywhere in the line
    int ms = 0;    // "*" characters anywhere in the line
};
HistogramRow ParseHistogramRow(const QString &line);

// The axis y for a chart `height` pixels high whose labels are `labelHeight` high.
int HistogramAxisY(int height, int labelHeight);

// One bar. Rectangles include their left and top edges and exclude the right
// and bottom ones: the MS part is (x1, top)-(x2, split), the LR part
// (x1, split)-(x2, axis). A bar without MS marks has split == top; one
// without LR marks has split == axis.
struct HistogramBar {
    int x1 = 0;
    int x2 = 0;
    int top = 0;
    int split = 0;
    int axis = 0;
    int labelLeft = 0;
    int labelTop = 0;
    bool hasMs = false;
};

// `barWidth` is the chart width divided by the number of rows. Neighbouring
// bars share one pixel column; the last bar runs to the right edge `width`
// whatever rounding left over. `labelWidth` is the width of the trimmed label.
HistogramBar ComputeHistogramBar(int index, double barWidth, int width, int axis, int lr, int ms, bool last,
                                 int labelWidth);
