#include "store/feed_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zarn::store {
namespace {

namespace fs = std::filesystem;

TEST(StorePath, RefusesEveryNameThatIsNotAPlainFileOfTheFolder) {
  struct Case {
    std::string name;
    std::string_view want;  // empty: accepted
  } cases[] = {
      {"Broiler»Summer»15-03-2025 10-00-00 AM»P1R1.xlsx", ""},
      {"   ", kNoRation},
      {"", kNoRation},
      {"sub/x.xlsx", kBadRationName},
      {"..\\x.xlsx", kBadRationName},
      {".", kBadRationName},
      {"..", kBadRationName},
      {"C:x.xlsx", kBadRationName},       // drive-relative on Windows
      {"x.xlsx:stream", kBadRationName},  // a data stream
      {"x\n.xlsx", kBadRationName},
      {std::string("x\0y.xlsx", 8), kBadRationName},
      {"x.xlsx ", kBadRationName},  // Windows drops the blank
      {"x.xlsx.", kBadRationName},  // and the dot
  };
  for (const Case& c : cases) {
    auto p = storePath("/feed/store//", c.name);
    if (c.want.empty()) {
      ASSERT_TRUE(p.has_value()) << c.name;
      EXPECT_EQ(*p, "/feed/store/" + c.name);
    } else {
      ASSERT_FALSE(p.has_value()) << c.name;
      EXPECT_EQ(p.error().Text, c.want) << c.name;
    }
  }
}

const std::vector<std::string> kFiles = {
    "Broiler»Summer»15-03-2025 10-00-00 AM»P1R1.xlsx",
    "Layer»»01-04-2025 09-00-00 AM»P1R2.xlsx",
    "Grower»x»02-04-2025 09-00-00 AM»P1R12.xlsx",
    "Other plant»»02-04-2025 09-00-00 AM»P2R1.xlsx",
    "Zero»»02-04-2025 09-00-00 AM»P01R1.xlsx",  // not the canonical tag
    "Lower»»02-04-2025 09-00-00 AM»p1r1.xlsx",
    "Upper ext»»02-04-2025 09-00-00 AM»P1R1.XLSX",
    "Three»parts»P1R1.xlsx",
    "Slot zero»»02-04-2025 09-00-00 AM»P1R0.xlsx",
    "Mix A»»15-03-2025 11-00-00 AM»P1.xlsx",
    "Mix B»»15-3-2025 11-00-00 AM»P1.xlsx",
    "Mix C»»15-04-2024 11-00-00 AM»P1.xlsx",
    "Mix D»»no date»P1.xlsx",
    "Mix E»»15-03-2025 11-00-00 AM»P01.xlsx",
};

std::vector<std::string> files(const std::vector<StoreRow>& rows) {
  std::vector<std::string> out;
  for (const StoreRow& r : rows) out.push_back(r.Name);
  return out;
}

TEST(RationRows, OnlyCanonicalTagsOfThePlantWithTheirSlot) {
  auto all = [](std::int64_t) { return true; };
  auto rows = rationRows(kFiles, 1, all, "");
  EXPECT_EQ(files(rows), (std::vector<std::string>{"Broiler", "Layer", "Grower"}));
  EXPECT_EQ(rows[0].Slot, 1);
  EXPECT_EQ(rows[2].Slot, 12);
  EXPECT_EQ(rows[0].Suffix, "P1R1.xlsx");
  EXPECT_EQ(rows[0].Date, "15-03-2025 10-00-00 AM");
  EXPECT_EQ(files(rationRows(kFiles, 2, all, "")), (std::vector<std::string>{"Other plant"}));
  // An unticked model hides its rations.
  EXPECT_EQ(files(rationRows(
                kFiles, 1, [](std::int64_t s) { return s != 1; }, "")),
            (std::vector<std::string>{"Layer", "Grower"}));
  // The search runs over every part, the tag included: r1 finds R1 and R12.
  EXPECT_EQ(files(rationRows(kFiles, 1, all, "r1")), (std::vector<std::string>{"Broiler", "Grower"}));
  EXPECT_EQ(files(rationRows(kFiles, 1, all, "SUMMER")), (std::vector<std::string>{"Broiler"}));
  EXPECT_EQ(files(rationRows(kFiles, 1, all, "-04-")), (std::vector<std::string>{"Layer", "Grower"}));
}

TEST(AnalysisRows, MonthAndYearFiltersReadTheDateAsNumbers) {
  struct Case {
    std::string month, year, search;
    std::vector<std::string> want;
  } cases[] = {
      {"All", "", "", {"Mix A", "Mix B", "Mix C", "Mix D"}},
      {"", "", "", {"Mix A", "Mix B", "Mix C", "Mix D"}},
      {"Mar", "", "", {"Mix A", "Mix B"}},
      {"Apr", "", "", {"Mix C"}},
      {"All", "2025", "", {"Mix A", "Mix B"}},
      {"All", "2024", "", {"Mix C"}},
      {"Mar", "2024", "", {}},
      {"Mar", "", "mix b", {"Mix B"}},
      {"All", "", "no date", {"Mix D"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(files(analysisRows(kFiles, 1, c.month, c.year, c.search)), c.want) << c.month << " " << c.year;
}

TEST(CellEqual, NumbersAsNumbersElseExactText) {
  EXPECT_TRUE(cellEqual("03", "3"));
  EXPECT_TRUE(cellEqual("2025", " 2025.0"));
  EXPECT_FALSE(cellEqual("Mar", "mar"));
  EXPECT_TRUE(cellEqual("x", "x"));
  EXPECT_FALSE(cellEqual("3", "4"));
}

TEST(StoreListing, WorkbooksOnlySortedWithoutRegardToCase) {
  const fs::path dir = fs::temp_directory_path() / "zarn-feed-store-listing";
  fs::remove_all(dir);
  fs::create_directories(dir / "folder.xlsx");
  for (const char* n : {"b.xlsx", "A.XLSX", "a.xlsx", "notes.txt", ".c.xlsx.icloud", "d.xlsx.bak"})
    std::ofstream(dir / n) << "x";
  EXPECT_EQ(storeListing(dir.string()), (std::vector<std::string>{"A.XLSX", "a.xlsx", "b.xlsx", "c.xlsx"}));
  EXPECT_TRUE(storeFileThere(dir.string(), "c.xlsx"));
  EXPECT_TRUE(storeFileThere(dir.string(), "b.xlsx"));
  EXPECT_FALSE(storeFileThere(dir.string(), "folder.xlsx"));
  EXPECT_FALSE(storeFileThere(dir.string(), "../b.xlsx"));
  EXPECT_TRUE(storeListing((dir / "missing").string()).empty());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zarn::store
