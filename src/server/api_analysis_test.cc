#include "server/api_analysis.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "server/formulation_fixture.h"
#include "store/analysis_doc.h"
#include "xlsx/reader.h"

namespace zarn::server {
namespace {

namespace fs = std::filesystem;
using fixture::json;

// The analysis screen against the starter data, with a Feed Store folder.
// Model 1 of plant 1 selects ingredients 1 (maize) and 9 among others, and the
// plant has fixed values for ingredients 43 to 47; its batch weight is 2000 kg.
class AnalysisTest : public fixture::FormulationTest {
 protected:
  void SetUp() override {
    FormulationTest::SetUp();
    store_ = dir_ / "FEED STORE";
    fs::create_directories(store_);
    app_->d->Settings.FeedStore = store_.string();
  }

  json open(int slot = 1) { return ok("POST", "/api/analysis/new", {{"slot", slot}}); }
  json edit(const std::string& target, int code, const std::string& field, const json& value, bool force = false) {
    return call("POST", "/api/analysis/edit",
                {{"target", target}, {"code", code}, {"field", field}, {"value", value}, {"force", force}});
  }
  json select(int code, bool on, const std::string& kind = "ing") {
    return ok("POST", "/api/analysis/select", {{"kind", kind}, {"code", code}, {"on", on}});
  }
  // A mix of maize and soybean meal besides the fixed values.
  json mix() {
    open();
    EXPECT_TRUE(edit("ing", 1, "ir", "60")["ok"].get<bool>());
    return edit("ing", 9, "ir", "38.19")["data"];
  }
  static double total(const json& view) { return view["totalIR"].get<double>(); }

