/*
 * Checks how encoder histogram rows become a bar chart, at three levels: the geometry helpers
 * (rounding, row parsing, bar placement), pixels of images painted from hand-built rows, and
 * images painted from rows that real sox and lame runs print. Hand-built rows come from row(),
 * which copies the encoder's "label [total] marks" layout. Captured rows pass through
 * lastHistogramBlock, which keeps only the final redraw of the table. Pixel checks compare colours
 * read from the QImage against the LR and MS colours, black frame lines and the palette's button
 * colour as background.
 */
#include "app/formutils.h"
#include "batch/histogramgeometry.h"
#include "batch/ui/histogram.h"

#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

// Colour values handed to the painter for left/right and mid/side marks; pixels are compared
// against their QColor forms from ColorFromRef, never against these raw numbers.
constexpr qint32 LR = 0x7BC7EF;
constexpr qint32 MS = 0xE4F6FE;

QColor lrColor() { return ColorFromRef(LR); }
QColor msColor() { return ColorFromRef(MS); }
// Background where nothing is drawn: the application palette's button colour, so these checks
// follow whatever palette the test process has.
QColor faceColor() { return QGuiApplication::palette().color(QPalette::Button); }
const QColor Black(Qt::black);

// A fixed 11-pixel font keeps labelHeight(), and with it the band below the axis, independent of
// the system font size.
QFont chartFont()
{
    QFont font;
    font.setPixelSize(11);
    return font;
}
int labelHeight() { return QFontMetrics(chartFont()).height(); }

// A chart whose axis lies at `axis`.
QSize sizeForAxis(int width, int axis) { return QSize(width, axis + 2 * HistogramMargin + labelHeight()); }

// Builds a row as the encoder prints it: row("128", 10, 5) gives "128 [  15] " then ten '%' and
// five '*'. The total is right-aligned in four characters, and ParseHistogramRow counts '%' as lr
// and '*' as ms.
QString row(const char *label, int lr, int ms)
{
    return QString::fromLatin1(label) + QStringLiteral(" [%1] ").arg(lr + ms, 4) + QString(lr, QLatin1Char('%'))
        + QString(ms, QLatin1Char('*'));
}

QColor at(const QImage &image, int x, int y) { return image.pixelColor(x, y); }

// The rows of the last complete histogram block the encoder printed.
QStringList lastHistogramBlock(const QByteArray &output)
{
    QString text = QString::fromLocal8Bit(output);
    // Strips terminal escape sequences (ESC, '[', numeric parameters, a final letter) so colour or
    // cursor codes cannot hide a row from IsHistogramRow.
    text.remove(QRegularExpression(QStringLiteral("\x1b\\[[0-9;]*[A-Za-z]")));
    QStringList block;
    QStringList current;
    // Splitting on '\r' as well as '\n' separates the redraws that the encoder writes over each
    // other with carriage returns.
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("[\r\n]")))) {
        // Consecutive rows gather in current. The first non-row line after them moves that run
        // into block, so block holds the latest run that was closed.
        if (IsHistogramRow(line)) {
            current << line;
        } else if (!current.isEmpty()) {
            block = current;
            current.clear();
        }
    }
    // If the output ends on rows, current is still open; that run is newer than block, so it wins.
    return current.isEmpty() ? block : current;
}

