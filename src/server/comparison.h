// The ration comparison record that the application holds while the
// comparison screens are open: three places, each a saved ration or analysis
// read from the Feed Store, with the values typed in on the screen.
#ifndef ZARN_SERVER_COMPARISON_H_
#define ZARN_SERVER_COMPARISON_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/data.h"

namespace zarn::server {

struct CompRation {
  bool Loaded = false;  // the place counts as chosen
  std::string Kind{};   // "analysis", or anything else for a ration
  std::string File{}, Name{}, Remarks{}, Date{};
  std::vector<std::int64_t> Codes{};   // ingredients in file order
  std::vector<model::Number> IR{};     // parallel to Codes; editable
  model::Number Price{};               // per bag; editable
  double FOHBase = 0;                  // the file's overhead per bag without output GST
  std::int64_t Slot = 0;               // a ration's formula model (its tag); 0 for an analysis
  std::vector<model::Number> Saved{};  // the rates per kg the file was saved with, parallel to Codes
  std::string SavedList{};             // the price list the file was saved with
  model::CostProfile Cost{};           // the file's cost figures, when Costed
  bool Costed = false;                 // the file's costing table was read
};

struct Comparison {
  std::array<CompRation, 3> R{};
};

}  // namespace zarn::server

#endif  // ZARN_SERVER_COMPARISON_H_
