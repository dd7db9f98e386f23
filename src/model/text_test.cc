/*
 * Runs tables of texts through Blank and EqualFold, chiefly inputs where handling UTF-8 by bytes
 * and by characters gives different answers.
 */
#include "model/text.h"

#include <gtest/gtest.h>

namespace zarn::model {
namespace {

TEST(Text, Blank) {
  struct Case {
    std::string_view text;
    bool blank;
  };
  const Case cases[] = {
      {"", true},
      {" \t\r\n\v\f", true},
      {"\xC2\xA0\xE2\x80\x83\xE3\x80\x80", true},  // no-break, em and ideographic spaces
      {" x ", false},
      {"\xC2", false},  // a broken sequence is not white space
      {"_", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Blank(c.text), c.blank) << c.text;
}

TEST(Text, EqualFold) {
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  // The signs × (U+00D7) and ÷ (U+00F7) lie 0x20 apart, just like a Latin-1 capital and its small
  // letter, so a fold that only adds 0x20 would wrongly make them equal. The byte 0xFF never
  // occurs in UTF-8 and has to match itself exactly.
  const Case cases[] = {
      {"Minerals", "mINERALS", true},
      {"Vitamins", "Vitamin", false},
      {"ÉNERGIE", "énergie", true},
      {"Ölkuchen", "ölkuchen", true},
      {"ŁÓDŹ", "łódź", true},
      {"ΠΡΩΤΕΪΝΗ", "πρωτεϊνη", true},
      {"БЕЛОК", "белок", true},
      {"Ёж", "ёж", true},
      {"a\xFF", "A\xFF", true},
      {"a\xFF", "a\xFE", false},
      {"×", "÷", false},
      {"", "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(EqualFold(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

}  // namespace
}  // namespace zarn::model