QStringList encodeAndCollect(const QStringList &modeArguments, QTemporaryDir &dir)
{
    // Independent channels, then nearly equal ones: the encoder codes the first
    // part left/right and the second mid/side, so rows carry both kinds of mark.
    const QString wav = dir.filePath(QStringLiteral("in.wav"));
    // The input is built once per temporary folder, so a second call with the same dir reuses it,
    // as RealEncoderOutput does for its second mode.
    if (!QFile::exists(wav)) {
        const QString apart = dir.filePath(QStringLiteral("apart.wav"));
        const QString alike = dir.filePath(QStringLiteral("alike.wav"));
        // Failures here are EXPECTs, so a failing sox call is reported but the encode still runs.
        const auto sox = [](const QStringList &arguments) {
            QProcess p;
            p.start(QStringLiteral("sox"), arguments);
            EXPECT_TRUE(p.waitForFinished(60000));
            EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        };
        const QStringList format = {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                    QStringLiteral("-c"), QStringLiteral("2")};
        // Three seconds of two independent pink-noise channels at volume 0.4.
        sox(format + QStringList{apart, QStringLiteral("synth"), QStringLiteral("3"), QStringLiteral("pinknoise"),
                                 QStringLiteral("pinknoise"), QStringLiteral("vol"), QStringLiteral("0.4")});
        // Four seconds in which remix builds each output channel from both noise channels,
        // weighted 0.8/0.2 and 0.7/0.3, so the two channels stay close.
        sox(format + QStringList{alike, QStringLiteral("synth"), QStringLiteral("4"), QStringLiteral("pinknoise"),
                                 QStringLiteral("pinknoise"), QStringLiteral("remix"), QStringLiteral("1v0.8,2v0.2"),
                                 QStringLiteral("1v0.7,2v0.3"), QStringLiteral("vol"), QStringLiteral("0.5")});
        // Given several inputs and one output, sox joins them in order: the independent part
        // first, then the alike part.
        sox({apart, alike, wav});
    }
    QProcess lame;
    lame.start(QStringLiteral("lame"), modeArguments + QStringList{wav, dir.filePath(QStringLiteral("out.mp3"))});
    EXPECT_TRUE(lame.waitForFinished(120000));
    EXPECT_EQ(lame.exitCode(), 0);
    // Only standard error is searched for the histogram; standard output is ignored.
    return lastHistogramBlock(lame.readAllStandardError());
}

void saveShot(const QImage &image, const QString &name)
{
    // Without the variable nothing is written, so ordinary runs save no files.
    const QString dir = qEnvironmentVariable("KESTRIX_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        image.save(QDir(dir).filePath(name));
}

} // namespace

// Halves go to the even neighbour on both sides of zero: 2.5 gives 2, 3.5 gives 4, -1.5 gives -2.
// 16.714, a fourteenth of 234, gives 17, the value the bar tests rely on.
TEST(HistogramGeometry, RoundsHalvesToEven)
{
    const struct {
        double v;
        int expected;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {2.49, 2}, {2.51, 3}, {-0.5, 0}, {-1.5, -2}, {16.714, 17}};
    for (const auto &c : cases)
        EXPECT_EQ(RoundHalfEven(c.v), c.expected) << c.v;
}

TEST(HistogramGeometry, ReadsRowsAsTheEncoderPrintsThem)
{
    // A row may start with blanks and may have no marks after the bracket. The table's heading
    // line and an escape fragment left on a line must not count as rows.
    EXPECT_TRUE(IsHistogramRow(QStringLiteral(" 32 [   1] *")));
    EXPECT_TRUE(IsHistogramRow(QStringLiteral("320 [0] ")));
    EXPECT_FALSE(IsHistogramRow(QStringLiteral("   kbps        LR    MS  %     long switch short %")));
    EXPECT_FALSE(IsHistogramRow(QStringLiteral("[K")));

    // The counts come from the marks themselves, ten '%' and five '*', which here add up to the
    // bracketed 15.
    const HistogramRow r = ParseHistogramRow(QStringLiteral("128 [  15] %%%%%%%%%%*****"));
    EXPECT_EQ(r.label, QStringLiteral("128"));
    EXPECT_EQ(r.lr, 10);
    EXPECT_EQ(r.ms, 5);
    // Leading blanks are dropped from the label.
    EXPECT_EQ(ParseHistogramRow(QStringLiteral(" 32 [   0] ")).label, QStringLiteral("32"));
}

