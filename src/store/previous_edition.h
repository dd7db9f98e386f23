// The import of the previous edition's workbook: the one macro-enabled
// workbook in which mills kept everything before this program. Read once,
// never written.
#ifndef ZARN_STORE_PREVIOUS_EDITION_H_
#define ZARN_STORE_PREVIOUS_EDITION_H_

#include <string>
#include <string_view>

#include "base/error.h"
#include "model/data.h"
#include "xlsx/reader.h"

namespace zarn::store {

// The whole data of the workbook at path: ingredients, nutrients and their
// categories, five profiles, five plants with price lists, formula models,
// selections, costing, stock and current rations, and the user's settings,
// with the notes of what the import had to assume in Import. The data has
// passed the repair and its ingredients' GST rates are in the price lists;
// the plants' identifiers are "plant1" to "plant5" for the caller to replace.
// The password comes as the workbook keeps it, in plain text.
//
// Fails with "the file could not be opened: <reader's error>" and, for a
// workbook without the sheets Main, Codes and FM, "this file is not a ZARN
// file". Missing optional sheets and cells of the wrong kind give empty values.
[[nodiscard]] Result<model::Data> Import(const std::string& path);

// The same from a workbook already open; file is the name noted as its source.
[[nodiscard]] Result<model::Data> Import(xlsx::Workbook& wb, std::string_view file);

namespace previous {

// A cell's date as year-month-day ("2023-03-15"): a serial day from 1 to
// 2,958,465, or a text in the form 01-31-2020, 1/31/2020, 2020-01-31 or
// 31-01-2020, tried in that order; empty for anything else.
std::string dateOf(const xlsx::Value& v);

}  // namespace previous

}  // namespace zarn::store

#endif  // ZARN_STORE_PREVIOUS_EDITION_H_
