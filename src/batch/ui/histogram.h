#pragma once

#include "batch/histogramgeometry.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QStringList>

class QPainter;

// Colours of one histogram paint.
struct HistogramColors {
    QColor lr;     // left/right part of a bar
    QColor ms;     // mid/side part of a bar
    QColor face;   // background and label background (the palette's button face)
    QColor text;   // label text (the palette's button text)
};

// The bitrate histogram of `lines` (histogram rows as the encoder prints
// them) as a picture of `size`, drawn off screen in one go. `lrColor` and
// `msColor` are colour values 0x00BBGGRR. Returns a null image when `lines`
// is empty or the size is empty: the caller then keeps the picture it shows.
QImage PaintHistogramImage(const QSize &size, const QStringList &lines, qint32 lrColor, qint32 msColor,
                           const QFont &font);

// A small sans-serif font for the labels, so that three-digit bitrates fit
// under bars of the default panel width.
QFont HistogramLabelFont();
// The same, made smaller when bars are narrower than a three-digit label, so
// that neighbouring labels do not run into each other.
QFont HistogramLabelFont(double barWidth);

// Draws one bar with its frame and its label under the axis.
void DrawHistogramBar(QPainter &painter, double barWidth, int width, int axis, int index, const QString &label,
                      int lr, int ms, bool last, const HistogramColors &colors);