  fs::path store_;
};

TEST_F(AnalysisTest, GuardsAndNew) {
  EXPECT_EQ(refused("GET", "/api/analysis"), "Please select a formula model first");
  EXPECT_EQ(refused("POST", "/api/analysis/edit"), "Please select a formula model first");
  EXPECT_EQ(refused("GET", "/api/analysis/print"), "Please select a formula model first");
  EXPECT_EQ(refused("POST", "/api/analysis/new", {{"slot", 99}}),
            "Formula Analysis stopped: Please select a formula model");
  app_->d->Settings.FeedStore = " ";
  EXPECT_EQ(refused("POST", "/api/analysis/new", {{"slot", 1}}), "Please Set a Feed Store Folder First");
  app_->d->Settings.FeedStore = store_.string();

  json v = open();
  EXPECT_EQ(v["status"], "Enter the IR % or Weight Kg of the ingredients.");
  EXPECT_EQ(v["tag"], "P1");
  EXPECT_EQ(v["modelName"], "Broiler Starter   BRS-01");
  EXPECT_EQ(v["sort"], "by Weight");
  EXPECT_FALSE(v["saved"].get<bool>());
  // Only the plant's fixed values start with an inclusion rate.
  ASSERT_EQ(v["ings"].size(), 21u);
  EXPECT_EQ(row(v["ings"], 44)->at("ir"), 0.3);
  EXPECT_EQ(row(v["ings"], 44)->at("weight"), 6);  // of a 2000 kg batch
  EXPECT_TRUE(row(v["ings"], 1)->at("ir").is_null());
  EXPECT_TRUE(row(v["ings"], 1)->at("weight").is_null());
  EXPECT_NEAR(total(v), 0.81, 1e-9);
  EXPECT_TRUE(v["available"].get<bool>());
  // The formulation stays closed; the analysis is its own record.
  EXPECT_EQ(refused("GET", "/api/formulation"), "Please select a formula model first");
}

TEST_F(AnalysisTest, EditsAreCheckedInOrder) {
  const std::string notNumber = "Enter a number, or leave the ingredient field blank.";
  const std::string gone = "This ingredient is no longer selected. Select an ingredient and try again.";
  const std::string noCell = "This Analysis cell cannot be edited from the dashboard.";
  struct Case {
    std::string target;
    int code;
    std::string field;
    json value;
    bool force;
    std::string want;  // empty: accepted
  } cases[] = {
      {"ing", 1, "ir", "12,5", false, ""},
      {"ing", 1, "ir", " 0 ", false, ""},
      {"ing", 1, "ir", "", false, ""},
      {"ing", 1, "ir", 100, false, ""},
      {"ing", 1, "ir", "100.01", false, "Inclusion rate must be between 0 and 100 percent."},
      {"ing", 1, "ir", "-1", false, "Inclusion rate must be between 0 and 100 percent."},
      {"ing", 1, "ir", "1e400", false, notNumber},
      {"ing", 1, "ir", "ten", false, notNumber},
      {"ing", 1, "ir", "nan", false, notNumber},
      // The number is read before the row is looked for.
      {"ing", 999, "ir", "x", false, notNumber},
      {"ing", 999, "ir", "5", false, gone},
      {"ing", 1, "min", "5", false, "This ingredient field cannot be edited."},
      {"ing", 1, "rate", "20000000000", false,
       "This rate is outside the worksheet's usual range of 0 to 10,000,000,000."},
      {"ing", 1, "rate", "-1", false, "This rate is outside the worksheet's usual range of 0 to 10,000,000,000."},
      {"ing", 1, "rate", "20000000000", true, ""},
      {"ing", 1, "rate", "", false, ""},
      {"ing", 1, "rate", "2,000", false,
       "\"2,000\" can be read as 2000 or as 2. Please type it without the comma: 2000, or 2.000 with a point."},
      {"ing", 1, "weight", "-50000", false, ""},
      {"ing", 1, "weight", "-50000.5", false, "Ingredient weight must be between -50,000 and 500,000 kg."},
      {"ing", 1, "weight", "500001", false, "Ingredient weight must be between -50,000 and 500,000 kg."},
      {"setup", 0, "batch", "0", false, "Batch weight must be greater than zero."},
      {"setup", 0, "batch", "-5", false, "Batch weight must be greater than zero."},
      {"setup", 0, "batch", "", false, "Batch weight must be a number greater than zero."},
      {"setup", 0, "bag", "abc", false, "Bag weight must be a number greater than zero."},
      {"setup", 0, "bag", "1e400", false, "Bag weight must be a number greater than zero."},
      {"setup", 0, "bag", "25", false, ""},
      {"setup", 0, "market", "", false, ""},
      {"setup", 0, "market", "x", false, "Enter a numeric value, or leave this field blank."},
      {"setup", 0, "name", "Layer 1", false, ""},
      {"setup", 0, "name", "Layer <1>", false, "Please Remove < in Formula Name"},
      {"setup", 0, "ir", "5", false, noCell},
      {"nut", 4, "ir", "5", false, noCell},
  };
  open();
  for (const Case& c : cases) {
    json before = ok("GET", "/api/analysis");
    json env = edit(c.target, c.code, c.field, c.value, c.force);
    if (c.want.empty()) {
      EXPECT_TRUE(env["ok"].get<bool>()) << c.field << " " << c.value << ": " << env.dump();
      EXPECT_EQ(env["data"]["status"], "Analysis updated.") << c.field << " " << c.value;
    } else {
      EXPECT_EQ(env.value("message", env.value("error", std::string())), c.want) << c.field << " " << c.value;
      json after = ok("GET", "/api/analysis");
      after.erase("status");
      before.erase("status");
      EXPECT_EQ(after, before) << "a refused edit changed the analysis: " << c.field << " " << c.value;
    }
  }
}

TEST_F(AnalysisTest, WeightsRatesAndCosts) {
  open();
  json v = edit("ing", 1, "weight", "50")["data"];
  EXPECT_EQ(row(v["ings"], 1)->at("ir"), 2.5);  // 50 kg of a 2000 kg batch
  v = edit("ing", 1, "rate", "40")["data"];
  // 40 a kg x 50 kg a bag x 2.5 %
  EXPECT_NEAR(row(v["ings"], 1)->at("cost").get<double>(), 50, 1e-9);
  v = edit("setup", 0, "batch", "4000")["data"];
  EXPECT_EQ(row(v["ings"], 1)->at("weight"), 100);
  EXPECT_EQ(v["batch"], 4000);
  v = edit("setup", 0, "market", "3000")["data"];
  const json& c = v["costing"];
  EXPECT_NEAR(c["savings"].get<double>(), 3000 - c["foh"].get<double>() - c["material"].get<double>(), 1e-9);
  EXPECT_NEAR(c["perKg"].get<double>(), c["material"].get<double>() / 50, 1e-9);
  EXPECT_NEAR(c["perBatch"].get<double>(), c["perKg"].get<double>() * 4000, 1e-9);
  ASSERT_EQ(v["quality"].size(), 3u);
  // The total cost per bag is the costing table's, material and overheads
  // (the discount and output GST apart), on the dashboard and in the print.
  const model::CostProfile& cost = app_->anal->Cost;
  double overheads = 0;
  for (std::size_t i = 0; i < 21; ++i) overheads += cost[i].value_or(0);
  EXPECT_NEAR(c["overheads"].get<double>(), overheads, 1e-9);
  EXPECT_NEAR(c["total"].get<double>(), c["material"].get<double>() + overheads, 1e-9);
  EXPECT_NEAR(c["discount"].get<double>(), cost[21].value_or(0), 1e-9);
  EXPECT_EQ(ok("GET", "/api/analysis/print")["tiles"]["total"], c["total"]);

  // Ratios, selections and choices.
  EXPECT_EQ(ok("POST", "/api/analysis/ratios")["status"], "Nutrient ratios updated.");
  EXPECT_EQ(refused("POST", "/api/analysis/select", {{"kind", "ing"}, {"code", 1}, {"on", true}}),
            "This Ingredient is Already Selected");
  EXPECT_EQ(refused("POST", "/api/analysis/select", {{"kind", "nut"}, {"code", 4}, {"on", true}}),
            "This Nutrient is Already Selected");
  EXPECT_EQ(refused("POST", "/api/analysis/select", {{"kind", "nut"}, {"code", 9999}, {"on", true}}),
            "Please select a nutrient");
  v = select(2, true);  // wheat joins with the rate of the price list in use
  ASSERT_NE(row(v["ings"], 2), nullptr);
  EXPECT_TRUE(row(v["ings"], 2)->at("rate").is_number());
  EXPECT_TRUE(row(v["ings"], 2)->at("ir").is_null());
  v = select(2, false);
  EXPECT_EQ(row(v["ings"], 2), nullptr);
  v = select(4, false, "nut");
  EXPECT_EQ(row(v["nuts"], 4), nullptr);
  EXPECT_EQ(v["status"], "Selection updated.");
  json nuts = ok("GET", "/api/analysis/choices?kind=nut");
  EXPECT_FALSE(row(nuts, 4)->at("on").get<bool>());
  EXPECT_TRUE(row(nuts, 5)->at("on").get<bool>());
  json ings = ok("GET", "/api/analysis/choices?kind=ing");
  EXPECT_TRUE(row(ings, 1)->at("on").get<bool>());
  EXPECT_FALSE(row(ings, 2)->at("on").get<bool>());

  // The shared tool windows, once the mix is nearly whole.
  EXPECT_EQ(refused("GET", "/api/analysis/tool?name=matrix"), "Not Available");
  edit("ing", 9, "ir", "95");
  for (const char* name : {"matrix", "costing", "profile"})
    EXPECT_TRUE(call("GET", std::string("/api/analysis/tool?name=") + name)["ok"].get<bool>()) << name;
  EXPECT_EQ(refused("GET", "/api/analysis/tool?name=shadow"), "Unknown window");
}

TEST_F(AnalysisTest, SettingsOrderTheRows) {
  mix();
  EXPECT_EQ(refused("POST", "/api/analysis/settings", {{"sort", "by Price"}}), "Unknown order");
  EXPECT_EQ(refused("POST", "/api/analysis/settings", {{"rounding", "x"}}), "Only Numbers Allowed");
  json v = ok("POST", "/api/analysis/settings", {{"sort", "by Codes"}});
  EXPECT_EQ(v["sort"], "by Codes");
  EXPECT_EQ(v["ings"][0]["code"], 1);
  EXPECT_EQ(v["ings"][1]["code"], 9);
  v = ok("POST", "/api/analysis/settings", {{"sort", "Alphabetically"}, {"rounding", "0,5"}});
  EXPECT_EQ(v["ings"][0]["name"], "Choline Chloride 60");
  EXPECT_EQ(v["rounding"], 0.5);
  v = ok("POST", "/api/analysis/settings", {{"sort", "by Weight"}});
  EXPECT_EQ(v["ings"][0]["code"], 1);  // the record's own order: largest IR first
  EXPECT_EQ(v["ings"][1]["code"], 9);
  EXPECT_EQ(app_->d->Settings.AnalysisSort, "by Weight");
}

TEST_F(AnalysisTest, FixedValues) {
  json rows = ok("GET", "/api/fixedvalues");
  EXPECT_EQ(row(rows, 43)->at("value"), 0.1);
  EXPECT_TRUE(row(rows, 1)->at("value").is_null());
  EXPECT_EQ(refused("POST", "/api/fixedvalues", {{"code", 9999}, {"value", "1"}}), "Please Select an Ingredient First");
  EXPECT_EQ(refused("POST", "/api/fixedvalues", {{"code", 1}, {"value", "1e400"}}), "Only Numbers Allowed");
  EXPECT_TRUE(ok("POST", "/api/fixedvalues", {{"code", 1}, {"value", "2,5"}}).is_null());
  EXPECT_TRUE(ok("POST", "/api/fixedvalues", {{"code", 43}, {"value", ""}}).is_null());
  EXPECT_TRUE(ok("POST", "/api/fixedvalues", {{"code", 44}, {"value", "0"}}).is_null());
  rows = ok("GET", "/api/fixedvalues");
  EXPECT_EQ(row(rows, 1)->at("value"), 2.5);
  EXPECT_TRUE(row(rows, 43)->at("value").is_null());
  // A new analysis starts from them; a fixed value of 0 gives no rate.
  json v = open();
  EXPECT_EQ(row(v["ings"], 1)->at("ir"), 2.5);
  EXPECT_TRUE(row(v["ings"], 43)->at("ir").is_null());
  EXPECT_TRUE(row(v["ings"], 44)->at("ir").is_null());
}

TEST_F(AnalysisTest, SaveOpenUpdateDelete) {
  EXPECT_TRUE(ok("POST", "/api/fixedvalues", {{"code", 44}, {"value", "0"}}).is_null());
  mix();
  edit("setup", 0, "name", "Layer Mash");
  edit("setup", 0, "remarks", "trial");
  edit("setup", 0, "market", "4000");
  app_->anal->Date = "01-02-2026-03-04-05 PM";
  json before = ok("GET", "/api/analysis");
  const std::string file = ok("POST", "/api/analysis/save")["file"];
  EXPECT_EQ(file,
            "Layer Mash\xc2\xbbtrial\xc2\xbb"
            "01-02-2026-03-04-05 PM\xc2\xbbP1.xlsx");
  ASSERT_TRUE(fs::exists(store_ / fs::u8path(file)));
  EXPECT_EQ(refused("GET", "/api/analysis"), "Please select a formula model first");  // closed

  // Fixed values above 0 go into the file; the one set to 0 does not.
  auto doc = store::ReadAnalysis((store_ / fs::u8path(file)).string());
  ASSERT_TRUE(doc);
  for (const store::AnIng& g : doc->Ings) {
    if (g.Code == 45) {
      EXPECT_EQ(g.Fixed, 0.3);
    } else if (g.Code == 44 || g.Code == 1) {
      EXPECT_FALSE(g.Fixed) << g.Code;
    }
  }

  // Opened through the Feed Store path, a folder part ignored: the same rows.
  json v = ok("POST", "/api/analysis/open", {{"file", "elsewhere/../" + file}});
  EXPECT_EQ(v["status"], "Saved analysis opened from the Feed Store.");
  EXPECT_TRUE(v["saved"].get<bool>());
  for (const char* key : {"name", "remarks", "date", "tag", "batch", "bag", "market", "ings", "nuts", "totalIR"})
    EXPECT_EQ(v[key], before[key]) << key;

  // Saved again: a fresh date, a new file beside the old one.
  const std::string again = ok("POST", "/api/analysis/save")["file"];
  EXPECT_NE(again, file);
  EXPECT_TRUE(fs::exists(store_ / fs::u8path(again)));
  EXPECT_TRUE(fs::exists(store_ / fs::u8path(file)));

  // Updated after a change of the batch weight: the file keeps its name and
  // its header follows the new weight.
  ok("POST", "/api/analysis/open", {{"file", file}});
  edit("setup", 0, "batch", "3000");
  EXPECT_EQ(ok("POST", "/api/analysis/update")["file"], file);
  doc = store::ReadAnalysis((store_ / fs::u8path(file)).string());
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->Batch, 3000);
  EXPECT_EQ(doc->Ings.front().Weight, 1800);  // 60 % of 3000 kg

