/*
 * Checks the encoder command line that BuildLameCommandLine builds from a TMP3Settings record,
 * along with the bitrate and resample tables. Each parameterised case starts from a
 * default-constructed record, applies one lambda to change some fields, and compares the whole
 * string with the expected text, leading space included. Further tests check that frequencies are
 * written with a point under a German default locale, that bitrate positions map to and from
 * kilobits, and that the resample choices come in frequency order with their codes.
 */
#include "settings/mp3settings.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <functional>

namespace {

struct Case {
    const char *name;
    // Changes the fresh default record; an empty lambda, as in "defaults", keeps every field as
    // constructed.
    std::function<void(TMP3Settings &)> change;
    // Compared as std::string, so every blank counts: the untrimmed custom options keep both their
    // leading and trailing spaces after the separating one.
    const char *expected;
};

class OptionString : public ::testing::TestWithParam<Case> {};

TEST_P(OptionString, BuildsTheEncoderOptions)
{
    TMP3Settings s;
    GetParam().change(s);
    EXPECT_EQ(BuildLameCommandLine(s).toStdString(), GetParam().expected);
}

// Worked cases: Mode 9, Optimization 7 and ATHControl 5 add nothing and leave " -b 128"; 128 + 5
// gives the same "44.1" as a reduced code would, per the case name; a highpass width is written
// only with its frequency; --abr needs VbrEnabled as well as UseABR.
const Case cases[] = {
    {"defaults", [](TMP3Settings &) {}, " -b 128 -m j"},
    {"only_custom_trimmed", [](TMP3Settings &s) { s.OnlyCustomOptions = true; s.CustomOptions = "  --preset fast  "; s.Bitrate = 64; },
     " --preset fast"},
    {"only_custom_empty", [](TMP3Settings &s) { s.OnlyCustomOptions = true; }, " "},
    {"custom_kept_untrimmed", [](TMP3Settings &s) { s.CustomOptions = "  --tt x  "; }, " -b 128 -m j   --tt x  "},
    {"custom_blanks_only", [](TMP3Settings &s) { s.CustomOptions = "   "; }, " -b 128 -m j"},
    {"mode_default_quality", [](TMP3Settings &s) { s.Mode = 4; s.Optimization = 2; }, " -b 128 -h"},
    {"modes", [](TMP3Settings &s) { s.Mode = 3; s.Optimization = 1; }, " -b 128 -m m -f"},
    {"mode_out_of_range", [](TMP3Settings &s) { s.Mode = 9; s.Optimization = 7; s.ATHControl = 5; }, " -b 128"},
    {"abr", [](TMP3Settings &s) { s.VbrEnabled = true; s.UseABR = true; }, " -b 128 -m j --abr 128 -B 320"},
    {"abr_without_vbr", [](TMP3Settings &s) { s.UseABR = true; }, " -b 128 -m j"},
    {"vbr_full", [](TMP3Settings &s) { s.VbrEnabled = true; s.VbrQuality = 2; s.MaxBitrate = 256; s.StrictMin = true; s.DisableTag = true; },
     " -b 128 -m j -V 2 -B 256 -F -t"},
    {"flags_crc", [](TMP3Settings &s) { s.Crc = true; s.Flags = Copy | Copyright; }, " -b 128 -m j -p -o -c"},
    {"highpass_width_alone", [](TMP3Settings &s) { s.HighWidthEnabled = true; s.HighpassWidth = 1; }, " -b 128 -m j"},
    {"filters", [](TMP3Settings &s) {
         // 0.5 and 0.25 come out without trailing zeros, and 16.0 below comes out as "16" with no
         // decimal point.
         s.HighpassEnabled = true; s.HighpassFreq = 0.5; s.HighWidthEnabled = true; s.HighpassWidth = 0.25;
         s.LowpassEnabled = true; s.LowpassFreq = 15.75; s.LowWidthEnabled = true; s.LowpassWidth = 16;
     }, " -b 128 -m j --highpass 0.5 --highpass-width 0.25 --lowpass 15.75 --lowpass-width 16"},
    {"resample_11025", [](TMP3Settings &s) { s.Resampling = 8; }, " -b 128 -m j --resample 11.025"},
    {"resample_modulo_128", [](TMP3Settings &s) { s.Resampling = 128 + 5; }, " -b 128 -m j --resample 44.1"},
    {"resample_unknown", [](TMP3Settings &s) { s.Resampling = 77; }, " -b 128 -m j"},
    {"bitrate_not_in_table", [](TMP3Settings &s) { s.Bitrate = 100; }, " -b 100 -m j"},
    {"qlevel_zero", [](TMP3Settings &s) { s.qLevel = 0; }, " -b 128 -m j -q 0"},
    {"expert_order", [](TMP3Settings &s) {
         // The expected order is fixed by the builder: -q first, then --athshort, -d, -k, --nores,
         // --noshort and --strictly-enforce-ISO, whatever order the fields are set in.
         s.ATHControl = 3; s.DifferentBlockTypes = true; s.DisableFiltering = true; s.NoRes = true; s.NoShort = true; s.ISO = true; s.qLevel = 9;
     }, " -b 128 -m j -q 9 --athshort -d -k --nores --noshort --strictly-enforce-ISO"},
    {"everything_else_ignored", [](TMP3Settings &s) { s.DeleteSource = true; s.UseInputDir = false; s.OutDir = "/x/"; s.Description = "d"; },
     " -b 128 -m j"},
};

// Each case's name becomes the test's suffix, so the names must stay unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, OptionString, ::testing::ValuesIn(cases),
                         [](const auto &testInfo) { return std::string(testInfo.param.name); });

TEST(OptionString, FrequenciesUseAPointWhateverTheLocale)
{
    // The German locale uses a decimal comma, so this shows the builder does not follow the
    // default locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TMP3Settings s;
    s.LowpassEnabled = true;
    s.LowpassFreq = 15.5;
    EXPECT_EQ(BuildLameCommandLine(s), QStringLiteral(" -b 128 -m j --lowpass 15.5"));
    // The default locale is process-wide; restoring the C locale keeps later tests on point
    // formatting, and EXPECT_EQ does not abort, so this line always runs.
    QLocale::setDefault(QLocale::c());
}

TEST(BitrateTable, SliderPositions)
{
    // Positions are 1-based: 1 gives 8, 12 gives 128 and 18 gives 320.
    EXPECT_EQ(BitrateTable(1), QStringLiteral("8"));
    EXPECT_EQ(BitrateTable(12), QStringLiteral("128"));
    EXPECT_EQ(BitrateTable(18), QStringLiteral("320"));
    EXPECT_EQ(BitratePosition(128, 8), 12);
    // The second argument is returned for a bitrate the table lacks; 321, above the top entry,
    // gets its fallback 18 the same way.
    EXPECT_EQ(BitratePosition(100, 8), 8);   // not in the table: the fallback
    EXPECT_EQ(BitratePosition(321, 18), 18);
}

TEST(ResampleList, SortedByFrequencyWithCodes)
{
    QStringList labels;
    QList<int> codes;
    FillResampleList(labels, codes);
    // ASSERT stops the test before labels[2] could index a shorter list.
    ASSERT_EQ(labels.size(), 10);
    EXPECT_EQ(labels[2], QStringLiteral("11.025 kHz"));
    EXPECT_EQ(codes[2], 8);
    // Codes run parallel to the labels; the labels are sorted by frequency, so codes 7, 8 and 9
    // come right after 0.
    EXPECT_EQ(codes, (QList<int>{0, 7, 8, 9, 1, 2, 3, 4, 5, 6}));
}

} // namespace
