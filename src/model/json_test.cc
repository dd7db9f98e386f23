/*
 * Pins down the JSON text that Writer produces and the values and error messages that Reader gives
 * back, using doubles, strings, dictionaries and the model's records as samples. Values mostly
 * pass through the helpers Write and Read, which use a new Writer or Reader per call, and several
 * writer tests feed the written text straight back to the reader. Most tests loop over a table of
 * cases. An EXPECT lets the loop go on to the next case, while an ASSERT ends the test where later
 * checks would use a value that was not read.
 */
#include "model/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <charconv>
#include <cstring>
#include <limits>
#include <random>

#include "model/fields.h"

namespace zarn::model::json {
namespace {

// A failed write is recorded as a test failure but does not stop the caller, which still gets
// whatever text Take returns and goes on to compare it.
template <class T>
std::string Write(const T& v) {
  Writer w;
  w.Value(v);
  EXPECT_FALSE(w.Failed()) << w.ErrorText();
  return w.Take();
}

// Fills v in place, so fields set by the caller beforehand can be checked for surviving the read.
// The error text is copied out only on failure; after a successful read *error keeps its old
// content.
template <class T>
bool Read(std::string_view text, T& v, std::string* error = nullptr) {
  Reader r(text);
  bool ok = r.Document(v);
  if (!ok && error != nullptr) *error = r.ErrorText();
  return ok;
}

TEST(JsonWriter, NumbersAreShortestAndReadBackExactly) {
  struct Case {
    double value;
    std::string_view text;
  };
  // The cases straddle the switch to exponent form: 0.000001 and 1e20 are written in plain digits,
  // 1e-7 and 1e21 with an exponent. 5e-324 and 1.7976931348623157e308 are the smallest and largest
  // positive doubles.
  const Case cases[] = {
      {0, "0"},
      {-0.0, "-0"},
      {1.5, "1.5"},
      {40, "40"},
      {100000, "100000"},
      {123456.78, "123456.78"},
      {0.1 + 0.2, "0.30000000000000004"},
      {0.000001, "0.000001"},
      {1e-7, "1e-7"},
      {1.25e-10, "1.25e-10"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {-2000, "-2000"},
  };
  for (const Case& c : cases) {
    std::string text = Write(c.value);
    EXPECT_EQ(text, c.text) << c.value;
    // Starts at a value that no case uses, so a read that reports success without storing anything
    // is caught.
    double back = 1;
    ASSERT_TRUE(Read(text, back)) << text;
    EXPECT_EQ(back, c.value) << text;
    // -0.0 == 0.0 is true, so the comparison above cannot notice a lost minus sign; the sign bit
    // can.
    EXPECT_EQ(std::signbit(back), std::signbit(c.value)) << text;
  }
}

// The quick paths for short decimals must give exactly what the general
// shortest-digits conversion gives, both ways.
TEST(JsonWriter, ShortDecimalsMatchTheGeneralConversion) {
  // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<std::int64_t> mantissa(-999999999999, 999999999999);
  std::uniform_int_distribution<int> decimals(0, 9);
  std::uniform_int_distribution<std::uint64_t> bits;
  for (int i = 0; i < 200000; ++i) {
    double v = 0;
    // One round in four takes 64 random bits as a double, which reaches long mantissas that the
    // short decimals of the other rounds do not.
    if (i % 4 == 3) {
      std::uint64_t b = bits(rng);
      std::memcpy(&v, &b, sizeof v);
      // Outside this range the writer changes to exponent form, while the reference below is made
      // with chars_format::fixed, so the texts would differ without either being wrong.
      if (!std::isfinite(v) || std::fabs(v) < 1e-6 || std::fabs(v) >= 1e21) continue;
    } else {
      // The shift and the divisor come from two separate draws. The shift varies the size of the
      // mantissa (999999999999 >> 9 is 1953124999), the power of ten the number of decimals.
      v = static_cast<double>(mantissa(rng) >> decimals(rng)) / std::pow(10.0, decimals(rng));
    }
    char want[64];
    // to_chars writes no terminating zero, so the end pointer it returns gives the length of the
    // expected text.
    char* end = std::to_chars(want, want + sizeof want, v, std::chars_format::fixed).ptr;
    std::string text = Write(v);
    ASSERT_EQ(text, std::string_view(want, static_cast<std::size_t>(end - want))) << v;
    double back = 0;
    ASSERT_TRUE(Read(text, back)) << text;
    ASSERT_EQ(back, v) << text;
    // from_chars serves as a second reference: Read must agree with it on the same text, not just
    // undo what Write did.
    double general = 0;
    std::from_chars(text.data(), text.data() + text.size(), general);
    ASSERT_EQ(back, general) << text;
  }
}

TEST(JsonWriter, RefusesNotANumberAndInfinities) {
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
    Profile p;
    p.Name = "P";
    // A valid neighbour in the same row makes the expected path precise: the error has to name
    // values[3][7], the entry that failed, not just the row.
    p.Values[3][5] = 1;
    p.Values[3][7] = bad;
    Writer w;
    w.Value(p);
    EXPECT_TRUE(w.Failed()) << bad;
    EXPECT_NE(w.ErrorText().find("values[3][7]"), std::string::npos) << w.ErrorText();
  }
}

TEST(JsonWriter, EscapesTexts) {
  struct Case {
    std::string_view in, out;
  };
  const Case cases[] = {
      {"plain", R"("plain")"},
      {"<b>&amp;</b>", R"("\u003cb\u003e\u0026amp;\u003c/b\u003e")"},
      {"say \"hi\" \\ /", R"("say \"hi\" \\ /")"},
      {"a\nb\rc\td", R"("a\nb\rc\td")"},
      {std::string_view("\x01\x1f\b\f", 4), R"("\u0001\u001f\u0008\u000c")"},
      {"Gewürz, 飼料, 🐄", "\"Gewürz, 飼料, 🐄\""},
      // Invalid UTF-8: a lone continuation byte, a truncated sequence, an
      // overlong slash and an encoded surrogate.
      {"a\x80z", R"("a\ufffdz")"},
      {"a\xE2\x82", R"("a\ufffd\ufffd")"},
      {"\xC0\xAF", R"("\ufffd\ufffd")"},
      {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},
  };
  for (const Case& c : cases) {
    std::string text = Write(std::string(c.in));
    EXPECT_EQ(text, c.out) << c.in;
    std::string back;
    ASSERT_TRUE(Read(text, back)) << text;
    // Replaced bytes cannot be recovered, so those cases only have to be readable; the others must
    // return the original text.
    if (text.find("fffd") == std::string::npos) {
      EXPECT_EQ(back, c.in);
    }
  }
}

TEST(JsonWriter, OmitsEmptyMembersAndWritesAbsentListsAsNull) {
  struct Case {
    std::string name;
    std::string got, want;
  };
  Model model;
  model.Slot = 2;
  model.Rate = 0;  // a rate of 0 is a value, so it is written
  Model full = model;
  full.IngLimits[7] = Limit{.Min = 1.5, .Max = std::nullopt};
  full.Current = CurrentRation{.File = "f.xlsx"};
  PriceList emptyDicts;
  // Create makes a dictionary that exists but is empty. Prices then appears as {} instead of null,
  // while GST is left out in both states.
  emptyDicts.Prices.Create();
  emptyDicts.GST.Create();
  // Omission depends on the member, not just on its value: an empty name, a false flag and a rate
  // of 0 are written, and an absent subs becomes null, but a limit without Max has no "max" at
  // all.
  const Case cases[] = {
      {"model", Write(model),
       R"({"slot":2,"name":"","code":"","rate":0,"cost":[null,null,null,null,null,null,null,null,)"
       R"(null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null]})"},
      {"model with limit", Write(full).substr(Write(full).find("\"ingLimits")),
       R"("ingLimits":{"7":{"min":1.5}},"current":{"file":"f.xlsx"}})"},
      {"price list", Write(PriceList{}), R"({"name":"","inUse":false,"prices":null,"dates":null})"},
      {"price list with empty dictionaries", Write(emptyDicts),
       R"({"name":"","inUse":false,"prices":{},"dates":null})"},
      {"category", Write(NutCategory{.Name = "Minerals", .CP = true, .Subs = {}}),
       R"({"name":"Minerals","cp":true,"subs":null})"},
      {"category with empty subs", Write(NutCategory{.Name = "M", .CP = false, .Subs = std::vector<NutSub>{}}),
       R"({"name":"M","cp":false,"subs":[]})"},
      {"stock plan", Write(StockPlan{}), "{}"},
      {"print choice", Write(PrintChoice{.Area = 2, .ProdPct = true, .Cats = {"A"}}),
       R"({"area":2,"prodPct":true,"cats":["A"]})"},
      {"ingredient", Write(Ingredient{.Code = 1, .Name = "Maize", .Eq = {true}, .PQF = 0, .Key = 3}),
       R"({"code":1,"name":"Maize","eq":[true,false,false,false,false,false,false,false,false],)"
       R"("pqf":0,"key":3})"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(JsonWriter, WritesDictionaryKeysInTextOrder) {
  Dict<double> d;
  // Keys sort as text, character by character: "100" comes before "11" because '0' < '1', and "2"
  // comes after both.
  for (std::int64_t k : {2, 10, 1, 100, 9, 11}) d[k] = static_cast<double>(k);
  EXPECT_EQ(Write(d), R"({"1":1,"10":10,"100":100,"11":11,"2":2,"9":9})");
  // The same key set again comes from the cache of orders.
  EXPECT_EQ(Write(d), R"({"1":1,"10":10,"100":100,"11":11,"2":2,"9":9})");
  Dict<bool> negative{{-5, true}, {-40, false}, {3, true}};
  EXPECT_EQ(Write(negative), R"({"-40":false,"-5":true,"3":true})");
  // Has as many keys as the dictionary before it but different ones, so an order remembered for
  // that one must not be applied here.
  Dict<double> same{{4, 1}, {5, 2}, {9, 3}};
  EXPECT_EQ(Write(same), R"({"4":1,"5":2,"9":3})");
}

TEST(JsonReader, RefusesBadSyntax) {
  // The member "zz" is unknown to Ingredient, so those cases show that a skipped value is still
  // checked for syntax, down to a brace closing a nested list.
  const std::string_view cases[] = {
      "",
      "{",
      R"({"name":"x",})",
      R"({"name":"x"} x)",
      R"({"name" "x"})",
      R"({name:"x"})",
      R"({"name":"x})",
      R"({"name":"a\qb"})",
      R"({"name":"a\u12G4"})",
      "{\"name\":\"a\x01\"}",
      R"({"key":01})",
      R"({"key":1.})",
      R"({"key":-})",
      R"({"key":.5})",
      R"({"key":+1})",
      R"({"key":1e})",
      R"({"key":NaN})",
      R"({"zz":tru})",
      R"({"name":nul})",
      R"({"zz":[1,2,]})",
      R"({"zz":[1 2]})",
      R"({"zz":{"a":1,}})",
      R"({"zz":[[[[{"a":[}]]]]})",
  };
  for (std::string_view text : cases) {
    Ingredient ing;
    std::string error;
    EXPECT_FALSE(Read(text, ing, &error)) << text;
    // The prefix separates these errors from the type errors of the next test: NaN, for instance,
    // must fail as syntax, not as a wrong type for "key".
    EXPECT_TRUE(error.starts_with("JSON syntax error")) << text << ": " << error;
  }
}

TEST(JsonReader, RefusesWrongTypes) {
  struct Case {
    std::string_view text;
    std::string_view error;
  };
  // An integer must be written without fraction or exponent, so 1e2 is refused although it equals
  // 100. 9223372036854775808 is 2^63, one more than a signed 64-bit integer holds. An error at the
  // top level has no path, hence no "at" in the last case.
  const Case cases[] = {
      {R"({"pqf":"1.5"})", "wrong JSON type: expected a number, found a text at pqf"},
      {R"({"code":1.5})", "wrong JSON type: expected an integer, found the number 1.5 at code"},
      {R"({"code":1e2})", "wrong JSON type: expected an integer, found the number 1e2 at code"},
      {R"({"code":"1"})", "wrong JSON type: expected an integer, found a text at code"},
      {R"({"code":9223372036854775808})", "the number 9223372036854775808 is too large for an integer at code"},
      {R"({"name":5})", "wrong JSON type: expected a text, found a number at name"},
      {R"({"eq":[true,1]})", "wrong JSON type: expected a boolean, found a number at eq[1]"},
      {R"({"eq":{}})", "wrong JSON type: expected a list, found an object at eq"},
      {R"({"pqf":1e999})", "the number 1e999 is too large at pqf"},
      {R"([1])", "wrong JSON type: expected a record, found a list"},
  };
  for (const Case& c : cases) {
    Ingredient ing;
    std::string error;
    EXPECT_FALSE(Read(c.text, ing, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  Profile p;
  std::string error;
  EXPECT_FALSE(Read(R"({"values":{"3":{"x5":1}}})", p, &error));
  // A bad key is reported at the dictionary that contains it, values[3], since it names no entry;
  // a bad value under a good key gets the full path values[3][5].
  EXPECT_EQ(error, "wrong JSON type: the member name \"x5\" is not a code at values[3]");
  EXPECT_FALSE(Read(R"({"values":{"3":{"5":true}}})", p, &error));
  EXPECT_EQ(error, "wrong JSON type: expected a number, found a boolean at values[3][5]");
}

TEST(JsonReader, DecodesStrings) {
  struct Case {
    std::string_view text;
    std::string_view want;
  };
  // A surrogate pair is joined into one character: 0x10000 + 0x3D * 0x400 + 0x04 = 0x1F404. Half a
  // pair or an invalid byte becomes U+FFFD (EF BF BD) and the text after it is kept. The literal
  // with \xFF is split because the b would otherwise be read as another hex digit.
  const Case cases[] = {
      {R"("plain")", "plain"},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u003c\u00e9\u20AC")", "<é€"},
      {R"("\ud83d\udc04")", "🐄"},
      {R"("\ud83d x")", "\xEF\xBF\xBD x"},
      {R"("\udc04")", "\xEF\xBF\xBD"},
      {"\"a\xFF" "b\"", "a\xEF\xBF\xBD" "b"},
      {"\"é\\n\xC3\"", "é\n\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    std::string got;
    ASSERT_TRUE(Read(c.text, got)) << c.text;
    EXPECT_EQ(got, c.want) << c.text;
  }
}

TEST(JsonReader, MatchesMembersWithoutCaseAndIgnoresUnknownOnes) {
  Ingredient ing;
  // The unknown members stand between known ones, so "KEY" is read correctly only if skipping ends
  // exactly after each unknown value.
  ASSERT_TRUE(Read(R"({"CODE":3,"Name":"Maize","pQf":2.5,"extra":{"deep":[[[{"x":null}]],"\u0041"]},)"
                   R"("unknown":[1,-2.5e3,true,false,null],"KEY":7})",
                   ing));
  EXPECT_EQ(ing.Code, 3);
  EXPECT_EQ(ing.Name, "Maize");
  EXPECT_EQ(ing.PQF, 2.5);
  EXPECT_EQ(ing.Key, 7);
}

TEST(JsonReader, NullMeansAbsentAndKeepsOtherFields) {
  Model m;
  m.Slot = 4;
  m.Rate = 3;
  m.IngSel = {1, 2};
  // The fields are set beforehand to make the effect of null visible: the plain integer Slot keeps
  // its 4, the optional Rate loses its value and the list IngSel stops existing.
  ASSERT_TRUE(Read(R"({"slot":null,"rate":null,"ingSel":null,"cost":null,"current":null})", m));
  EXPECT_EQ(m.Slot, 4);
  EXPECT_FALSE(m.Rate.has_value());
  EXPECT_FALSE(m.IngSel.Exists());

  PriceList l;
  ASSERT_TRUE(Read(R"({"prices":{},"dates":null})", l));
  EXPECT_TRUE(l.Prices.Exists());
  EXPECT_FALSE(l.Dates.Exists());
  // A member left out when empty cannot show an empty value, so [] and {}
  // read as absent there, as after writing.
  ASSERT_TRUE(Read(R"({"gst":{},"prices":{"1":2}})", l));
  EXPECT_FALSE(l.GST.Exists());
  ASSERT_TRUE(Read(R"({"ingSel":[],"ratios":[]})", m));
  EXPECT_FALSE(m.IngSel.Exists());
  EXPECT_FALSE(m.Ratios.Exists());
}

TEST(JsonReader, FixedArraysTakeWhatIsThere) {
  Ingredient ing;
  // A short list leaves the remaining elements false here; a list longer than nine is accepted and
  // its surplus dropped.
  ASSERT_TRUE(Read(R"({"eq":[true,false,true]})", ing));
  EXPECT_EQ(ing.Eq, (std::array<bool, 9>{true, false, true}));
  ASSERT_TRUE(Read(R"({"eq":[false,true,true,true,true,true,true,true,true,true,true]})", ing));
  EXPECT_EQ(ing.Eq, (std::array<bool, 9>{false, true, true, true, true, true, true, true, true}));
}

TEST(JsonReader, RepeatedDictionaryKeysKeepTheLastValue) {
  Dict<double> d;
  // Keys are compared as integers after parsing, so "+7" is stored as 7, and they may arrive in
  // any order. Key 2 appears twice and ends as 3.
  ASSERT_TRUE(Read(R"({"2":1,"10":5,"2":3,"+7":1,"-1":0})", d));
  EXPECT_EQ(d, (Dict<double>{{-1, 0}, {2, 3}, {7, 1}, {10, 5}}));
}

TEST(JsonReader, SkipsDeepNestingWithoutRecursion) {
  // With 200000 nested lists, a skip that called itself once per level could exhaust the stack.
  std::string deep = R"({"zz":)" + std::string(200000, '[') + std::string(200000, ']') + "}";
  Ingredient ing;
  EXPECT_TRUE(Read(deep, ing));
}

}  // namespace
}  // namespace zarn::model::json
