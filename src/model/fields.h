// Implementation detail of the data file format: the members of every record
// with their JSON keys, in the order of writing, and which of them are left
// out when empty. Used by the reader and writer of json.h.
#ifndef ZARN_MODEL_FIELDS_H_
#define ZARN_MODEL_FIELDS_H_

#include <concepts>
#include <type_traits>

#include "model/data.h"
#include "model/json.h"

namespace zarn::model {

// R is the record T, const or not.
template <class R, class T>
concept RecordOf = std::same_as<std::remove_const_t<R>, T>;

// The name is turned round: json::Omit::kNever means the key is never left out, so the member is
// written even when it is empty, zero or false. An unnamed profile therefore still gives
// {"name":"","values":{}}.
inline constexpr json::Omit kAlways = json::Omit::kNever;
// A key that was left out is not seen when the document is read back, so the member keeps the
// value it has in a default record. The rule fits only members whose default is the empty value;
// otherwise writing and reading would change the record.
inline constexpr json::Omit kOmitEmpty = json::Omit::kEmpty;

// Each overload calls f once per member with the key, a reference to the member and the omission
// rule. Because R may be const, one list serves writing through read-only references and reading
// through changeable ones, so the two directions cannot drift apart. The keys are the stored
// format: after a rename, values in existing files are no longer found.
template <RecordOf<GSTSettings> R, class F>
void Fields(R& r, F&& f) {
  f("discount", r.Discount, kOmitEmpty);
  f("freight", r.Freight, kOmitEmpty);
  f("miscLess", r.MiscLess, kOmitEmpty);
  f("miscAdd", r.MiscAdd, kOmitEmpty);
  f("outputPct", r.OutputPct, kOmitEmpty);
}

template <RecordOf<PrintChoice> R, class F>
void Fields(R& r, F&& f) {
  f("area", r.Area, kOmitEmpty);
  f("prodPct", r.ProdPct, kOmitEmpty);
  f("prodPellet", r.ProdPellet, kOmitEmpty);
  f("costPct", r.CostPct, kOmitEmpty);
  f("costTable", r.CostTable, kOmitEmpty);
  f("nutRatios", r.NutRatios, kOmitEmpty);
  f("nutCosting", r.NutCosting, kOmitEmpty);
  f("nutLimits", r.NutLimits, kOmitEmpty);
  f("byCategory", r.ByCategory, kOmitEmpty);
  f("cats", r.Cats, kOmitEmpty);
}

// Seven keys are the same as in PrintChoice, with production, costing and nutrition in place of
// area, costPct and nutLimits. The two lists are independent, so a choice meant for both has to be
// added to both.
template <RecordOf<AnalysisPrintChoice> R, class F>
void Fields(R& r, F&& f) {
  f("production", r.Production, kOmitEmpty);
  f("costing", r.Costing, kOmitEmpty);
  f("nutrition", r.Nutrition, kOmitEmpty);
  f("prodPct", r.ProdPct, kOmitEmpty);
  f("prodPellet", r.ProdPellet, kOmitEmpty);
  f("costTable", r.CostTable, kOmitEmpty);
  f("nutRatios", r.NutRatios, kOmitEmpty);
  f("nutCosting", r.NutCosting, kOmitEmpty);
  f("byCategory", r.ByCategory, kOmitEmpty);
  f("cats", r.Cats, kOmitEmpty);
}

template <RecordOf<Settings> R, class F>
void Fields(R& r, F&& f) {
  f("registeredName", r.RegisteredName, kAlways);
  f("password", r.Password, kOmitEmpty);
  f("loginUser", r.LoginUser, kOmitEmpty);
  f("currencyCode", r.CurrencyCode, kAlways);
  f("currencySymbol", r.CurrencySymbol, kAlways);
  f("feedStore", r.FeedStore, kAlways);
  f("backup", r.Backup, kAlways);
  f("lastHome", r.LastHome, kOmitEmpty);
  f("formSort", r.FormSort, kOmitEmpty);
  f("rounding", r.Rounding, kOmitEmpty);
  // The key is written even when nothing is set. As every member of GSTSettings may be left out,
  // that gives an empty object rather than no key.
  f("gst", r.GST, kAlways);
  f("print", r.Print, kAlways);
  f("pricePrint", r.PricePrint, kOmitEmpty);
  f("analysisSort", r.AnalysisSort, kOmitEmpty);
  f("analysisPrint", r.AnalysisPrint, kAlways);
  // The keys from here to cfpBag recur in PlantSettings. Older files hold them here, once for the
  // whole program, and the repair after reading moves them into the plants. They must stay listed,
  // or the values in those files would be lost.
  f("storeSearch", r.StoreSearch, kOmitEmpty);
  f("storeModels", r.StoreModels, kOmitEmpty);
  f("analysisSearch", r.AnalysisSearch, kOmitEmpty);
  f("analysisMonth", r.AnalysisMonth, kOmitEmpty);
  f("analysisYear", r.AnalysisYear, kOmitEmpty);
  f("compBatch", r.CompBatch, kOmitEmpty);
  f("compBag", r.CompBag, kOmitEmpty);
  f("compNuts", r.CompNuts, kOmitEmpty);
  f("cfpBatch", r.CFPBatch, kOmitEmpty);
  f("cfpBag", r.CFPBag, kOmitEmpty);
  f("autoFormulate", r.AutoFormulate, kOmitEmpty);
}

template <RecordOf<Ingredient> R, class F>
void Fields(R& r, F&& f) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("category", r.Category, kOmitEmpty);
  f("eq", r.Eq, kAlways);
  f("gst", r.GST, kOmitEmpty);
  f("pqf", r.PQF, kOmitEmpty);
  f("pcf", r.PCF, kOmitEmpty);
  f("af", r.AF, kOmitEmpty);
  // Older files keep the fixed value here, on the ingredient. The repair moves it into FixedValues
  // of the plants, under the ingredient's code.
  f("fixedValue", r.FixedValue, kOmitEmpty);
  f("key", r.Key, kAlways);
}

