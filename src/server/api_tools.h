// The formulation dashboard's tool windows and its print: the costing window,
// the previous ration, the matrix, the complete profile, the shadow prices with
// their calculator, the GST view with its settings, and the print data with the
// remembered print choice.
#ifndef ZARN_SERVER_API_TOOLS_H_
#define ZARN_SERVER_API_TOOLS_H_

#include <string>
#include <string_view>
#include <vector>

#include "formula/work.h"
#include "model/data.h"
#include "server/frame.h"

namespace zarn::server {

// GET /api/formulation/tool, POST /api/formulation/shadowcalc and /gst,
// GET /api/formulation/print, POST /api/formulation/printchoice.
std::vector<Route> ToolRoutes();

// The number text of the shadow and GST views: "#DIV/0!" for a value that is
// not finite; a magnitude of 1e15 or more written out in full from its 15
// significant digits, then "." and n zeros; otherwise rounded half away from
// zero to n decimals and written with exactly n, a negative zero as 0.
std::string fmtFix(int n, double x);

// The tool windows a formula analysis shares with the formulation: name
// "matrix", "costing" or "profile" gives that window computed for the work;
// any other name the refusal "Unknown window".
[[nodiscard]] Result<Json> sharedTool(model::Data& d, const formula::Work& w, std::string_view name);

// The print data of a formulated work (its IR total from 99.95 to 100.15),
// else the object "empty": true.
Json printOf(model::Data& d, const formula::Work& w);

// The remembered print choice as the print data carries it.
Json printChoiceOf(const model::Data& d);

}  // namespace zarn::server

#endif  // ZARN_SERVER_API_TOOLS_H_
