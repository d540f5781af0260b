// The three formats in memory: what a written spectrum reads back as, what
// the readers make of files written by hand after the formats'
// descriptions, and how they refuse what is not a spectrum.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>

#include "spectrum/Spectrum.h"

namespace {

// This is the largest count a channel holds; "SpeTooLarge" shows that 2147483648 is refused.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Names the parameterised tests. Any format other than Spe or N42 is named "Csv".
std::string FormatName(SpectrumFormat f) {
  return f == SpectrumFormat::Spe ? "Spe" : f == SpectrumFormat::N42 ? "N42" : "Csv";
}

// The spectrum has 8192 channels. Its first and last channels are set, kMax sits at channel 100,
// and channels 3000 to 3039 each hold their own index. The title carries <, & and " for the XML
// writer to escape, and the port carries spaces and commas.
Spectrum FullSpectrum() {
  Spectrum s;
  s.counts.assign(8192, 0);
  s.counts[0] = 1;
  s.counts[100] = kMax;
  for (int i = 3000; i < 3040; ++i) s.counts[i] = i;
  s.counts[8191] = 7;
  s.startTime = 1700000123;
  s.realTime = 12.5;
  s.preset = 100000;
  s.title = "Cs-137 <check> & \"more\"";
  s.port = "/dev/ttyUSB0 9600,n,8,1";
  s.calibration = {-0.75, 0.3662109375, 1.5e-7};
  return s;
}

// keepsMetadata decides whether the test compares every field or expects the non-count fields to
// be unset.
struct RoundTrip {
  SpectrumFormat format;
  bool keepsMetadata;  // CSV holds the counts only
};

class SpectrumRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// std::nullopt gives the reader no format hint, so it must recognise the format from the bytes
// alone.
TEST_P(SpectrumRoundTrip, ReadsBackWhatWasWritten) {
  const Spectrum written = FullSpectrum();
  const std::string bytes = FormatSpectrum(written, GetParam().format);
  Spectrum read;
  std::string why;
  ASSERT_TRUE(ParseSpectrum(bytes, std::nullopt, &read, &why)) << why;
  EXPECT_EQ(read.counts, written.counts);
  // Total is compared over a sum that includes kMax plus the other counts.
  EXPECT_EQ(read.Total(), written.Total());
  // The instrument measures no live time: no format turns the real time
  // written in its place back into a live time.
  EXPECT_FALSE(read.liveTime);
  // For CSV, every field other than the counts must come back unset or empty, and the test ends
  // there.
  if (!GetParam().keepsMetadata) {
    EXPECT_FALSE(read.startTime || read.realTime || read.preset);
    EXPECT_TRUE(read.title.empty() && read.port.empty() && read.calibration.empty());
    return;
  }
  // The doubles are compared with EXPECT_EQ, so real time and calibration must be written
  // precisely enough to read back bit for bit.
  EXPECT_EQ(read.startTime, written.startTime);
  EXPECT_EQ(read.realTime, written.realTime);
  EXPECT_EQ(read.preset, written.preset);
  EXPECT_EQ(read.title, written.title);
  EXPECT_EQ(read.port, written.port);
  EXPECT_EQ(read.calibration, written.calibration);
}

// What is unknown stays unknown, and a measured live time survives.
TEST_P(SpectrumRoundTrip, KeepsUnknownsUnknown) {
  // Four channels, only one of them non-zero, with no other field set. No format may invent a
  // start time, times, preset, calibration or text.
  Spectrum bare;
  bare.counts = {0, 0, 5, 0};
  Spectrum read;
  std::string why;
  ASSERT_TRUE(ParseSpectrum(FormatSpectrum(bare, GetParam().format), std::nullopt, &read, &why)) << why;
  EXPECT_EQ(read.counts, bare.counts);
  EXPECT_FALSE(read.startTime || read.realTime || read.liveTime || read.preset);
  EXPECT_TRUE(read.calibration.empty() && read.title.empty() && read.port.empty());

  // CSV cannot carry times, so only SPE and N42 go on.
  if (!GetParam().keepsMetadata) return;
  // The live time of 9.75 differs from the real time of 10, so a reader that copied one into the
  // other would fail.
  Spectrum timed = bare;
  timed.liveTime = 9.75;
  timed.realTime = 10;
  ASSERT_TRUE(ParseSpectrum(FormatSpectrum(timed, GetParam().format), std::nullopt, &read, &why)) << why;
  EXPECT_EQ(read.liveTime, 9.75);
  EXPECT_EQ(read.realTime, 10);
}

INSTANTIATE_TEST_SUITE_P(Formats, SpectrumRoundTrip,
                         ::testing::Values(RoundTrip{SpectrumFormat::Spe, true}, RoundTrip{SpectrumFormat::N42, true},
                                           RoundTrip{SpectrumFormat::Csv, false}),
                         [](const auto& p) { return FormatName(p.param.format); });

// With only a real time of 30, SPE writes it twice ("30 30") under $MEAS_TIM: and adds a remark.
// N42 leaves LiveTimeDuration out and writes the real time as the ISO 8601 duration PT30S.
TEST(SpectrumWriters, SayWhatStandsInForTheLiveTime) {
  Spectrum s;
  s.counts = {1, 2, 3};
  s.realTime = 30;
  const std::string spe = FormatSpectrum(s, SpectrumFormat::Spe);
  EXPECT_NE(spe.find("$MEAS_TIM:\n30 30\n"), std::string::npos) << spe;
  EXPECT_NE(spe.find("live time not measured; real time given"), std::string::npos) << spe;
  const std::string n42 = FormatSpectrum(s, SpectrumFormat::N42);
  EXPECT_EQ(n42.find("LiveTimeDuration"), std::string::npos) << n42;
  EXPECT_NE(n42.find("<RealTimeDuration>PT30S</RealTimeDuration>"), std::string::npos) << n42;
  // Unknown start: left out, with a remark.
  EXPECT_EQ(n42.find("StartDateTime"), std::string::npos) << n42;
  EXPECT_NE(n42.find("start time not recorded"), std::string::npos) << n42;
}

// Text fields cannot break a line-based format apart.
TEST(SpectrumWriters, KeepTextFieldsOnTheirLines) {
  // The title holds newlines and a fake "$DATA:" section. The reader must still find counts {4,
  // 5}, and each line break comes back as a single space: "a\n$DATA:\n0 0\n9" becomes "a $DATA: 0
  // 0 9". The port's CR LF is written but its read-back is not checked.
  Spectrum s;
  s.counts = {4, 5};
  s.title = "a\n$DATA:\n0 0\n9";
  s.port = "p\r\n$DATA:";
  Spectrum read;
  std::string why;
  ASSERT_TRUE(ParseSpectrum(FormatSpectrum(s, SpectrumFormat::Spe), std::nullopt, &read, &why)) << why;
  EXPECT_EQ(read.counts, s.counts);
  EXPECT_EQ(read.title, "a $DATA: 0 0 9");
}

// When the file cannot be opened the stream reads nothing, so the result is an empty string rather
// than an exception.
std::string Fixture(const std::string& name) {
  std::ifstream file(std::string(SPECTRUM_FIXTURES) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// EXPECT rather than ASSERT lets a helper that returns a value report both an empty file and a
// failed parse, and still hand back the spectrum for the field checks.
Spectrum ReadFixture(const std::string& name) {
  Spectrum s;
  std::string why;
  const std::string bytes = Fixture(name);
  EXPECT_FALSE(bytes.empty()) << name << " is missing";
  EXPECT_TRUE(ParseSpectrum(bytes, std::nullopt, &s, &why)) << name << ": " << why;
  return s;
}

TEST(SpectrumFixtures, SpeWithEnergyFit) {
  const Spectrum s = ReadFixture("ener-fit.spe");
  EXPECT_EQ(s.counts, (std::vector<std::int32_t>{0, 3, 17, 250, 1204, 96, 5, 0}));
  EXPECT_EQ(s.title, "Soil sample 7");
  EXPECT_EQ(s.startTime, 1678786013);  // 2023-03-14 09:26:53 UTC
  EXPECT_EQ(s.liveTime, 598);
  EXPECT_EQ(s.realTime, 600);
  EXPECT_EQ(s.calibration, (std::vector<double>{-1.25, 0.5}));
}

// The counts sit several to a line with CR LF endings. The calibration has three coefficients, one
// more than the energy fit above.
TEST(SpectrumFixtures, SpeWithMcaCalibrationCrlfAndCountsSeveralALine) {
  const Spectrum s = ReadFixture("mca-cal.spe");
  // $DATA: 2 9: channels 0 and 1 are empty.
  EXPECT_EQ(s.counts, (std::vector<std::int32_t>{0, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(s.title, "Calibration source");
  EXPECT_EQ(s.startTime, 1640995199);  // 2021-12-31 23:59:59 UTC
  EXPECT_EQ(s.liveTime, 10.5);
  EXPECT_EQ(s.realTime, 12.25);
  EXPECT_EQ(s.calibration, (std::vector<double>{0.5, 2, 0.001}));
}

TEST(SpectrumFixtures, N42From2011TakesTheForegroundAndItsCalibration) {
  const Spectrum s = ReadFixture("one-measurement-2011.n42");
  EXPECT_EQ(s.counts, (std::vector<std::int32_t>{0, 0, 0, 12, 40, 0, 0, 7, 0, 5}));
  EXPECT_EQ(s.title, "Sample 12");
  EXPECT_EQ(s.startTime, 1654096530);  // 10:15:30 at -05:00 is 15:15:30 UTC
  EXPECT_EQ(s.realTime, 62.5);
  // Live and real times are kept apart: 60 and 62.5.
  EXPECT_EQ(s.liveTime, 60);
  EXPECT_EQ(s.calibration, (std::vector<double>{-3.5, 2.75, 0.0005}));
}

TEST(SpectrumFixtures, N42From2006) {
  const Spectrum s = ReadFixture("simple-2006.n42");
  EXPECT_EQ(s.counts, (std::vector<std::int32_t>{0, 0, 0, 22, 42, 106, 164, 199, 213, 255, 0, 0}));
  EXPECT_EQ(s.title, "Old instrument");
  EXPECT_EQ(s.startTime, 1068507919);  // 2003-11-10 23:45:19, no zone: UTC
  EXPECT_EQ(s.realTime, 60);
  EXPECT_EQ(s.liveTime, 59.61);
  EXPECT_EQ(s.calibration, (std::vector<double>{-21.84, 12.105214, 0.00183}));
}

// The semicolon-separated file's fourth channel holds kMax, so the largest count is accepted in
// CSV too.
TEST(SpectrumFixtures, CsvWithHeaderAndSemicolonsNumberedFromOne) {
  EXPECT_EQ(ReadFixture("header-semicolons.csv").counts, (std::vector<std::int32_t>{4, 0, kMax, 8}));
}

TEST(SpectrumFixtures, CsvOfOneColumnWithCrlf) {
  EXPECT_EQ(ReadFixture("one-column-crlf.csv").counts, (std::vector<std::int32_t>{17, 0, 5}));
}

// The header is followed by tab-separated rows. The trailing tab after "3" is ignored rather than
// read as a third column, and channels 0 and 1 give {3, 4}.
TEST(SpectrumFixtures, CsvWithTabsAndTrailingSeparators) {
  Spectrum s;
  std::string why;
  ASSERT_TRUE(ParseSpectrum("channel\tcounts\n0\t3\t\n1\t4\n", std::nullopt, &s, &why)) << why;
  EXPECT_EQ(s.counts, (std::vector<std::int32_t>{3, 4}));
}

struct BadCase {
  const char* name;
  std::string bytes;
  // Only a substring is matched, so the rest of the message may change without breaking the case.
  const char* why;  // a part of the reason given
};

class SpectrumBadContent : public ::testing::TestWithParam<BadCase> {};

// The spectrum starts as {42}; a refused parse must leave it exactly so and not half-filled.
TEST_P(SpectrumBadContent, IsRefusedWithAReasonAndLeavesTheSpectrumAlone) {
  Spectrum s;
  s.counts = {42};
  std::string why;
  EXPECT_FALSE(ParseSpectrum(GetParam().bytes, std::nullopt, &s, &why));
  EXPECT_NE(why.find(GetParam().why), std::string::npos) << why;
  EXPECT_EQ(s.counts, std::vector<std::int32_t>{42});
}

const std::string kSpeHead = "$SPEC_ID:\nx\n$DATA:\n";
// The ChannelData start tag is left open, so each case adds its attributes and then ">" or "/>".
const std::string kN42Head = "<RadInstrumentData><RadMeasurement><Spectrum><ChannelData";

// CSV channels must run on by one: in "0,1\n2,1" the second line's channel 2 is refused because 1
// was expected. A CSV row must keep the column count of the first row. "0 2000000000" under
// CountedZeroes is refused for its length, and a zero marker at the end with no length after it is
// refused too.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpectrumBadContent,
    ::testing::Values(
        BadCase{"Empty", "  \r\n", "empty"},
        BadCase{"Binary", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10), "not a spectrum file"},
        BadCase{"Prose", "Dear operator,\nthe spectrum is attached.\n", "not a spectrum file"},
        BadCase{"OtherXml", "<html><body>42</body></html>", "not a spectrum file"},
        BadCase{"SpeWithoutData", "$SPEC_ID:\nx\n$MEAS_TIM:\n1 1\n", "not a spectrum file"},
        BadCase{"SpeTruncated", kSpeHead + "0 7\n1\n2\n3\n", "line 7: the file ends after 3 of 8 counts"},
        BadCase{"SpeTooManyChannels", kSpeHead + "0 1048576\n", "more than 1048576 channels"},
        BadCase{"SpeHugeRange", kSpeHead + "0 99999999999999999999999\n", "is not two channels"},
        BadCase{"SpeBackwardRange", kSpeHead + "5 1\n", "is not two channels"},
        BadCase{"SpeNegative", kSpeHead + "0 2\n1\n-5\n2\n", "line 6: the count \"-5\" is negative"},
        BadCase{"SpeTooLarge", kSpeHead + "0 0\n2147483648\n", "larger than 2147483647"},
        BadCase{"SpeNotANumber", kSpeHead + "0 1\n1\nlots\n", "line 6: the count \"lots\" is not a number"},
        BadCase{"SpeFraction", kSpeHead + "0 0\n2.5\n", "not a whole number"},
        BadCase{"SpeExtraCounts", kSpeHead + "0 0\n1\n2\n", "more counts than"},
        BadCase{"XmlTruncated", kN42Head + ">1 2 3</ChannelData></Spectrum>", "not well-formed XML"},
        BadCase{"N42WithoutSpectrum", "<RadInstrumentData><RadMeasurement/></RadInstrumentData>", "holds no spectrum"},
        BadCase{"N42Negative", kN42Head + ">1 -2</ChannelData></Spectrum></RadMeasurement></RadInstrumentData>",
                "ChannelData value 2: the count \"-2\" is negative"},
        BadCase{"N42EmptyChannelData", kN42Head + "/></Spectrum></RadMeasurement></RadInstrumentData>", "no counts"},
        BadCase{"N42AbsurdZeroRun",
                kN42Head + " compressionCode=\"CountedZeroes\">0 2000000000</ChannelData></Spectrum></RadMeasurement></RadInstrumentData>",
                "run of 2000000000 empty channels"},
        BadCase{"N42ZeroRunWithoutLength",
                kN42Head + " compressionCode=\"CountedZeroes\">5 0</ChannelData></Spectrum></RadMeasurement></RadInstrumentData>",
                "no length"},
        BadCase{"CsvNegative", "channel,counts\n0,1\n1,-1\n", "line 3: the count \"-1\" is negative"},
        BadCase{"CsvChannelsOutOfOrder", "0,1\n2,1\n", "line 2: channel \"2\" is not 1"},
        BadCase{"CsvThreeColumns", "0,1,2\n", "not a spectrum file"},
        BadCase{"CsvRaggedColumns", "0,1\n5\n", "line 2: expected 2 columns"},
        BadCase{"CsvHeaderOnly", "channel,counts\n", "no counts"}),
    [](const auto& p) { return std::string(p.param.name); });

// There are 1048577 lines of "0" with no header, one more than the limit. The refusal must come at
// exactly that line, 1048577.
TEST(SpectrumBadContent, TooManyCsvChannelsAreRefusedAtTheLimit) {
  std::string bytes;
  bytes.reserve((kMaxSpectrumChannels + 1) * 2);
  for (std::size_t i = 0; i <= kMaxSpectrumChannels; ++i) bytes += "0\n";
  Spectrum s;
  std::string why;
  EXPECT_FALSE(ParseSpectrum(bytes, std::nullopt, &s, &why));
  EXPECT_NE(why.find("line 1048577: the spectrum has more than 1048576 channels"), std::string::npos) << why;
}

// The extension is matched in any letter case: .xml counts as N42 and .txt as CSV. A dot in a
// folder name ("/a.spe/b") does not count, and ".spex" is unknown, so no format is given.
TEST(SpectrumFormatOfPath, ByExtensionInAnyCase) {
  EXPECT_EQ(FormatOfPath("/a/b.SPE"), SpectrumFormat::Spe);
  EXPECT_EQ(FormatOfPath("b.n42"), SpectrumFormat::N42);
  EXPECT_EQ(FormatOfPath("b.Xml"), SpectrumFormat::N42);
  EXPECT_EQ(FormatOfPath("b.csv"), SpectrumFormat::Csv);
  EXPECT_EQ(FormatOfPath("b.TXT"), SpectrumFormat::Csv);
  EXPECT_EQ(FormatOfPath("/a.spe/b"), std::nullopt);
  EXPECT_EQ(FormatOfPath("b.spex"), std::nullopt);
}

}  // namespace
