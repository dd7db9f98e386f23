#include "lp/mps.h"

#include <gtest/gtest.h>

#include <string>

namespace zarn::lp {
namespace {

// Every section and bound type, with the objective row in the middle and an
// RHS entry on it.
constexpr const char* kFree = R"(* a comment
NAME          SMALL test model
ROWS
 L  LIM1
 N  COST
 G  LIM2
 E  MYEQN
 E  EQ2
COLUMNS
    X1        COST         1.0   LIM1         1.0
    X1        LIM2         1.0
    MARKER    'MARKER'     'INTORG'
    X2        COST         2.0   LIM1         1.0
    X2        MYEQN       -1.0
    MARKER    'MARKER'     'INTEND'
    X3        COST        -1.    MYEQN        1.
    X4        EQ2          +1e1  LIM2         -.5
    X5        COST         1D0   EQ2          1
    X6        EQ2          1
    X7        EQ2          1
RHS
    RHS       COST        -7.5
    RHS       LIM1         4.0   LIM2         1.0
    RHS       MYEQN        7.0   EQ2          3
RANGES
    RNG       LIM1         2.5   LIM2         3
    RNG       MYEQN       -2     EQ2          4
BOUNDS
 UP BND       X1           4.0
 LO BND       X2          -1.0
 FX BND       X3           2
 FR BND       X4
 MI BND       X5
 PL BND       X5
 BV BND       X6
 MI BND       X7
 UP BND       X7           9
ENDATA
)";

TEST(Mps, ReadsEverySection) {
  auto m = ParseMps(kFree, MpsFormat::kFree);
  ASSERT_TRUE(m.has_value()) << m.error().Text;
  EXPECT_EQ(m->Name, "SMALL test model");
  EXPECT_EQ(m->ObjectiveName, "COST");
  EXPECT_EQ(m->ObjectiveRhs, -7.5);
  EXPECT_EQ(m->RowNames, (std::vector<std::string>{"LIM1", "LIM2", "MYEQN", "EQ2"}));
  EXPECT_EQ(m->ColNames, (std::vector<std::string>{"X1", "X2", "X3", "X4", "X5", "X6", "X7"}));
  const Problem& p = m->Problem;
  EXPECT_EQ(p.C, (std::vector<double>{1, 2, -1, 0, 1, 0, 0}));
  EXPECT_EQ(p.A[0], (std::vector<double>{1, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(p.A[1], (std::vector<double>{1, 0, 0, -0.5, 0, 0, 0}));
  EXPECT_EQ(p.A[2], (std::vector<double>{0, -1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(p.A[3], (std::vector<double>{0, 0, 0, 10, 1, 1, 1}));
  // L with range: [rhs - |R|, rhs]; G: [rhs, rhs + |R|]; E: the sign picks the side.
  EXPECT_EQ(p.RowLo, (std::vector<double>{1.5, 1, 5, 3}));
  EXPECT_EQ(p.RowHi, (std::vector<double>{4, 4, 7, 7}));
  EXPECT_EQ(p.LB, (std::vector<double>{0, -1, 2, -kInf, -kInf, 0, -kInf}));
  EXPECT_EQ(p.UB, (std::vector<double>{4, kInf, 2, kInf, kInf, 1, 9}));
}

TEST(Mps, FixedFieldsAllowBlanksInNamesAndAMissingSetName) {
  const std::string text =
      "NAME          FIXED\n"
      "ROWS\n"
      " N  OBJ\n"
      " L  ROW ONE\n"
      "COLUMNS\n"
      "    COL A     OBJ       -1.0           ROW ONE   2.0\r\n"
      "RHS\n"
      "              ROW ONE   8.0\n"
      "BOUNDS\n"
      " UP BND       COL A     3.0\n"
      "ENDATA\n";
  auto m = ParseMps(text, MpsFormat::kFixed);
  ASSERT_TRUE(m.has_value()) << m.error().Text;
  EXPECT_EQ(m->RowNames, std::vector<std::string>{"ROW ONE"});
  EXPECT_EQ(m->ColNames, std::vector<std::string>{"COL A"});
  EXPECT_EQ(m->Problem.A[0][0], 2);
  EXPECT_EQ(m->Problem.RowHi[0], 8);
  EXPECT_EQ(m->Problem.UB[0], 3);
}

TEST(Mps, FreeFormRecognisesAMissingSetName) {
  const std::string text =
      "NAME\nROWS\n N obj\n G r\nCOLUMNS\n x obj 1 r 1\nRHS\n r 2\nBOUNDS\n UP x 5\n FR y\nENDATA\n";
  auto m = ParseMps(text, MpsFormat::kFree);
  ASSERT_FALSE(m.has_value());  // y is no column
  EXPECT_EQ(m.error().Text, "mps: line 11: unknown column \"y\"");
  auto ok = ParseMps("NAME\nROWS\n N obj\n G r\nCOLUMNS\n x obj 1 r 1\nRHS\n r 2\nBOUNDS\n UP x 5\nENDATA\n",
                     MpsFormat::kFree);
  ASSERT_TRUE(ok.has_value()) << ok.error().Text;
  EXPECT_EQ(ok->Problem.RowLo[0], 2);
  EXPECT_EQ(ok->Problem.UB[0], 5);
}

TEST(Mps, ErrorsNameTheLine) {
  const std::string head = "NAME T\nROWS\n N obj\n L r\nCOLUMNS\n";  // lines 1-5
  struct {
    const char* name;
    std::string text;
    const char* error;
  } cases[] = {
      {"unknown row", head + " x obj 1 q 1\nENDATA\n", "mps: line 6: unknown row \"q\""},
      {"bad number", head + " x obj 1 r 1..5\nENDATA\n", "mps: line 6: bad number \"1..5\""},
      {"NaN", head + " x obj nan\nENDATA\n", "mps: line 6: not a number: \"nan\""},
      {"odd pair", head + " x obj 1 r\nENDATA\n",
       "mps: line 6: expected a column name and one or two row-value pairs"},
      {"row type", "NAME\nROWS\n X r\nENDATA\n", "mps: line 3: unknown row type \"X\""},
      {"duplicate row", "NAME\nROWS\n N obj\n L r\n G r\nENDATA\n", "mps: line 5: duplicate row \"r\""},
      {"bound type", head + " x obj 1\nBOUNDS\n XX BND x 1\nENDATA\n", "mps: line 8: unknown bound type \"XX\""},
      {"bound value", head + " x obj 1\nBOUNDS\n UP BND x\nENDATA\n",
       "mps: line 8: unknown column \"BND\""},
      {"range on objective", head + " x obj 1\nRANGES\n RNG obj 1\nENDATA\n",
       "mps: line 8: the objective row \"obj\" cannot be used here"},
      {"section", head + "SECTION\n", "mps: line 6: unknown section \"SECTION\""},
      {"order", head + "ROWS\n", "mps: line 6: section ROWS out of order"},
      {"twice", head + " x r 1\n x r 2\nENDATA\n", "mps: line 7: second entry for column \"x\" in row \"r\""},
      {"truncated", head + " x obj 1\n", "mps: line 6: the file ends before ENDATA"},
      {"no objective", "NAME\nROWS\n L r\nCOLUMNS\n x r 1\nENDATA\n", "mps: no objective (N) row in ROWS"},
  };
  for (const auto& c : cases) {
    auto m = ParseMps(c.text, MpsFormat::kFree);
    ASSERT_FALSE(m.has_value()) << c.name;
    EXPECT_EQ(m.error().Text, c.error) << c.name;
  }
}

TEST(Mps, MissingFileIsAnError) {
  auto m = ReadMpsFile("/nonexistent/zarn/none.mps", MpsFormat::kFree);
  ASSERT_FALSE(m.has_value());
  EXPECT_EQ(m.error().Text, "mps: cannot read /nonexistent/zarn/none.mps");
}

}  // namespace
}  // namespace zarn::lp
