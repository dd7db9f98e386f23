// Saving a formulation as a ration workbook in the Feed Store: the checks
// before anything is written and the limits a save writes back into the
// formula model.
#ifndef ZARN_SERVER_API_SAVING_H_
#define ZARN_SERVER_API_SAVING_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "formula/work.h"
#include "model/data.h"
#include "server/frame.h"
#include "store/ration_doc.h"

namespace zarn::server {

// Refuses a formula name and remarks that a saved ration's file name cannot
// hold, with the message the user sees: the remarks are looked at first
// (< > ? [ ] . : | *, in that order), then the name (< > ? [ / ] . : | *),
// then both for a backslash, a slash, a double quote or a control character.
[[nodiscard]] Status checkRation(std::string_view name, std::string_view remarks);

// True when folder is a non-blank path of an existing folder.
bool feedStoreOK(const std::string& folder);

// Writes the limits of the work's rows into its formula model (the model of
// the work's plant and slot; nothing when there is none): a row with a
// minimum or a maximum sets the entry of its code, a row with neither removes
// it. Entries of codes that are not rows stay; the tables are created when
// absent.
void saveModelLimits(model::Data& d, const formula::Work& w);

// The saved ration of the work: header, rows in order (names as the data
// holds them, or as the ration stored them when it was opened from one),
// nutrients in the data's nutrient order with their values and ratios, the
// overheads with output GST, and the price list comparison.
store::Doc rationDoc(model::Data& d, const formula::Work& w);

// The price-list comparison of the work (formula::CompareLists with the GST
// settings g) at the places of the first five lists of the plant in use, the
// ingredients a list has no price for named as the work's rows show them.
std::array<std::optional<store::CompareRow>, 5> compareRows(const model::Data& d, const formula::Work& w,
                                                            std::string_view priceList, const model::GSTSettings& g);

// Saves the work as a new ration in the Feed Store: checks, the file (never
// over another), the formula model's last saved ration (and, with current,
// its current ration), the work's saved file. With model, the work's limits
// are written into its formula model first. Answers the file name.
[[nodiscard]] Result<std::string> saveWork(App& app, formula::Work& w, bool model, bool current);

// Writes the work over the ration it was saved to or opened from; answers
// that file's name.
[[nodiscard]] Result<std::string> updateWork(App& app, formula::Work& w);

// The work of a saved ration read from path: its header, rows and stored
// values as saved (Loaded, so the first formulation brings it up to date),
// in the plant in use, with the cost figures and ratios of its formula model
// when the plant has that model.
formula::Work FromRation(const model::Data& d, const store::Doc& doc, const std::string& path);

// POST /api/formulation/save, /update and /delete.
std::vector<Route> SavingRoutes();

}  // namespace zarn::server

#endif  // ZARN_SERVER_API_SAVING_H_
