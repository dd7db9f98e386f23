/*
 * Pins down how typed text is read, refused and checked for range, with one table for each
 * outcome. A text belongs to exactly one of three outcomes: a Number (perhaps empty), a refusal
 * over commas with its full message, or a refusal as no number. Both overloads of ReadTyped are
 * run on the refused texts, since they must agree on which message the user sees. The messages are
 * compared word for word, so a change of wording in typed.cc has to be made here too.
 */
#include "model/typed.h"

#include <gtest/gtest.h>

namespace zarn::model {
namespace {

TEST(Typed, Reads) {
  struct Case {
    std::string_view text;
    Number want;
  };
  // The pairs sit on either side of the ambiguity rule: "2,95" and "2,9500" have two and four
  // digits after the comma and are read, while "2,950" with three is in the next test's table.
  const Case cases[] = {
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"12.5", 12.5},
      {" 12,5 ", 12.5},        // a comma is the decimal mark
      {"2,5", 2.5},
      {"0,500", 0.5},          // "0,500" groups no thousands
      {"1234,567", 1234.567},  // neither does a head of four digits
      {"2,95", 2.95},
      {"2,9500", 2.95},
      {",5", 0.5},
      {"-3", -3.0},
      {"+3", 3.0},
      {"1e3", 1000.0},
      {"2950", 2950.0},
  };
  for (const Case& c : cases) {
    auto v = ReadTyped(c.text);
    // This asks whether the text was accepted, not whether it holds a value: a blank text passes
    // here and then compares equal to nullopt.
    ASSERT_TRUE(v.has_value()) << c.text;
    // Exact comparison of doubles works because the parser and the compiler both round the same
    // decimal to the nearest double.
    EXPECT_EQ(*v, c.want) << c.text;
  }
}

TEST(Typed, RefusesCommasThatReadTwoWays) {
  struct Case {
    std::string_view text, message;
  };
  // The first reading drops trailing zeros (150.000 is shown as 150), but the advice at the end
  // repeats the digits as typed, with the comma turned into a point.
  const Case cases[] = {
      {"2,950", "\"2,950\" can be read as 2950 or as 2.95. Please type it without the comma: 2950, or 2.950 with a point."},
      {"-1,500", "\"-1,500\" can be read as -1500 or as -1.5. Please type it without the comma: -1500, or -1.500 with a point."},
      {"150,000", "\"150,000\" can be read as 150000 or as 150. Please type it without the comma: 150000, or 150.000 with a point."},
      {"1,234,567", "\"1,234,567\" has more than one comma. Please type it without commas: 1234567."},
      {"1,234.5", "\"1,234.5\" has both a comma and a point. Please type it without commas: 1234.5."},
      {"1.234,5", "\"1.234,5\" has both a comma and a point. Please type it with one point as the decimal mark and no "
                  "thousands separators."},
      {"1,2,3", "\"1,2,3\" has more than one comma. Please type it with one point as the decimal mark and no thousands "
                "separators."},
  };
  for (const Case& c : cases) {
    auto v = ReadTyped(c.text);
    ASSERT_FALSE(v.has_value()) << c.text;
    EXPECT_EQ(v.error().Fault, TypedFault::kCommas) << c.text;
    EXPECT_EQ(v.error().Text, c.message) << c.text;
    // The message reaches the user whatever the route calls a non-number.
    EXPECT_EQ(ReadTyped(c.text, "Only Numbers Allowed").error(), c.message) << c.text;
  }
}

TEST(Typed, RefusesWhatIsNotANumber) {
  // The texts fail at different steps: "nan" and "0x10" at the character check, "1e400" as out of
  // range, "1.2.3" on leftover characters, and "," because nothing is left without its comma. The
  // last entry is a no-break space, which is trimmed, before a letter.
  for (std::string_view text : {"abc", "12a", "1e400", "-1e400", "nan", "inf", "-inf", "0x10", "+-1", "++1", "1..2",
                                "1.2.3", "12abc", "5 kg", "1 000", "NaN", ",", "a,bc", "1,2a", "--5", "\xC2\xA0x"}) {
    auto v = ReadTyped(text);
    ASSERT_FALSE(v.has_value()) << text;
    EXPECT_EQ(v.error().Fault, TypedFault::kNotNumber) << text;
    EXPECT_EQ(ReadTyped(text, "Please enter a number").error(), "Please enter a number") << text;
  }
}

TEST(Typed, Ranges) {
  struct Case {
    Range kind;
    double v;
    std::string_view what;
    std::optional<std::string_view> message;
  };
  // Values exactly on a bound, such as 1e10 for a rate or 100 for a percentage, are accepted; the
  // lower bound of a weight is the exception.
  const Case cases[] = {
      {Range::kRate, 0, "", std::nullopt},
      {Range::kRate, 1e10, "", std::nullopt},
      {Range::kRate, -5, "", "This rate is outside the usual 0 to 10,000,000,000 range."},
      {Range::kRate, 1e308, "", "This rate is outside the usual 0 to 10,000,000,000 range."},
      {Range::kWeight, 0.001, "Batch", std::nullopt},
      {Range::kWeight, 0, "Batch", "Batch weight must be greater than zero."},
      {Range::kWeight, -2, "Bag", "Bag weight must be greater than zero."},
      {Range::kWeight, 2e6, "Batch", "Batch weight must be at most 1,000,000 kg."},
      {Range::kLimit, 0, "", std::nullopt},
      {Range::kLimit, -1, "", "Minimum and maximum limits must be zero or greater, or blank."},
      {Range::kLimit, 1e7, "", "Minimum and maximum limits must be at most 1,000,000, or blank."},
      {Range::kQuantity, 150000, "", std::nullopt},
      {Range::kQuantity, -1, "", "This quantity must lie between 0 and 1,000,000,000."},
      {Range::kPercent, 100, "", std::nullopt},
      {Range::kPercent, -5, "", "A value in % must lie between 0 and 100."},
      {Range::kPercent, 100.5, "EE", "EE must lie between 0 and 100."},
      {Range::kValue, -250, "", std::nullopt},  // a balance such as DEB
      {Range::kValue, 1e308, "", "This value is outside the usual -1,000,000 to 1,000,000 range."},
      {Range::kValue, -2e6, "", "This value is outside the usual -1,000,000 to 1,000,000 range."},
  };
  for (const Case& c : cases) {
    auto m = OutOfRange(c.kind, c.v, c.what);
    // Presence is compared first and ends the test on a mismatch, so the next line may dereference
    // both.
    ASSERT_EQ(m.has_value(), c.message.has_value()) << c.v;
    if (m) EXPECT_EQ(*m, *c.message) << c.v;
  }
  EXPECT_EQ(NutrientRange(" % "), Range::kPercent);
  EXPECT_EQ(NutrientRange("kcal/kg"), Range::kValue);
}

}  // namespace
}  // namespace zarn::model