template <RecordOf<Nutrient> R, class F>
void Fields(R& r, F&& f) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("unit", r.Unit, kOmitEmpty);
  f("category", r.Category, kOmitEmpty);
  f("sub", r.Sub, kOmitEmpty);
  f("aminoAcid", r.AminoAcid, kOmitEmpty);
  f("key", r.Key, kAlways);
}

template <RecordOf<NutSub> R, class F>
void Fields(R& r, F&& f) {
  f("name", r.Name, kAlways);
  // Unlike the flags of PrintChoice, this one is written when false too, as "cp":false.
  f("cp", r.CP, kAlways);
}

template <RecordOf<NutCategory> R, class F>
void Fields(R& r, F&& f) {
  f("name", r.Name, kAlways);
  f("cp", r.CP, kAlways);
  f("subs", r.Subs, kAlways);
}

template <RecordOf<Profile> R, class F>
void Fields(R& r, F&& f) {
  f("name", r.Name, kAlways);
  // Keyed by ingredient code and then nutrient code, as in {"1":{"4":88}}. Version 1 used plain
  // lists under the same key, so the version has to be known before this member is read.
  f("values", r.Values, kAlways);
}

template <RecordOf<PlantSettings> R, class F>
void Fields(R& r, F&& f) {
  f("gst", r.GST, kAlways);
  f("fixedValues", r.FixedValues, kOmitEmpty);
  f("storeSearch", r.StoreSearch, kOmitEmpty);
  f("storeModels", r.StoreModels, kOmitEmpty);
  f("analysisSearch", r.AnalysisSearch, kOmitEmpty);
  f("analysisMonth", r.AnalysisMonth, kOmitEmpty);
  f("analysisYear", r.AnalysisYear, kOmitEmpty);
  f("compBatch", r.CompBatch, kOmitEmpty);
  f("compBag", r.CompBag, kOmitEmpty);
  f("compNuts", r.CompNuts, kOmitEmpty);
  f("cfpBatch", r.CFPBatch, kOmitEmpty);
  f("cfpBag", r.CFPBag, kOmitEmpty);
  f("currencyCode", r.CurrencyCode, kOmitEmpty);
  f("currencySymbol", r.CurrencySymbol, kOmitEmpty);
}

template <RecordOf<PriceList> R, class F>
void Fields(R& r, F&& f) {
  f("name", r.Name, kAlways);
  f("inUse", r.InUse, kAlways);
  f("compare", r.Compare, kOmitEmpty);
  f("noGST", r.NoGST, kOmitEmpty);
  f("prices", r.Prices, kAlways);
  f("gst", r.GST, kOmitEmpty);
  f("dates", r.Dates, kAlways);
}

// The bounds are independent. A limit with a minimum of 21 and no maximum is written with min
// alone, and the absent max reads back as no bound.
template <RecordOf<Limit> R, class F>
void Fields(R& r, F&& f) {
  f("min", r.Min, kOmitEmpty);
  f("max", r.Max, kOmitEmpty);
}

template <RecordOf<Ratio> R, class F>
void Fields(R& r, F&& f) {
  f("use", r.Use, kAlways);
  f("dependent", r.Dependent, kAlways);
  f("relation", r.Relation, kAlways);
  f("source", r.Source, kAlways);
  // An unset factor has no key. Keys also make up the path in error texts, so a bad number here is
  // reported at a place such as plants[0].models[0].ratios[0].factor.
  f("factor", r.Factor, kOmitEmpty);
}

template <RecordOf<RationLine> R, class F>
void Fields(R& r, F&& f) {
  f("code", r.Code, kAlways);
  f("ir", r.IR, kAlways);
}

