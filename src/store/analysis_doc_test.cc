#include "store/analysis_doc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/crypto.h"
#include "store/ration_doc.h"
#include "xlsx/cells.h"

namespace zarn::store {
namespace {

namespace fs = std::filesystem;
namespace form = xlsx::form;

// An analysis of n ingredients and m nutrients. Ingredient k (from 0) has
// code k + 1, an IR of 100 / n %, rate 10 + k, and every other one a fixed
// value; nutrient k has code k + 4 and value 10 k.
Analysis analysis(int n, int m) {
  Analysis a;
  a.Plant = "Main Mill";
  a.Name = "Layer Mash";
  a.Remarks = "trial";
  a.Date = "15-12-2026 03-04-05 PM";
  a.Tag = "P2";
  a.Batch = 1000;
  a.Bag = 50;
  a.Profile = "Layers";
  a.PriceList = "December";
  for (int k = 0; k < n; ++k) {
    AnIng g{k + 1, "Ingredient " + std::to_string(k + 1), 100.0 / n, {}, {}, 10.0 + k};
    if (k % 2 == 1) g.Fixed = 1.5;
    a.Ings.push_back(g);
  }
  for (int k = 0; k < m; ++k) a.Nuts.push_back(AnNut{k + 4, "Nutrient " + std::to_string(k + 4), 10.0 * k});
  a.FOH = 120;
  a.Market = 3000;
  a.PQF = 4.6;
  a.PCF = 5.5;
  return a;
}

const form::Value& at(const form::Sheet& s, std::string_view ref) {
  static const form::Value blank;
  auto p = xlsx::ParseRef(ref);
  auto it = s.cells.find({p->row, p->col});
  return it == s.cells.end() ? blank : it->second;
}
bool isBlank(const form::Value& v) { return v.kind == form::Kind::kBlank; }
bool isError(const form::Value& v, std::string_view text) { return v.kind == form::Kind::kError && v.Str == text; }
double number(const form::Value& v) { return v.kind == form::Kind::kNumber ? v.Num : -1e300; }

Result<Analysis> readBack(const Analysis& a) {
  auto bytes = BuildAnalysis(a, "Rs");
  if (!bytes) return Unexpected(bytes.error());
  auto wb = xlsx::OpenBytes(*bytes);
  if (!wb) return Unexpected(wb.error());
  auto sheet = xlsx::SheetNamed(*wb, "Analysis");
  if (!sheet) return Unexpected(sheet.error());
  return AnalysisFromSheet(**sheet);
}

struct TempDir {
  fs::path path = fs::temp_directory_path() / ("zarn-analysis-doc-" + RandomHex(4).value_or("x"));
  TempDir() { fs::create_directories(path); }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string file(const std::string& name) const { return (path / name).string(); }
};

TEST(AnalysisDoc, QualityTexts) {
  struct {
    double pqf;
    const char* want;
  } pqf[] = {{4.7, "Marg.         4.70 "},   {4.70001, "Satisf         4.70 "}, {4.5, "Marg.         4.50 "},
             {4.4999, "Poor         4.50 "}, {-0.001, "Poor         0.00 "},    {4.005, "Poor         4.01 "}};
  for (const auto& c : pqf) EXPECT_EQ(qualityText(pqfStatus(c.pqf), c.pqf), c.want) << c.pqf;
  EXPECT_EQ(qualityText(pcfStatus(4.999), 4.999), "Low         5.00 ");
  EXPECT_EQ(qualityText(pcfStatus(5), 5), "Satisf         5.00 ");

  Analysis a = analysis(2, 1);
  a.PQF = 4.7;
  a.PCF = -0.001;
  form::Sheet s = Cells(a);
  EXPECT_EQ(at(s, "D40").Str, "Marg.         4.70 ");
  EXPECT_EQ(at(s, "D41").Str, "Low         0.00 ");
}

TEST(AnalysisDoc, RowsBelowTheForm) {
  // 30 and 30 fill the form exactly: no marker row.
  form::Sheet full = Cells(analysis(30, 30));
  EXPECT_TRUE(isBlank(at(full, "A44")));
  EXPECT_TRUE(isBlank(at(full, "K44")));
  EXPECT_EQ(number(at(full, "A37")), 30);

  Analysis a = analysis(31, 2);
  form::Sheet s = Cells(a);
  EXPECT_EQ(at(s, "A44").Str, "ZARN EXE ROWS");
  EXPECT_EQ(at(s, "B44").Str, "Rows 31+ of this analysis (ZARN shows the first 30 ingredients and 30 nutrients)");
  EXPECT_EQ(at(s, "K44").Str, signature(a));
  EXPECT_EQ(at(s, "K44").Str.substr(0, 2), "an");
  EXPECT_EQ(number(at(s, "A45")), 31);
  EXPECT_TRUE(isBlank(at(s, "A46")));
  // The 31st ingredient counts in the totals.
  EXPECT_NEAR(number(at(s, "C38")), 100, 1e-9);
  EXPECT_NEAR(number(at(s, "D38")), 1000, 1e-9);

  auto back = readBack(a);
  ASSERT_TRUE(back) << back.error().Text;
  EXPECT_TRUE(back->Extra);
  ASSERT_EQ(back->Ings.size(), 31u);
  EXPECT_EQ(back->Ings[30].Code, 31);
  EXPECT_EQ(back->Ings[30].Rate, 40);

  // The form's rows changed after saving: the rows below are not read.
  Analysis edited = a;
  edited.Ings[0].IR = 5;
  s = Cells(edited);
  s.cells[{44, 11}] = at(Cells(a), "K44");
  auto bytes = form::buildForm(form::kAnalysisLayout, s, "Rs");
  ASSERT_TRUE(bytes);
  auto wb = xlsx::OpenBytes(*bytes);
  ASSERT_TRUE(wb);
  auto sheet = xlsx::SheetNamed(*wb, "Analysis");
  ASSERT_TRUE(sheet);
  auto partial = AnalysisFromSheet(**sheet);
  ASSERT_TRUE(partial);
  EXPECT_FALSE(partial->Extra);
  EXPECT_EQ(partial->Ings.size(), 30u);
}

TEST(AnalysisDoc, CostsFollowTheBagWeight) {
  // Batch weight 0: no weights, but every cost is still rate x bag x IR / 100.
  Analysis a = analysis(2, 1);  // 50 % each, rates 10 and 11
  a.Batch = 0;
  form::Sheet s = Cells(a);
  EXPECT_TRUE(isBlank(at(s, "D8")));
  EXPECT_NEAR(number(at(s, "I8")), 250, 1e-9);
  EXPECT_NEAR(number(at(s, "I9")), 275, 1e-9);
  EXPECT_EQ(number(at(s, "I10")), 0);  // an empty row of the form
  EXPECT_NEAR(number(at(s, "I38")), 525, 1e-9);
  EXPECT_NEAR(number(at(s, "H3")), 10.5, 1e-9);
  EXPECT_EQ(number(at(s, "H4")), 0);
  EXPECT_NEAR(number(at(s, "I41")), 3000 - 525 - 120, 1e-9);

  // Bag weight 0: nothing can be costed per bag.
  a = analysis(2, 1);
  a.Bag = 0;
  s = Cells(a);
  EXPECT_TRUE(isError(at(s, "I8"), "#DIV/0!"));
  EXPECT_TRUE(isError(at(s, "I10"), "#DIV/0!"));
  EXPECT_EQ(number(at(s, "I38")), 0);
  EXPECT_TRUE(isError(at(s, "H3"), "#DIV/0!"));
  EXPECT_TRUE(isError(at(s, "H4"), "#DIV/0!"));
  EXPECT_NEAR(number(at(s, "D8")), 500, 1e-9);

  // Fixed values of 0 or less and weights of 0 are not written.
  a = analysis(3, 1);
  a.Ings[0].Fixed = 0;
  a.Ings[1].Fixed = -2;
  a.Ings[2].Fixed = 2.5;
  a.Ings[2].IR = 0;
  s = Cells(a);
  EXPECT_TRUE(isBlank(at(s, "G8")));
  EXPECT_TRUE(isBlank(at(s, "G9")));
  EXPECT_EQ(number(at(s, "G10")), 2.5);
  EXPECT_TRUE(isBlank(at(s, "D10")));
  EXPECT_EQ(number(at(s, "C10")), 0);

  // A number that is not finite is "#NUM!".
  a.Ings[0].Rate = std::numeric_limits<double>::infinity();
  s = Cells(a);
  EXPECT_TRUE(isError(at(s, "H8"), "#NUM!"));
}

TEST(AnalysisDoc, WriteAndReadBack) {
  TempDir dir;
  Analysis a = analysis(5, 3);
  a.Ings[2].IR.reset();
  const std::string path = dir.file(FileName(a));
  EXPECT_EQ(FileName(a),
            "Layer Mash\xc2\xbbtrial\xc2\xbb"
            "15-12-2026 03-04-05 PM\xc2\xbbP2.xlsx");
  ASSERT_TRUE(WriteAnalysis(path, a, "Rs"));
  auto back = ReadAnalysis(path);
  ASSERT_TRUE(back) << back.error().Text;
  EXPECT_EQ(back->Plant, a.Plant);
  EXPECT_EQ(back->Name, a.Name);
  EXPECT_EQ(back->Remarks, a.Remarks);
  EXPECT_EQ(back->Date, a.Date);
  EXPECT_EQ(back->Tag, "P2");
  EXPECT_EQ(back->Batch, 1000);
  EXPECT_EQ(back->Bag, 50);
  EXPECT_EQ(back->Profile, "Layers");
  EXPECT_EQ(back->PriceList, "December");
  EXPECT_EQ(back->FOH, 120);
  EXPECT_EQ(back->Market, 3000);
  EXPECT_FALSE(back->Extra);
  ASSERT_EQ(back->Ings.size(), 5u);
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(back->Ings[k].Code, a.Ings[k].Code) << k;
    EXPECT_EQ(back->Ings[k].Name, a.Ings[k].Name) << k;
    EXPECT_EQ(back->Ings[k].IR, a.Ings[k].IR) << k;
    EXPECT_EQ(back->Ings[k].Rate, a.Ings[k].Rate) << k;
    EXPECT_EQ(back->Ings[k].Fixed, a.Ings[k].Fixed) << k;
  }
  EXPECT_EQ(back->Ings[0].Weight, 200);
  EXPECT_FALSE(back->Ings[2].Weight);
  ASSERT_EQ(back->Nuts.size(), 3u);
  EXPECT_EQ(back->Nuts[2].Code, 6);
  EXPECT_EQ(back->Nuts[2].Value, 20);
  // (10 + 11 + 13 + 14) x 50 x 20 / 100
  EXPECT_NEAR(back->Cost, 480, 1e-9);

