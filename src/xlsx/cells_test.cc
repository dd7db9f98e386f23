/*
 * Checks the conversions between workbook texts and values with tables of literal inputs and
 * expected results, and with loops that feed one function's output to its inverse. The tests share
 * no state, so they can run in any order. Where a function returns an optional, the tables of
 * accepted input use ASSERT_TRUE before reading the value, so an empty result ends that test
 * instead of being dereferenced. Plain comparisons use EXPECT, which lets the later rows still
 * run, and the text streamed after a check names the failing row.
 */
#include "xlsx/cells.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace zarn::xlsx {
namespace {

// The rows sit where the letter count grows: 26 to 27, and 702 (26 * 26 + 26) to 703. ZZZ = 18278
// lies beyond kMaxCols on purpose, because these two functions do not apply the workbook's limit;
// ParseRef does.
TEST(Columns, LettersAndNumbersAreBijectiveBase26) {
  const struct {
    std::int64_t n;
    const char* letters;
  } cases[] = {{1, "A"},   {26, "Z"},   {27, "AA"},   {28, "AB"},     {52, "AZ"},
               {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}, {18278, "ZZZ"}};
  for (const auto& c : cases) {
    EXPECT_EQ(ColLetters(c.n), c.letters) << c.n;
    EXPECT_EQ(ColNumber(c.letters), c.n) << c.letters;
  }
  // Runs past the last workbook column, 16384. ASSERT stops at the first mismatch, where EXPECT
  // could print thousands of them.
  for (std::int64_t n = 1; n <= 20000; ++n) ASSERT_EQ(ColNumber(ColLetters(n)), n);
  EXPECT_EQ(ColNumber("xfd"), 16384);
  EXPECT_EQ(ColLetters(0), "");
  EXPECT_EQ(ColLetters(-3), "");
  // "@" and "[" are the ASCII neighbours of A and Z, "`" and "{" those of a and z, so a range
  // check that is off by one fails here.
  for (const char* bad : {"", "A1", "A$", "Ä", "@", "[", "`", "{"}) EXPECT_EQ(ColNumber(bad), 0) << bad;
  // 13 letters still fit 64 bits; a longer run saturates instead of wrapping.
  EXPECT_EQ(ColNumber("ZZZZZZZZZZZZZ"), 2580398988131886038);
  EXPECT_EQ(ColNumber(std::string(40, 'Z')), std::numeric_limits<std::int64_t>::max());
  // The letter A overflows as well, only later: 14 of them give one more than 13 Zs and still fit,
  // while 15 would give about 6.7e19, above the 64-bit maximum of about 9.2e18.
  EXPECT_EQ(ColNumber(std::string(40, 'A')), std::numeric_limits<std::int64_t>::max());
}

// The expected numbers are listed row first, the reverse of their order in the text. B012 shows
// that leading zeros in the row are accepted.
TEST(ParseRef, ReadsValidReferences) {
  const struct {
    const char* ref;
    std::int64_t row, col;
  } cases[] = {{"A1", 1, 1},
               {"$B$12", 12, 2},
               {"b12", 12, 2},
               {"B$12", 12, 2},
               {"$AA3", 3, 27},
               {"B012", 12, 2},
               {"XFD1048576", 1048576, 16384},
               {"xfd1", 1, 16384},
               {"A1048576", 1048576, 1}};
  for (const auto& c : cases) {
    auto r = ParseRef(c.ref);
    ASSERT_TRUE(r.has_value()) << c.ref;
    EXPECT_EQ(r->row, c.row) << c.ref;
    EXPECT_EQ(r->col, c.col) << c.ref;
  }
}

TEST(ParseRef, RefusesInvalidReferences) {
  // XFE1 (column 16385) and A1048577 are each one past the limit. The long runs test overflow: 30
  // Zs saturate and must still fail the column limit, while 14 As fit 64 bits and are simply too
  // large.
  const std::string bad[] = {"",
                             "12",
                             "B",
                             "B0",
                             "$",
                             "$B$",
                             "B-1",
                             "B+1",
                             "B1.0",
                             "B 1",
                             " B1",
                             "1B",
                             "B1C",
                             "XFE1",
                             "A1048577",
                             "ZZZZ1",
                             "A00",
                             "A" + std::string(30, '9'),
                             std::string(30, 'Z') + "1",
                             std::string(14, 'A') + "1",
                             "A18446744073709551617",  // 2^64 + 1, wraps to 1 in 64 bits
                             "Ä1"};
  for (const auto& r : bad) EXPECT_FALSE(ParseRef(r).has_value()) << r;
}

// Rows and columns are ordered separately. B5:D2 has its rows reversed but its columns in order
// and must give rows 2 to 5 and columns 2 to 4, which swapping whole corners would not produce.
TEST(ParseRange, OrdersCornersAndTakesSingleCells) {
  const struct {
    const char* range;
    std::int64_t r1, c1, r2, c2;
  } cases[] = {{"D5:B2", 2, 2, 5, 4},
               {"A1", 1, 1, 1, 1},
               {"B2:D5", 2, 2, 5, 4},
               {"B5:D2", 2, 2, 5, 4},
               {"$A$1:$C$3", 1, 1, 3, 3},
               {"A1:B2:Z99", 1, 1, 2, 2},
               {"A1:XFD1048576", 1, 1, 1048576, 16384}};
  for (const auto& c : cases) {
    auto r = ParseRange(c.range);
    ASSERT_TRUE(r.has_value()) << c.range;
    EXPECT_EQ(r->r1, c.r1) << c.range;
    EXPECT_EQ(r->c1, c.c1) << c.range;
    EXPECT_EQ(r->r2, c.r2) << c.range;
    EXPECT_EQ(r->c2, c.c2) << c.range;
  }
  // Whole columns (A:C) and whole rows (1:3) are refused because each piece needs both letters and
  // a row number. "A1:" differs from "A1": the colon calls for a second piece, and an empty one is
  // invalid.
  for (const char* bad : {"", ":", "A1:", ":B2", "A0:B2", "A1:B0", "A1:XFE1", "A:C", "1:3"})
    EXPECT_FALSE(ParseRange(bad).has_value()) << bad;
}

// Values such as 0.1 + 0.2 and 1.0 / 3 keep 15 digits although they lie in the plain decimal
// range. 999999999999999.9 is expected with 16, since rounding it to 15 would give 1e+15, an
// exponent form for a number still below 1e15.
TEST(FormatGeneral, ShowsFifteenDigitsAndPlainDecimalsWhereTheyFit) {
  const struct {
    double x;
    const char* text;
  } cases[] = {{0.1 + 0.2, "0.3"},
               {1234567890123456789.0, "1.23456789012346e+18"},
               {1e-05, "0.00001"},
               {1e-10, "1e-10"},
               {1e+20, "1e+20"},
               {1e15, "1e+15"},
               {-1e15, "-1e+15"},
               {1e-9, "0.000000001"},
               {1.5e-5, "0.000015"},
               {-2.5e-7, "-0.00000025"},
               {123456789012345.0, "123456789012345"},
               {1234567890123456.0, "1.23456789012346e+15"},
               {999999999999999.9, "999999999999999.9"},
               {0, "0"},
               {-0.0, "0"},
               {1, "1"},
               {-42.5, "-42.5"},
               {100, "100"},
               {0.0001, "0.0001"},
               {1.0 / 3, "0.333333333333333"},
               {2.0 / 3, "0.666666666666667"},
               {123.456, "123.456"},
               {std::numeric_limits<double>::quiet_NaN(), "NaN"},
               {std::numeric_limits<double>::infinity(), "INF"},
               {-std::numeric_limits<double>::infinity(), "-INF"}};
  for (const auto& c : cases) EXPECT_EQ(FormatGeneral(c.x), c.text) << Number17(c.x);
}

TEST(NumberTexts, ShortestAnd17DigitFormsReadBack) {
  EXPECT_EQ(Number17(0.1), "0.10000000000000001");
  EXPECT_EQ(Number17(1), "1");
  EXPECT_EQ(Number17(0.5), "0.5");
  EXPECT_EQ(Number17(1e20), "1e+20");
  EXPECT_EQ(Number17(1.0 / 3), "0.33333333333333331");
  EXPECT_EQ(ShortestNumber(0.1), "0.1");
  EXPECT_EQ(ShortestNumber(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(ShortestNumber(1e20), "1e+20");
  EXPECT_EQ(ShortestNumber(12), "12");
  EXPECT_EQ(ShortestNumber(-0.25), "-0.25");
  EXPECT_EQ(ShortestNumber(std::numeric_limits<double>::infinity()), "INF");
  EXPECT_EQ(Number17(std::numeric_limits<double>::quiet_NaN()), "NaN");
  for (double x :
       {0.1, 1.0 / 3, 2.0 / 3, 1e-300, 5e-324, 1.7976931348623157e308, -123456.789, 1e-7, 0.0, 123456789012345678.0}) {
    // An empty optional never equals a double, so a text that fails to parse fails this check too.
    // The comparison is exact, so 5e-324, the smallest positive double, must not collapse to zero.
    EXPECT_EQ(ParseNumber(ShortestNumber(x)), x) << ShortestNumber(x);
    EXPECT_EQ(ParseNumber(Number17(x)), x) << Number17(x);
    if (x == 1.7976931348623157e308) continue;  // 15 digits round it beyond the largest double
    auto g = ParseNumber(FormatGeneral(x));
    ASSERT_TRUE(g.has_value()) << FormatGeneral(x);
    // Rounding to 15 digits changes a value by at most 5 parts in 1e15, within this tolerance. For
    // 0.0 and 5e-324 the tolerance itself comes out as 0, so those must match exactly.
    EXPECT_NEAR(*g, x, std::fabs(x) * 1e-14) << FormatGeneral(x);
  }
  // The digits 1.7976931348623157 round up to 1.79769313486232, so only the text is compared;
  // ParseNumber gives nothing for a number that large.
  EXPECT_EQ(FormatGeneral(1.7976931348623157e308), "1.79769313486232e+308");
}

// Underflow is accepted as zero while overflow is refused. Both are tried with an exponent
// (1e-400, 1e400) and as long plain digit strings, so the rule cannot depend on the exponent
// alone.
TEST(ParseNumber, ReadsTrimmedDecimalsOnly) {
  const struct {
    const char* text;
    double x;
  } good[] = {{"12", 12},
              {"00123", 123},
              {" 1.5 ", 1.5},
              {"\t-0.25\n", -0.25},
              {"+3", 3},
              {".5", 0.5},
              {"5.", 5},
              {"1E3", 1000},
              {"1e-3", 0.001},
              {"-1e+2", -100},
              {"1e-400", 0},
              {"0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000"
               "0000000000000000000000000000000000000000000000000000000000000000000000000000000000"
               "0000000000000000000000000000000000000000000000000000000000000000000000000000000000"
               "000000000000000000000000000000000000000000000000000000000000000000000000000000001",
               0},
              {"1.7976931348623157e308", 1.7976931348623157e308}};
  for (const auto& c : good) {
    auto v = ParseNumber(c.text);
    ASSERT_TRUE(v.has_value()) << c.text;
    EXPECT_EQ(*v, c.x) << c.text;
  }
  // Negative zero compares equal to zero, so only the sign bit shows that the minus sign survived
  // the underflow.
  EXPECT_TRUE(std::signbit(*ParseNumber("-1e-400")));
  const std::string bad[] = {"",        "  ",       "abc",   "1e400", "-1e400", "1e",
                             "1e+",     "1.2.3",    "12abc", "1 2",   "inf",    "-inf",
                             "INF",     "Infinity", "nan",   "NaN",   "0x10",   "--1",
                             "+-1",     "+",        ".",     "1,5",   "2e308",  "1" + std::string(400, '0'),
                             "#DIV/0!", "TRUE"};
  for (const auto& t : bad) EXPECT_FALSE(ParseNumber(t).has_value()) << t;
}

TEST(Escaping, EscapesMarkupAndDropsWhatXmlCannotHold) {
  // The strings are std::string so that a row can hold a NUL byte, given with an explicit length.
  // Some literals are split after a hex escape because the escape would otherwise take a following
  // b, c or d as another hex digit.
  const struct {
    std::string in, text, esc;
  } cases[] = {
      {"plain", "plain", "plain"},
      {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e'f", "a&amp;b&lt;c&gt;d&quot;e'f"},
      {"&amp;", "&amp;amp;", "&amp;amp;"},
      {"line\nbreak\ttab\rcr", "line\nbreak\ttab\rcr", "line\nbreak\ttab\rcr"},
      {"a\x01"
       "b\x1f"
       "c\x0b"
       "d\x7f",
       "abcd\x7f", "abcd\x7f"},
      {std::string("a\0b", 3), "ab", "ab"},
      {"\xEF\xBF\xBE|\xEF\xBF\xBF", "|", "\xEF\xBF\xBE|\xEF\xBF\xBF"},  // U+FFFE, U+FFFF
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},                 // U+FFFD kept
      {"Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x90\x84", "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x90\x84",
       "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x90\x84"},  // ü ß € cow
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b",
       "a\xEF\xBF\xBD"
       "b"},                                                                 // stray byte
      {"\xC3", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},                              // cut sequence
      {"\xC3<", "\xEF\xBF\xBD&lt;", "\xEF\xBF\xBD&lt;"},                     // cut before ASCII
      {"\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong NUL
      {"\xED\xA0\x80", std::string(3, '?'), ""},                             // surrogate, below
      {"\xF4\x90\x80\x80", std::string(4, '?'), ""},                         // above U+10FFFF
  };
  const std::string fffd = "\xEF\xBF\xBD";
  for (const auto& c : cases) {
    std::string text = c.text, esc = c.esc;
    // An empty esc is a marker, not an expected result: both outputs become one U+FFFD per input
    // byte, three for the surrogate \xED\xA0\x80, and the question marks in text are discarded. A
    // row whose real output is empty therefore cannot be written in this table.
    if (esc.empty()) {  // every byte invalid on its own
      text.clear();
      for (std::size_t i = 0; i < c.in.size(); ++i) text += fffd;
      esc = text;
    }
    EXPECT_EQ(xmlText(c.in), text) << c.in;
    EXPECT_EQ(xmlEsc(c.in), esc) << c.in;
  }
}

// For 8.43 the steps are (59.01 + 5) / 7 = 9.1443, times 256 = 2340.9, truncated to 2340, divided
// by 256 = 9.140625. Division by 256 always ends within eight decimals, so the texts can be
// compared exactly.
TEST(Widths, FollowTheSevenPixelDigitRule) {
  const struct {
    double w;
    const char* xml;
  } cases[] = {{10, "10.7109375"}, {30, "30.7109375"}, {0, "0.7109375"}, {8.43, "9.140625"}, {1, "1.7109375"}};
  for (const auto& c : cases) EXPECT_EQ(WidthXml(c.w), c.xml) << c.w;
}

}  // namespace
}  // namespace zarn::xlsx
