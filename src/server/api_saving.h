// Saving a formulation as a ration workbook in the Feed Store: the checks
// before anything is written and the limits a save writes back into the
// formula model.
#ifndef ZARN_SERVER_API_SAVING_H_
#define ZARN_SERVER_API_SAVING_H_

#include <string>
#include <string_view>

#include "base/error.h"
#include "formula/work.h"
#include "model/data.h"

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

}  // namespace zarn::server

#endif  // ZARN_SERVER_API_SAVING_H_