TEST(HistogramGeometry, FourteenBarsOn234PixelsShareColumnsAndEndAtTheEdge)
{
    // Fourteen bars across 234 columns are about 16.714 wide, so each start is rounded and the
    // rounding drifts from bar to bar.
    const double b = 234.0 / 14; // 16.71
    int previousX2 = -1;
    for (int i = 0; i < 14; ++i) {
        // Arguments as these tests pass them: index, bar width, chart width, axis row, lr marks,
        // ms marks, whether the bar is the last, and the label width (12 here).
        const HistogramBar bar = ComputeHistogramBar(i, b, 234, 100, 5, 0, i == 13, 12);
        EXPECT_EQ(bar.x1, RoundHalfEven(i * b)) << i;
        if (i > 0) {
            // x2 is one past the bar's last column, so x2 - 1 is the previous bar's right frame.
            // The next bar starts on that column, and the two bars share one frame line.
            EXPECT_EQ(bar.x1, previousX2 - 1) << "bar " << i << " starts on the last column of the one before";
        }
        previousX2 = bar.x2;
        // The label is centred on x1 + RoundHalfEven(b / 2) = x1 + 8, then moved left by half its
        // width of 12.
        EXPECT_EQ(bar.labelLeft, bar.x1 + 8 - 6) << i; // near(8.36) = 8
        // The label top sits 4 rows below the axis row of 100.
        EXPECT_EQ(bar.labelTop, 104);
    }
    // Bar 0 ends at RoundHalfEven(16.714) + 1 = 18.
    EXPECT_EQ(ComputeHistogramBar(0, b, 234, 100, 0, 0, false, 0).x2, 18);
    // 13 * 16.714 = 217.29 rounds to 217. Being last, this bar takes the chart width 234 as its
    // x2.
    EXPECT_EQ(ComputeHistogramBar(13, b, 234, 100, 0, 0, true, 0).x1, 217);
    EXPECT_EQ(previousX2, 234);
}

TEST(HistogramGeometry, BarHeightsFollowTheFullScaleOf67Marks)
{
    const struct {
        int lr, ms, top, split;
        bool hasMs;
    } cases[] = {
        {0, 0, 134, 134, false},   // no body at all
        {67, 0, 0, 0, false},      // exactly to the top
        {40, 27, 0, 54, true},     // full scale, both kinds
        {80, 0, -26, -26, false},  // past the top
        {10, 5, 104, 114, true},   // 15/67 high, lower 10/67 LR
        {0, 12, 110, 134, true},   // MS marks only: all of it MS
        {1, 0, 132, 132, false},
    };
    for (const auto &c : cases) {
        // With the axis at row 134 and 67 marks filling that height, each mark is two rows: top =
        // 134 - 2 * (lr + ms) and split = 134 - 2 * lr, so 10 + 5 marks give 104 and 114. A top
        // above the picture is not clamped (80 marks give -26), and hasMs follows only from ms
        // being non-zero.
        const HistogramBar bar = ComputeHistogramBar(0, 50, 100, 134, c.lr, c.ms, false, 0);
        EXPECT_EQ(bar.top, c.top) << c.lr << "/" << c.ms;
        EXPECT_EQ(bar.split, c.split) << c.lr << "/" << c.ms;
        EXPECT_EQ(bar.hasMs, c.hasMs) << c.lr << "/" << c.ms;
    }
    // The axis row is the height minus 4 above the label, the label height and 4 below it: 300 - 4
    // - 13 - 4 = 279.
    EXPECT_EQ(HistogramAxisY(300, 13), 300 - 4 - 13 - 4);
}

TEST(HistogramImage, NoLinesDrawsNothing)
{
    // With no rows the painter returns a null image rather than an empty chart, so a caller has to
    // check isNull before using it.
    EXPECT_TRUE(PaintHistogramImage(QSize(200, 150), {}, LR, MS, chartFont()).isNull());
}