  // Refusals: not a workbook; a workbook without the sheet; another marker.
  std::ofstream(dir.file("junk.xlsx")) << "not a workbook";
  EXPECT_EQ(ReadAnalysis(dir.file("junk.xlsx")).error().Text, kNotCompatible);
  EXPECT_EQ(ReadAnalysis(dir.file("missing.xlsx")).error().Text, kNotCompatible);
  Doc ration;
  ration.Name = "R";
  ASSERT_TRUE(Write(dir.file("ration.xlsx"), ration, "Rs"));
  EXPECT_EQ(ReadAnalysis(dir.file("ration.xlsx")).error().Text, kSelectCompatible);
  form::Sheet other = Cells(a);
  form::set(other, "E1", form::TextCell("PRZARNSHEET"));
  auto bytes = form::buildForm(form::kAnalysisLayout, other, "Rs");
  ASSERT_TRUE(bytes);
  ASSERT_TRUE(form::writeFile(dir.file("other.xlsx"), *bytes));
  EXPECT_EQ(ReadAnalysis(dir.file("other.xlsx")).error().Text, kNotCompatible);
  EXPECT_EQ(UpdateAnalysis(dir.file("other.xlsx"), a, "Rs").error().Text, kNotCompatible);
  EXPECT_EQ(UpdateAnalysis(dir.file("ration.xlsx"), a, "Rs").error().Text, kSelectCompatible);
}

// The cells of a saved file as the workbook reader gives them.
struct Saved {
  xlsx::Sheet sheet;
  const xlsx::Value& operator[](std::string_view ref) const { return xlsx::At(sheet, ref); }
};
Saved openSaved(const std::string& path) {
  auto wb = xlsx::Open(path);
  EXPECT_TRUE(wb);
  if (!wb) return {};
  auto s = xlsx::SheetNamed(*wb, "Analysis");
  EXPECT_TRUE(s);
  Saved out{s ? **s : xlsx::Sheet{}};
  xlsx::Close(*wb);
  return out;
}

TEST(AnalysisDoc, UpdateKeepsWhatItDoesNotOwn) {
  TempDir dir;
  Analysis old = analysis(31, 2);
  const std::string path = dir.file("an.xlsx");
  // A note below the quality factors and a tag changed by hand.
  form::Sheet cells = Cells(old);
  form::set(cells, "A42", form::TextCell("Checked by QA"));
  form::set(cells, "M43", form::NumberCell(7));
  form::set(cells, "F1", form::TextCell("P3"));
  auto bytes = form::buildForm(form::kAnalysisLayout, cells, "Rs");
  ASSERT_TRUE(bytes);
  ASSERT_TRUE(form::writeFile(path, *bytes));

  Analysis now = analysis(2, 1);
  now.Name = "Layer Mash 2";
  now.Tag = "P2";
  now.Profile = "Other";
  now.Batch = 2000;
  ASSERT_TRUE(UpdateAnalysis(path, now, "Rs"));

  Saved s = openSaved(path);
  EXPECT_EQ(xlsx::Text(s["A42"]), "Checked by QA");
  EXPECT_EQ(s["M43"].Num, 7);
  EXPECT_EQ(xlsx::Text(s["F1"]), "P3");      // kept
  EXPECT_EQ(xlsx::Text(s["L1"]), "Layers");  // kept
  EXPECT_EQ(xlsx::Text(s["F4"]).substr(0, 10), "Layer Mash");
  EXPECT_EQ(xlsx::Text(s["F4"]).find("Mash 2"), std::string::npos);
  EXPECT_EQ(xlsx::Text(s["B2"]), "Layer Mash 2");  // replaced
  EXPECT_EQ(s["H1"].Num, 2000);                    // the new batch weight, with its rows
  EXPECT_EQ(s["D8"].Num, 1000);
  EXPECT_NEAR(s["H3"].Num, 10.5, 1e-9);
  EXPECT_NEAR(s["H4"].Num, 21000, 1e-9);
  EXPECT_TRUE(xlsx::IsBlank(s["A10"]));  // old rows gone
  EXPECT_TRUE(xlsx::IsBlank(s["A44"]));  // and the old overflow
  EXPECT_TRUE(xlsx::IsBlank(s["A45"]));
  auto back = ReadAnalysis(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Ings.size(), 2u);
  EXPECT_EQ(back->Batch, 2000);
}

TEST(AnalysisDoc, UpdateKeepsOnlyTheFormsColumns) {
  // A sheet whose rows run across every column a workbook has: the update
  // keeps the form's columns and writes nothing further right.
  TempDir dir;
  const std::string path = dir.file("wide.xlsx");
  form::Sheet cells = Cells(analysis(2, 1));
  for (std::int64_t c = 14; c <= 16384; ++c) cells.cells[{42, c}] = form::NumberCell(static_cast<double>(c));
  form::set(cells, "M42", form::TextCell("kept"));
  auto tpl = form::loadTemplateDir("template_an");
  ASSERT_TRUE(tpl) << tpl.error().Text;
  auto bytes = form::buildBook(**tpl, "Analysis", 16384, 41, 9, cells, "Rs");
  ASSERT_TRUE(bytes) << bytes.error().Text;
  ASSERT_TRUE(form::writeFile(path, *bytes));
  ASSERT_EQ(openSaved(path).sheet.MaxC, 16384);

  ASSERT_TRUE(UpdateAnalysis(path, analysis(3, 1), "Rs"));
  Saved s = openSaved(path);
  EXPECT_EQ(xlsx::Text(s["M42"]), "kept");
  EXPECT_LE(s.sheet.MaxC, 13);
  EXPECT_EQ(s["A10"].Num, 3);
}

// Runs soffice headless with a profile of its own; false when it failed.
bool soffice(const std::string& args, const fs::path& work) {
  std::string cmd = "soffice -env:UserInstallation=file://" + (work / "lo-profile").string() + " --headless " + args +
                    " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}
bool haveSoffice() { return std::system("command -v soffice >/dev/null 2>&1") == 0; }

TEST(AnalysisDoc, UpdateOfAFileASpreadsheetProgramWrote) {
  if (!haveSoffice()) GTEST_SKIP() << "soffice is not installed";
  TempDir dir;
  // A saved analysis as a spreadsheet program keeps it: the sheet "Analysis"
  // made by LibreOffice from text, with notes outside the owned cells.
  std::ofstream(dir.path / "Analysis.csv") << ",Main Mill,,,ANZARNSHEET,P1,,1000,,,,Layers\n"
                                              ",Old name,,,,,,50,,,,December\n"
                                              ",old,,,,\xc2\xbb\n"
                                              ",01-01-2026 01-00-00 AM,,,,Old name note\n"
                                              ",,,,,,,,,,,,\n,,,,,,,,,,,,\n,,,,,,,,,,,,\n"
                                              "5,Maize,60,600,,,,30,900,,4,DM,88\n"
                                              "6,Soy,40,400,,,,50,1000,,,,\n" +
                                                  std::string(32, '\n') +
                                                  "Approved,,,,,,,,,,,,42\n"
                                                  ",,,,,,,,,,,,Lab 7\n";
  ASSERT_TRUE(soffice("--infilter=CSV:44,34,76,1 --convert-to xlsx --outdir " + dir.path.string() + " " +
                          (dir.path / "Analysis.csv").string(),
                      dir.path));
  const std::string path = dir.file("Analysis.xlsx");
  ASSERT_TRUE(fs::exists(path));
  auto before = ReadAnalysis(path);
  ASSERT_TRUE(before) << before.error().Text;
  EXPECT_EQ(before->Ings.size(), 2u);

  Analysis now = analysis(3, 2);
  now.Batch = 500;
  ASSERT_TRUE(UpdateAnalysis(path, now, "Rs"));

  // LibreOffice opens the updated file and writes it again; that copy still
  // holds the new rows and the cells the update did not own.
  fs::create_directories(dir.path / "lo");
  ASSERT_TRUE(soffice("--convert-to xlsx --outdir " + (dir.path / "lo").string() + " " + path, dir.path));
  Saved s = openSaved((dir.path / "lo" / "Analysis.xlsx").string());
  EXPECT_EQ(xlsx::Text(s["A42"]), "Approved");
  EXPECT_EQ(s["M42"].Num, 42);
  EXPECT_EQ(xlsx::Text(s["M43"]), "Lab 7");
  EXPECT_EQ(xlsx::Text(s["F1"]), "P1");
  EXPECT_EQ(xlsx::Text(s["F4"]), "Old name note");
  EXPECT_EQ(xlsx::Text(s["L1"]), "Layers");
  EXPECT_EQ(xlsx::Text(s["B2"]), "Layer Mash");
  EXPECT_EQ(s["H1"].Num, 500);
  EXPECT_EQ(s["A10"].Num, 3);
  EXPECT_NEAR(s["D8"].Num, 500.0 / 3, 1e-9);
  EXPECT_TRUE(xlsx::IsBlank(s["A11"]));
  EXPECT_EQ(xlsx::Text(s["D40"]), "Marg.         4.60 ");
  auto back = ReadAnalysis((dir.path / "lo" / "Analysis.xlsx").string());
  ASSERT_TRUE(back) << back.error().Text;
  ASSERT_EQ(back->Ings.size(), 3u);
  ASSERT_EQ(back->Nuts.size(), 2u);
  EXPECT_EQ(back->Batch, 500);
  EXPECT_NEAR(back->Cost, (10 + 11 + 12) * 50.0 / 3 / 100 * 100, 1e-6);
}

}  // namespace
}  // namespace zarn::store
