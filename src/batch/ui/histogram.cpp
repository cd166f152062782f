/*
 * Draws the bitrate histogram into an off-screen image. PaintHistogramImage fills the picture with
 * the palette's button face and draws a black axis line. It then parses each line into a row and
 * hands it to DrawHistogramBar. DrawHistogramBar gets the bar's rectangles and label place from
 * ComputeHistogramBar, fills the mid/side part above the left/right part, frames the bar and draws
 * its label. HistogramLabelFont gives a 9-pixel sans-serif font, and its overload shrinks it to
 * fit narrow bars.
 */
#include "batch/ui/histogram.h"

#include "app/formutils.h"
#include "settings/mp3settings.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

void DrawHistogramBar(QPainter &painter, double barWidth, int width, int axis, int index, const QString &label,
                      int lr, int ms, bool last, const HistogramColors &colors)
{
    const QFontMetrics metrics(painter.font());
    const int labelWidth = metrics.horizontalAdvance(label);
    // The label's measured width goes into the geometry, which returns where the label is drawn
    // (labelLeft, labelTop).
    const HistogramBar bar = ComputeHistogramBar(index, barWidth, width, axis, lr, ms, last, labelWidth);
    const int w = bar.x2 - bar.x1;

    // The mid/side part runs from top down to split and the left/right part from split down to the
    // axis; without a mid/side part only the lower fill is drawn.
    if (bar.hasMs)
        painter.fillRect(QRect(bar.x1, bar.top, w, bar.split - bar.top), colors.ms);
    painter.fillRect(QRect(bar.x1, bar.split, w, bar.axis - bar.split), colors.lr);

    // The frame lies inside the bar's rectangle, so the right column is the
    // one the next bar's left edge paints over again.
    if (bar.axis > bar.top && w > 0) {
        const QRect r(bar.x1, bar.top, w, bar.axis - bar.top);
        // right() and bottom() are the last column and row inside r, so a bar 40 pixels high
        // starting at y 10 gets its lower frame line at y 49.
        painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), Qt::black);
        painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Qt::black);
        painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), Qt::black);
        painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), Qt::black);
    }

    if (!label.isEmpty()) {
        const QRect textRect(bar.labelLeft, bar.labelTop, labelWidth, metrics.height());
        // The face colour is filled under the text first, so the label covers whatever was drawn
        // beneath it.
        painter.fillRect(textRect, colors.face);
        painter.setPen(colors.text);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, label);
    }
}

QImage PaintHistogramImage(const QSize &size, const QStringList &lines, qint32 lrColor, qint32 msColor,
                           const QFont &font)
{
    // A null image tells the caller to keep the picture it already shows.
    if (lines.isEmpty() || size.isEmpty())
        return {};

    const QPalette palette = QGuiApplication::palette();
    const HistogramColors colors{ColorFromRef(lrColor), ColorFromRef(msColor), palette.color(QPalette::Button),
                                 palette.color(QPalette::ButtonText)};

    QImage image(size, QImage::Format_RGB32);
    image.fill(colors.face);
    QPainter painter(&image);
    painter.setFont(font);

    const int w = size.width();
    const int n = int(lines.size());
    // Kept fractional: 300 pixels over 20 lines gives 15.0 per bar, and 300 over 7 gives about
    // 42.86, leaving the rounding to the geometry.
    const double barWidth = double(w) / n;
    // The axis height depends on the label font's height, which leaves room for the labels below
    // it.
    const int axis = HistogramAxisY(size.height(), QFontMetrics(font).height());

    painter.setPen(Qt::black);
    painter.drawLine(0, axis, w - 1, axis);

    for (int i = 0; i < n; ++i) {
        const HistogramRow row = ParseHistogramRow(lines.at(i));
        // The last bar is flagged so the geometry can treat the right edge of the picture
        // differently from the inner bar edges.
        DrawHistogramBar(painter, barWidth, w, axis, i, row.label, row.lr, row.ms, i == n - 1, colors);
    }
    painter.end();
    return image;
}

QFont HistogramLabelFont()
{
    QFont font = QGuiApplication::font();
    font.setStyleHint(QFont::SansSerif);
    // A pixel size rather than a point size, so the label height in the image does not depend on
    // the screen's resolution.
    font.setPixelSize(9);
    return font;
}

QFont HistogramLabelFont(double barWidth)
{
    QFont font = HistogramLabelFont();
    // One blank pixel column at least between two labels; below 6 pixels
    // digits are no longer legible, so that is as small as it gets.
    while (font.pixelSize() > 6 && QFontMetrics(font).horizontalAdvance(QStringLiteral("320")) + 1 > barWidth)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

