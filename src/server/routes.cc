// The route table: the route lists of the screen APIs joined.
#include "server/api_analysis.h"
#include "server/api_comparison.h"
#include "server/api_data.h"
#include "server/api_db.h"
#include "server/api_files.h"
#include "server/api_formulation.h"
#include "server/api_frame.h"
#include "server/api_models.h"
#include "server/api_multi.h"
#include "server/api_parametric.h"
#include "server/api_plants.h"
#include "server/api_prices.h"
#include "server/api_profiles.h"
#include "server/api_ratios.h"
#include "server/api_saving.h"
#include "server/api_selection.h"
#include "server/api_session.h"
#include "server/api_starter.h"
#include "server/api_stock.h"
#include "server/api_store.h"
#include "server/api_tools.h"
#include "server/frame.h"

namespace zarn::server {

std::vector<Route> routeTable() {
  std::vector<Route> all;
  for (auto list : {FrameRoutes, SessionRoutes, StarterRoutes, FileRoutes, FormulationRoutes, SavingRoutes, ToolRoutes,
                    ParametricRoutes, MultiRoutes, PriceRoutes, PlantRoutes, ModelRoutes, RatioRoutes, SelectionRoutes,
                    DataRoutes, DbRoutes, ProfileBookRoutes, AnalysisRoutes, StoreRoutes, ComparisonRoutes, StockRoutes})
    for (Route& r : list()) all.push_back(std::move(r));
  return all;
}

}  // namespace zarn::server
