// Writes the seed inputs of the data file fuzzers into the folder given as
// the only argument: small documents as this program writes them, one per
// layout and path through the reader. fuzz/corpus/model/ holds its output.
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "model/model.h"

namespace {

using namespace zarn::model;

constexpr std::string_view kStamp = "2024-03-05 14:07:09";

// A data set as it stands after some use: named rows, categories, profile
// values, prices with GST and dates, a stock plan, a formula model with
// limits, a ratio, selections and a ration in production, and where it was
// imported from.
Data Used() {
  Data d = New();
  d.Saved = std::string(kStamp);
  d.Settings.RegisteredName = "Feeds & Co";
  d.Settings.LoginUser = "admin";
  for (const char* name : {"Maize", "Soy", "Fish"}) d.Ingredients.push_back(Ingredient{.Name = name});
  d.Ingredients[0].Category = "Macro";
  d.Ingredients[2].PQF = 4.5;
  d.Nutrients.push_back(Nutrient{.Name = "Lys", .Unit = "%", .Category = "Amino", .Sub = "Ess"});
  d.Nutrients.push_back(Nutrient{.Name = "Ca", .Unit = "%", .Category = "Minerals"});
  d.Profiles[0].Values = {{1, {{4, 88}, {5, 3350}, {6, 8.5}}}, {2, {{6, 44}, {7, 2.8}}}, {3, {{8, 5.1}}}};
  Plant& p = d.Plants[0];
  p.PriceLists[0] = PriceList{
      .Name = "Jan", .InUse = true, .Prices = {{1, 72.5}, {2, 150}}, .GST = {{2, 17}}, .Dates = {{1, "2024-01-05"}}};
  p.DefaultIngSel = {1, 2, 3};
  p.Stock = StockPlan{.Production = 500, .Days = 7, .Batch = 1000, .Bag = 50, .Stock = {{1, 1200}}};
  p.Own->CompNuts = {6, 7};
  Model m{.Slot = 2, .Name = "Broiler", .Code = "B1", .Rate = 4200};
  m.Cost[kCostBatchWeight] = 1000;
  m.IngLimits = {{1, Limit{.Min = 10, .Max = 60}}};
  m.NutLimits = {{6, Limit{.Min = 21}}};
  m.Ratios = {Ratio{.Use = true, .Dependent = "Ca", .Relation = 1, .Source = "Lys", .Factor = 0.5}};
  m.IngSel = {1, 2};
  m.NutSel = {4, 6, 7};
  m.Current = CurrentRation{.File = "b.xlsx",
                            .Source = "Formulation Store",
                            .Rows = {RationLine{.Code = 1, .IR = 60}, RationLine{.Code = 2, .IR = 40}}};
  p.Models = {m};
  d.Import = ImportInfo{.File = "old.xlsm", .When = "05-03-2024 14:07:09", .Notes = {"n"}};
  Ensure(d);
  // Two of the five plants keep the document well under the fuzzers' 4 KB;
  // the reader adds the others back.
  d.Plants.resize(2);
  return d;
}

// Version 3 before repair: the settings that later moved into the plants
// still global, and the compare marks of the price lists as one list.
Data Version3() {
  Data d{.Format = std::string(kFormat), .Version = 3};
  d.Settings.CurrencyCode = "USD";
  d.Settings.CurrencySymbol = "$";
  d.Settings.GST.OutputPct = 17;
  d.Settings.CompNuts = {4, 6};
  d.Settings.StoreModels = {{2, true}};
  d.Ingredients = {Ingredient{.Name = "Maize"}, Ingredient{.Name = "Oil", .FixedValue = 2.5}};
  d.OldCompare = {false, true};
  d.Plants = {Plant{.Name = "North", .PriceLists = {PriceList{.Name = "A", .Prices = {{1, 10}}}}},
              Plant{.Name = "South", .Own = PlantSettings{.CurrencyCode = "EUR"}}};
  return d;
}

// Version 2 before repair: GST rates as fractions on the ingredients.
Data Version2() {
  Data d{.Format = std::string(kFormat), .Version = 2};
  d.Ingredients = {Ingredient{.Name = "Maize", .GST = 0.17}, Ingredient{.Name = "Salt", .GST = 0.05}};
  d.Profiles = {Profile{.Name = "P", .Values = {{1, {{4, 1}}}}}};
  d.Plants = {Plant{.Name = "A", .PriceLists = {PriceList{.Name = "L", .Prices = {{2, 3}}}}}};
  return d;
}

// The first layout, without a version: profiles and prices by position. The
// program no longer writes it, so it is spelled out here.
constexpr std::string_view kVersion1 =
    R"({"format":"ZARN data","settings":{"registeredName":"Mill"},)"
    R"("ingredients":[{"code":1,"name":"A","gst":0.17},{"code":2,"name":"B"}],"ingSort":"Custom",)"
    R"("activeProfile":1,"currentPlant":1,)"
    R"("profiles":[{"name":"Base","values":[[1,null],null,[null,12.5]]},{"name":"","values":null}],)"
    R"("plants":[{"name":"North","priceLists":[{"name":"L1","inUse":true,"prices":[null,40]}],)"
    R"("models":[{"slot":2,"name":"Layer","code":"L"}]}]})";

bool Write(const std::string& dir, const char* name, std::string_view bytes) {
  std::ofstream out(dir + "/" + name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), name);
  return static_cast<bool>(out);
}

bool WriteData(const std::string& dir, const char* name, const Data& d) {
  zarn::Result<std::string> text = Encode(d);
  if (!text) {
    std::fprintf(stderr, "%s: %s\n", name, text.error().Text.c_str());
    return false;
  }
  return Write(dir, name, *text);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s folder\n", argv[0]);
    return 2;
  }
  std::string dir = argv[1];
  Data fresh = New();
  fresh.Saved = std::string(kStamp);
  bool ok = WriteData(dir, "new.json", fresh) && WriteData(dir, "used.json", Used()) &&
            WriteData(dir, "bare.json", Data{.Format = std::string(kFormat), .Version = kVersion}) &&
            WriteData(dir, "version3.json", Version3()) && WriteData(dir, "version2.json", Version2()) &&
            Write(dir, "version1.json", kVersion1);
  return ok ? 0 : 1;
}