  // Deleted; then the record is closed and the file gone.
  ok("POST", "/api/analysis/open", {{"file", file}});
  EXPECT_TRUE(ok("POST", "/api/analysis/delete").is_null());
  EXPECT_FALSE(fs::exists(store_ / fs::u8path(file)));
  EXPECT_EQ(refused("POST", "/api/analysis/open", {{"file", file}}), "File is Moved/Deleted or Not Compatible");

  // A file that went away under an open analysis.
  ok("POST", "/api/analysis/open", {{"file", again}});
  fs::remove(store_ / fs::u8path(again));
  EXPECT_EQ(refused("POST", "/api/analysis/update"), "File is Moved or Deleted");
  EXPECT_EQ(refused("POST", "/api/analysis/delete"), "The analysis could not be deleted.\nFile not found");
}

TEST_F(AnalysisTest, SaveRefusals) {
  open();
  for (int code : {43, 44, 45, 46, 47}) edit("ing", code, "ir", "");
  EXPECT_EQ(refused("POST", "/api/analysis/save"),
            "Select ingredients and enter quantities before saving the analysis.");
  EXPECT_EQ(refused("POST", "/api/analysis/update"),
            "The analysis could not be updated.\nThis analysis was not opened from the Feed Store.");
  EXPECT_EQ(refused("POST", "/api/analysis/delete"),
            "The analysis could not be deleted.\nThis analysis was not opened from the Feed Store.");
  edit("ing", 43, "ir", "1");

  struct {
    std::string name, remarks, want;
  } names[] = {
      {"Layer.1", "", "Please Remove DOT . in Formula Name"},
      {"Layer", "a|b", "Please Remove | in Remarks Column"},
      {"a/b", "", "The analysis could not be saved.\nThe Formula Name and Remarks cannot contain \\ / or \"."},
      {"..\\x", "", "Please Remove DOT . in Formula Name"},
      {std::string(300, 'x'), "", "The Formula Name and Remarks are too long for a file name; please shorten them."},
  };
  // Refused where they are typed, with the words of the save.
  for (const auto& c : names) {
    const json name = edit("setup", 0, "name", c.name);
    const json remarks = edit("setup", 0, "remarks", c.remarks);
    const json& refusal = name.value("ok", false) ? remarks : name;
    EXPECT_EQ(refusal.value("ok", true), false) << c.name;
    EXPECT_EQ(refusal.value("message", std::string()), c.want) << c.name;
    EXPECT_EQ(app_->anal->Name.find_first_of(".|/"), std::string::npos) << c.name;
  }
  edit("setup", 0, "name", "Layer");
  edit("setup", 0, "remarks", "");

  // Two new analyses of the same name within the same second: the second is
  // refused, and the first file stays as it was.
  const std::string date = app_->anal->Date;
  const std::string file = ok("POST", "/api/analysis/save")["file"];
  const auto size = fs::file_size(store_ / fs::u8path(file));
  open();
  edit("setup", 0, "name", "Layer");
  app_->anal->Date = date;
  EXPECT_EQ(refused("POST", "/api/analysis/save"),
            "The analysis could not be saved.\nThe Feed Store already has an analysis with this Formula Name, Remarks "
            "and Date & Time.");
  EXPECT_EQ(fs::file_size(store_ / fs::u8path(file)), size);

  // Files outside the Feed Store, or none at all.
  for (const char* name : {"..", ".", "", "a/..", "C:x.xlsx"})
    EXPECT_EQ(refused("POST", "/api/analysis/open", {{"file", name}}), "File is Moved/Deleted or Not Compatible")
        << name;
  std::ofstream(store_ / "junk.xlsx") << "PK not really";
  EXPECT_EQ(refused("POST", "/api/analysis/open", {{"file", "junk.xlsx"}}), "File is Moved/Deleted or Not Compatible");
  app_->d->Settings.FeedStore = (dir_ / "gone").string();
  EXPECT_EQ(refused("POST", "/api/analysis/save"), "Feed Store Folder is Moved or Deleted");
  EXPECT_EQ(refused("POST", "/api/analysis/open", {{"file", file}}), "Feed Store Folder is Moved or Deleted");
}

TEST_F(AnalysisTest, PrintData) {
  open();
  for (int code : {43, 44, 45, 46, 47}) edit("ing", code, "ir", "");
  json p = ok("GET", "/api/analysis/print");
  EXPECT_TRUE(p["empty"].get<bool>());
  EXPECT_TRUE(p["choice"].is_object());

  EXPECT_TRUE(
      ok("POST", "/api/analysis/printchoice", {{"costing", true}, {"costTable", true}, {"cats", {"Macro"}}}).is_null());
  EXPECT_TRUE(app_->d->Settings.AnalysisPrint.Costing);
  mix();
  edit("setup", 0, "market", "4000");
  p = ok("GET", "/api/analysis/print");
  EXPECT_FALSE(p.contains("empty"));
  EXPECT_EQ(p["choice"]["costing"], true);
  EXPECT_EQ(p["choice"]["cats"], json::array({"Macro"}));
  EXPECT_EQ(p["categories"], json::array({"Macro", "Micro", "Liquid"}));
  ASSERT_EQ(p["costTable"].size(), 32u);
  EXPECT_EQ(p["costTable"][0]["label"], "  Material Cost");
  EXPECT_EQ(p["costTable"][31]["kind"], "margin");
  EXPECT_TRUE(p["costTable"][28]["pct"].is_null());  // the selling price
  ASSERT_EQ(p["quality"].size(), 3u);
  const json& q = p["quality"][0];
  EXPECT_EQ(q["text"].get<std::string>().substr(0, q["status"].get<std::string>().size() + 9),
            q["status"].get<std::string>() + std::string(9, ' '));
  EXPECT_TRUE(row(p["ings"], 1)->at("cost").is_number());
  EXPECT_TRUE(p.contains("costKg"));

  // Batch weight 0: no costs on the rows, but still a cost per kg.
  app_->anal->Batch = 0;
  p = ok("GET", "/api/analysis/print");
  EXPECT_TRUE(row(p["ings"], 1)->at("cost").is_null());
  EXPECT_TRUE(row(p["ings"], 1)->at("weight").is_null());
  EXPECT_GT(p["costKg"].get<double>(), 0);
}

// The "Analysis" sheet of a saved file, as the workbook reader gives it.
xlsx::Sheet savedSheet(const fs::path& path) {
  auto wb = xlsx::Open(path.string());
  EXPECT_TRUE(wb) << path;
  if (!wb) return {};
  auto sheet = xlsx::SheetNamed(*wb, "Analysis");
  EXPECT_TRUE(sheet) << path;
  xlsx::Sheet out = sheet ? **sheet : xlsx::Sheet{};
  xlsx::Close(*wb);
  return out;
}

// A mix that is not a whole batch is shown as such by the view, the print
// data and the saved workbook alike: the plant's fixed premixes alone (0.81 %),
// a mix short of 100 %, a whole one, and the edges of the whole.
TEST_F(AnalysisTest, IncompleteMixEverywhere) {
  struct Case {
    std::string name;
    std::optional<double> maize, soy;  // IR of ingredients 1 and 9 besides the fixed 0.81 %
    double total;
    bool whole;
  } cases[] = {
      {"Premixes", {}, {}, 0.81, false},   // the fixed values alone
      {"Short", 60, 37.15, 97.96, false},  // 2 % short of the batch
      {"Whole", 60, 39.19, 100, true},     // exactly 100 %
      {"Above", 60, 39.34, 100.15, true},  // the top of the whole
      {"Over", 60, 39.4, 100.21, false},   // past it
  };
  int n = 0;
  for (const Case& c : cases) {
    open();
    edit("setup", 0, "name", c.name);
    edit("setup", 0, "market", "4000");
    if (c.maize) edit("ing", 1, "ir", std::to_string(*c.maize));
    if (c.soy) edit("ing", 9, "ir", std::to_string(*c.soy));
    app_->anal->Date = "01-02-2026-03-04-0" + std::to_string(n++) + " PM";
    json v = ok("GET", "/api/analysis");
    EXPECT_NEAR(total(v), c.total, 1e-9) << c.name;
    EXPECT_NEAR(v["totalWeight"].get<double>(), 2000 * c.total / 100, 1e-9) << c.name;
    EXPECT_EQ(v["complete"], c.whole) << c.name;
    EXPECT_TRUE(v["costing"]["savings"].is_number()) << c.name;  // the figure stays; the screen decides
    json p = ok("GET", "/api/analysis/print");
    EXPECT_EQ(p["complete"], c.whole) << c.name;
    EXPECT_EQ(p["totalIR"], v["totalIR"]) << c.name;

    const std::string file = ok("POST", "/api/analysis/save")["file"];
    const xlsx::Sheet sheet = savedSheet(store_ / fs::u8path(file));
    auto at = [&sheet](std::string_view ref) { return xlsx::At(sheet, ref); };
    EXPECT_NEAR(at("C38").Num, c.total, 1e-9) << c.name;
    if (c.whole) {
      EXPECT_EQ(xlsx::Text(at("B38")), "Total") << c.name;
      EXPECT_EQ(at("I41").kind, xlsx::Kind::kNumber) << c.name;
      EXPECT_EQ(at("H4").kind, xlsx::Kind::kNumber) << c.name;
    } else {
      EXPECT_EQ(xlsx::Text(at("B38")), "Total, incomplete mix") << c.name;
      EXPECT_EQ(xlsx::Text(at("I41")), "Incomplete mix") << c.name;
      EXPECT_EQ(xlsx::Text(at("H4")), "Incomplete mix") << c.name;
    }
  }

  // Made whole and updated in place: the file loses its marks.
  const std::string file =
      "Short\xc2\xbb\xc2\xbb"
      "01-02-2026-03-04-01 PM\xc2\xbbP1.xlsx";
  ok("POST", "/api/analysis/open", {{"file", file}});
  EXPECT_TRUE(edit("ing", 9, "ir", "39.19")["data"]["complete"].get<bool>());
  ok("POST", "/api/analysis/update");
  const xlsx::Sheet sheet = savedSheet(store_ / fs::u8path(file));
  EXPECT_EQ(xlsx::Text(xlsx::At(sheet, "B38")), "Total");
  EXPECT_EQ(xlsx::At(sheet, "I41").kind, xlsx::Kind::kNumber);
}

}  // namespace
}  // namespace zarn::server