TEST(HistogramImage, BarColoursAndHeightsOnThePixels)
{
    const int axis = 134;
    // 300 columns shared by three rows give bars 100 columns wide, centred on columns 50, 150 and
    // 250.
    const QSize size = sizeForAxis(300, axis);
    // Three bars of 100 px: 10 % + 5 *, 12 * alone, 67 marks.
    const QImage image = PaintHistogramImage(size, {row("128", 10, 5), row("160", 0, 12), row("192", 40, 27)}, LR,
                                             MS, chartFont());
    ASSERT_EQ(image.size(), size);

    // The axis runs across the whole width.
    for (int x : {0, 50, 150, 299})
        EXPECT_EQ(at(image, x, axis), Black) << x;

    // 10 + 5 marks: top 134 - 30 = 104, split 134 - 20 = 114.
    const int c = 50;
    // Top to bottom in the middle column: background above, one black frame row at the top, MS
    // fill down to split - 1, LR fill from split to 132, then the bottom frame at 133.
    EXPECT_EQ(at(image, c, 103), faceColor());
    EXPECT_EQ(at(image, c, 104), Black);
    for (int y = 105; y < 114; ++y)
        EXPECT_EQ(at(image, c, y), msColor()) << y;
    for (int y = 114; y < 133; ++y)
        EXPECT_EQ(at(image, c, y), lrColor()) << y;
    EXPECT_EQ(at(image, c, 133), Black);
    // Column 0 is the first bar's left frame line.
    EXPECT_EQ(at(image, 0, 120), Black); // left frame

    // 12 "*" alone (a joint-stereo file coded mid/side throughout): the
    // whole bar in the MS colour, top at 134 - 24.
    const int c2 = 150;
    // With only MS marks, split equals the axis row, so no LR fill is left: frame at 110, MS fill
    // from 111 to 132.
    EXPECT_EQ(at(image, c2, 110), Black);
    for (int y = 111; y < 133; ++y)
        EXPECT_EQ(at(image, c2, y), msColor()) << y;

    // 67 marks reach the top row; the last bar ends at the right edge.
    EXPECT_EQ(at(image, 250, 0), Black);
    // 40 + 27 marks put the top frame on row 0. MS fill runs from row 1 down to split 134 - 80 =
    // 54, and LR fill lies below it, as row 60 shows.
    EXPECT_EQ(at(image, 250, 1), msColor());
    EXPECT_EQ(at(image, 250, 60), lrColor());
    // Column 299 is the last bar's right frame, because that bar's x2 equals the width of 300.
    EXPECT_EQ(at(image, 299, 60), Black);
    EXPECT_EQ(at(image, 298, 60), lrColor());
}

TEST(HistogramImage, NeighboursShareOneColumnAndOverflowIsCutOff)
{
    const int axis = 134;
    // 101 columns give bars 50.5 wide, and RoundHalfEven(50.5) = 50.
    const QSize size = sizeForAxis(101, axis);
    // Bar 0 spans columns 0..50 (x2 = near(50.5) + 1 = 51), bar 1 starts at 50.
    const QImage image = PaintHistogramImage(size, {row(" 96", 80, 0), row("112", 30, 0)}, LR, MS, chartFont());
    // Column 50 is both bar 0's right frame and bar 1's left frame. From row 70 down both bars are
    // present, since bar 1's top is at 74.
    for (int y = 70; y < axis; ++y)
        EXPECT_EQ(at(image, 50, y), Black) << y;
    EXPECT_EQ(at(image, 49, 100), lrColor());
    EXPECT_EQ(at(image, 51, 100), lrColor());
    // More than 67 marks: the top frame lies above the picture.
    EXPECT_EQ(at(image, 25, 0), lrColor());
    EXPECT_EQ(at(image, 0, 0), Black);
    // 30 marks: top at 134 - 60.
    EXPECT_EQ(at(image, 75, 73), faceColor());
    EXPECT_EQ(at(image, 75, 74), Black);
    // The last bar's x2 is 101, so its right frame is column 100.
    EXPECT_EQ(at(image, 100, 100), Black); // right edge
}

TEST(HistogramImage, LineWithoutMarksShowsOnlyItsCentredLabel)
{
    const int axis = 60;
    const QSize size = sizeForAxis(120, axis);
    const QImage image = PaintHistogramImage(size, {row("320", 0, 0)}, LR, MS, chartFont());
    // A row with no marks draws no frame and no fill: every pixel above the axis stays background.
    for (int y = 0; y < axis; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ(at(image, x, y), faceColor()) << x << "," << y;

    // The bounds start outside the picture, so the first non-background pixel sets all four.
    int left = 1000, right = -1, top = 1000, bottom = -1;
    // The scan starts one row below the axis, so the axis line is not mistaken for the label.
    for (int y = axis + 1; y < size.height(); ++y)
        for (int x = 0; x < 120; ++x)
            if (at(image, x, y) != faceColor()) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0) << "label drawn";
    // The label's ink must lie between the top and bottom margins of the band, with its midpoint
    // within 3 columns of column 60, the centre of the single full-width bar.
    EXPECT_GE(top, axis + HistogramMargin);
    EXPECT_LT(bottom, size.height() - HistogramMargin + 1);
    EXPECT_NEAR((left + right) / 2.0, 60.0, 3.0);
}