template <RecordOf<CurrentRation> R, class F>
void Fields(R& r, F&& f) {
  f("file", r.File, kAlways);
  f("date", r.Date, kOmitEmpty);
  f("plant", r.Plant, kOmitEmpty);
  f("name", r.Name, kOmitEmpty);
  f("remarks", r.Remarks, kOmitEmpty);
  f("source", r.Source, kOmitEmpty);
  f("rows", r.Rows, kOmitEmpty);
  f("split", r.Split, kOmitEmpty);
}

template <RecordOf<Model> R, class F>
void Fields(R& r, F&& f) {
  f("slot", r.Slot, kAlways);
  f("name", r.Name, kAlways);
  f("code", r.Code, kAlways);
  f("rate", r.Rate, kOmitEmpty);
  f("rateDate", r.RateDate, kOmitEmpty);
  f("cost", r.Cost, kAlways);
  f("ingLimits", r.IngLimits, kOmitEmpty);
  f("nutLimits", r.NutLimits, kOmitEmpty);
  f("ratios", r.Ratios, kOmitEmpty);
  f("ingSel", r.IngSel, kOmitEmpty);
  f("nutSel", r.NutSel, kOmitEmpty);
  f("lastSaved", r.LastSaved, kOmitEmpty);
  f("current", r.Current, kOmitEmpty);
  f("share", r.Share, kOmitEmpty);
}

template <RecordOf<StockPlan> R, class F>
void Fields(R& r, F&& f) {
  f("production", r.Production, kOmitEmpty);
  f("days", r.Days, kOmitEmpty);
  f("batch", r.Batch, kOmitEmpty);
  f("bag", r.Bag, kOmitEmpty);
  f("stock", r.Stock, kOmitEmpty);
}

template <RecordOf<Plant> R, class F>
void Fields(R& r, F&& f) {
  // An empty ID leaves no key, and the repair after reading then gives the plant one from its
  // slot, such as "plant3" for the third.
  f("id", r.ID, kOmitEmpty);
  f("name", r.Name, kAlways);
  f("priceLists", r.PriceLists, kAlways);
  f("models", r.Models, kAlways);
  f("defaultCost", r.DefaultCost, kAlways);
  f("defaultIngSel", r.DefaultIngSel, kOmitEmpty);
  f("defaultNutSel", r.DefaultNutSel, kOmitEmpty);
  f("stock", r.Stock, kAlways);
  f("profile", r.Profile, kOmitEmpty);
  // Absence has a meaning here: a plant without own settings takes over the old global ones whole,
  // while a plant with an empty object keeps its own GST settings empty.
  f("own", r.Own, kOmitEmpty);
}

template <RecordOf<ImportInfo> R, class F>
void Fields(R& r, F&& f) {
  f("file", r.File, kAlways);
  f("when", r.When, kAlways);
  f("notes", r.Notes, kOmitEmpty);
  f("waiting", r.Waiting, kOmitEmpty);
}

template <RecordOf<Data> R, class F>
void Fields(R& r, F&& f) {
  // Format and version must stay ahead of profiles and plants. The one-pass read in format.cc
  // gives up when either of those comes before the version, and the document is then parsed again
  // from the start.
  f("format", r.Format, kAlways);
  f("version", r.Version, kAlways);
  f("saved", r.Saved, kOmitEmpty);
  f("settings", r.Settings, kAlways);
  f("ingredients", r.Ingredients, kAlways);
  f("nutrients", r.Nutrients, kAlways);
  f("profiles", r.Profiles, kAlways);
  f("activeProfile", r.ActiveProfile, kAlways);
  f("plants", r.Plants, kAlways);
  f("currentPlant", r.CurrentPlant, kAlways);
  f("ingSort", r.IngSort, kAlways);
  f("nutSort", r.NutSort, kAlways);
  // The key comes from older files, hence the different member name. The repair turns the list
  // into the Compare flags of the price lists and drops it, so this rule keeps the key out of
  // newly written files.
  f("compareLists", r.OldCompare, kOmitEmpty);
  f("nutCategories", r.NutCategories, kAlways);
  f("lastExport", r.LastExport, kOmitEmpty);
  f("import", r.Import, kOmitEmpty);
}

template <RecordOf<Currency> R, class F>
void Fields(R& r, F&& f) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("symbol", r.Symbol, kAlways);
}

// None of the three keys is ever left out, so the written object has the same shape whatever it
// holds.
template <RecordOf<NotebookPrompts> R, class F>
void Fields(R& r, F&& f) {
  f("dm", r.DM, kAlways);
  f("ee", r.EE, kAlways);
  f("cp", r.CP, kAlways);
}

}  // namespace zarn::model

#endif  // ZARN_MODEL_FIELDS_H_
