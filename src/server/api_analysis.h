// The formula analysis screen's API: one analysis open at a time (App::anal),
// opened new from a formula model or from a saved analysis of the Feed Store,
// changed edit by edit with nothing optimised, saved, updated or deleted as a
// workbook, and printed; and the plant's fixed values that new analyses start
// from.
#ifndef ZARN_SERVER_API_ANALYSIS_H_
#define ZARN_SERVER_API_ANALYSIS_H_

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "formula/work.h"
#include "model/data.h"
#include "server/frame.h"
#include "store/analysis_doc.h"

namespace zarn::server {

// The routes under /api/analysis and /api/fixedvalues.
std::vector<Route> AnalysisRoutes();

// The work of a saved analysis read from path, in the plant in use: header
// and rows as saved (rates too), batch and bag weights from the file when
// above 0 (else 1000 and 50), the profile and price list in use, and the
// plant's default costing table.
formula::Work FromAnalysis(const model::Data& d, const store::Analysis& a, const std::string& path);

// Opens the saved analysis at path (of the plant in use) as the open
// analysis and answers the analysis view.
[[nodiscard]] Result<Json> openAnalysis(App& app, const std::string& path);
// The same without the view.
[[nodiscard]] Status openAnalysisFile(App& app, const std::string& path);

// Refuses a formula name and remarks that a saved analysis's file name cannot
// hold: the checks of checkRation, but the name is searched for
// < > ? [ ] . : | * only (a slash is caught by the last check), whose message
// speaks of the analysis.
[[nodiscard]] Status checkAnalysis(std::string_view name, std::string_view remarks);

// The saved analysis of the work: header, rows in order with the names as
// the data holds them and the plant's fixed values, the nutrients in the
// data's nutrient order with their values, the overheads with output GST and
// the first two quality factors.
store::Analysis analysisDoc(model::Data& d, const formula::Work& w);

}  // namespace zarn::server

#endif  // ZARN_SERVER_API_ANALYSIS_H_