TEST(HistogramImage, FourteenLinesOn234Pixels)
{
    QStringList lines;
    // Bitrate labels as the encoder prints them, right-aligned in three characters.
    const char *labels[] = {" 32", " 40", " 48", " 56", " 64", " 80", " 96", "112", "128", "160", "192", "224", "256", "320"};
    for (int i = 0; i < 14; ++i)
        lines << row(labels[i], i + 3, i % 3);
    const int axis = 134;
    const QImage image = PaintHistogramImage(sizeForAxis(234, axis), lines, LR, MS, chartFont());
    const double b = 234.0 / 14;
    for (int i = 0; i < 14; ++i) {
        // Geometry recomputed with ComputeHistogramBar must match what the painter drew on row
        // axis - 2, which lies inside every LR part: frames on x1 and x2 - 1, fill one column
        // inside each.
        const HistogramBar bar = ComputeHistogramBar(i, b, 234, axis, i + 3, i % 3, i == 13, 0);
        EXPECT_EQ(at(image, bar.x1, axis - 2), Black) << i;
        EXPECT_EQ(at(image, bar.x1 + 1, axis - 2), lrColor()) << i;
        EXPECT_EQ(at(image, bar.x2 - 1, axis - 2), Black) << i;
        EXPECT_EQ(at(image, bar.x2 - 2, axis - 2), lrColor()) << i;
        // The top frame is in the bar's middle column, with background one row above it.
        EXPECT_EQ(at(image, (bar.x1 + bar.x2) / 2, bar.top), Black) << i;
        EXPECT_EQ(at(image, (bar.x1 + bar.x2) / 2, bar.top - 1), faceColor()) << i;
    }
    // The final bar's x2 is 234, so its right frame is column 233.
    EXPECT_EQ(at(image, 233, axis - 2), Black);
    EXPECT_EQ(at(image, 232, axis - 2), lrColor());
    EXPECT_EQ(at(image, 217, axis - 2), Black); // the last bar starts at near(13 * 16.71)
}

// The real encoder prints histogram rows only with VBR or ABR.
TEST(HistogramImage, RealEncoderOutput)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Counts rows with both kinds of mark over both modes; a single such row in either encode is
    // enough.
    int twoColoured = 0;
    const QList<QStringList> modes = {{QStringLiteral("-V"), QStringLiteral("2")},
                                      {QStringLiteral("--abr"), QStringLiteral("128")}};
    for (const QStringList &mode : modes) {
        // Both modes share dir, so the noise input is made for the first mode and reused for the
        // second.
        const QStringList lines = encodeAndCollect(mode, dir);
        // Fourteen rows, labelled 32 through 320.
        ASSERT_EQ(lines.size(), 14) << mode.join(u' ').toStdString();
        EXPECT_EQ(ParseHistogramRow(lines.first()).label, QStringLiteral("32"));
        EXPECT_EQ(ParseHistogramRow(lines.last()).label, QStringLiteral("320"));

        const int axis = 200;
        // 253 columns give bars about 18.07 wide.
        const QSize size = sizeForAxis(253, axis);
        const QImage image = PaintHistogramImage(size, lines, LR, MS, chartFont());
        // The file name takes the mode's first argument, e.g. "histogram-V.png" or
        // "histogram--abr.png".
        saveShot(image, QStringLiteral("histogram%1.png").arg(mode.first()));
        const double b = 253.0 / 14;
        int bars = 0;
        for (int i = 0; i < 14; ++i) {
            twoColoured += ParseHistogramRow(lines.at(i)).lr > 0 && ParseHistogramRow(lines.at(i)).ms > 0;
            const HistogramRow r = ParseHistogramRow(lines.at(i));
            // Real counts differ from run to run, so each bar's expected pixels come from its own
            // geometry rather than from fixed numbers.
            const HistogramBar bar = ComputeHistogramBar(i, b, 253, axis, r.lr, r.ms, i == 13, 0);
            const int x = (bar.x1 + bar.x2) / 2;
            // An unused bitrate leaves background just above the axis.
            if (r.lr + r.ms == 0) {
                EXPECT_EQ(at(image, x, axis - 1), faceColor()) << i;
                continue;
            }
            ++bars;
            // More than 67 marks put the top above the picture, where it cannot be checked.
            if (bar.top >= 0) {
                EXPECT_EQ(at(image, x, bar.top), Black) << i;
            }
            // A part is probed only when it is at least 3 rows tall, so the probed row lies
            // strictly inside its fill and clear of the frame rows.
            if (bar.axis - bar.split >= 3) {
                EXPECT_EQ(at(image, x, axis - 2), lrColor()) << i;
            }
            if (bar.hasMs && bar.split - bar.top >= 3) {
                EXPECT_EQ(at(image, x, (bar.top + bar.split) / 2), msColor()) << i;
            }
        }
        EXPECT_GT(bars, 0) << "an encode of noise uses some bitrates";
    }
    EXPECT_GT(twoColoured, 0) << "some row has both left/right and mid/side frames";
}

// A joint-stereo encode of a source whose channels are alike codes every
// frame mid/side: the rows carry "*" marks only, and every bar of the chart
// shows the MS colour, none the LR colour.
TEST(HistogramImage, RealEncodeCodedMidSideThroughout)
{
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("mono.wav"));
    // remix 1 1 copies one channel into both outputs, so left and right are identical.
    ASSERT_EQ(QProcess::execute(QStringLiteral("sox"),
                                {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                                 QStringLiteral("2"), wav, QStringLiteral("synth"), QStringLiteral("4"),
                                 QStringLiteral("pinknoise"), QStringLiteral("remix"), QStringLiteral("1"),
                                 QStringLiteral("1"), QStringLiteral("vol"), QStringLiteral("0.5")}),
              0);
    QProcess lame;
    // -m j selects joint stereo, under which the encoder picks mid/side or left/right frame by
    // frame.
    lame.start(QStringLiteral("lame"), {QStringLiteral("-V"), QStringLiteral("2"), QStringLiteral("-m"),
                                        QStringLiteral("j"), wav, dir.filePath(QStringLiteral("mono.mp3"))});
    ASSERT_TRUE(lame.waitForFinished(120000));
    const QStringList lines = lastHistogramBlock(lame.readAllStandardError());
    ASSERT_EQ(lines.size(), 14);
    int msMarks = 0;
    for (const QString &line : lines) {
        // No frame may have been coded left/right.
        EXPECT_EQ(ParseHistogramRow(line).lr, 0) << line.toStdString();
        msMarks += ParseHistogramRow(line).ms;
    }
    ASSERT_GT(msMarks, 0);

    const int axis = 200;
    const QImage image = PaintHistogramImage(sizeForAxis(253, axis), lines, LR, MS, chartFont());
    saveShot(image, QStringLiteral("histogram-midside.png"));
    int msPixels = 0;
    // Every pixel above the axis is checked: none may have the LR colour, and more than 200 must
    // have the MS colour.
    for (int y = 0; y < axis; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ASSERT_NE(at(image, x, y), lrColor()) << x << "," << y;
            msPixels += at(image, x, y) == msColor();
        }
    }
    EXPECT_GT(msPixels, 200);
}

// Under a real display (KESTRIX_SCREENSHOT_DIR set, QT_QPA_PLATFORM=xcb) the
// chart is shown in a window and the screen is grabbed for a look.
TEST(HistogramImage, ScreenshotOfRealChart)
{
    const QString shots = qEnvironmentVariable("KESTRIX_SCREENSHOT_DIR");
    // Needs both the screenshot variable and the xcb platform; on any other platform, such as
    // offscreen, the window cannot be shown and grabbed.
    if (shots.isEmpty() || QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "no display for a screenshot";
    QTemporaryDir dir;
    const QStringList lines = encodeAndCollect({QStringLiteral("-V"), QStringLiteral("2")}, dir);
    QLabel label;
    // Uses the program's label font rather than the fixed test font, so the shot shows text at the
    // size the program uses.
    label.setPixmap(QPixmap::fromImage(PaintHistogramImage(QSize(253, 320), lines, LR, MS, HistogramLabelFont())));
    label.move(20, 20);
    label.show();
    // About 400 ms of event processing lets the window appear and paint before the grab.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    // Window id 0 grabs the whole screen, not just the label.
    const QPixmap shot = label.screen()->grabWindow(0);
    EXPECT_TRUE(shot.save(QDir(shots).filePath(QStringLiteral("histogram-screen.png"))));
}
