// ration_doc_sample DIR: writes two saved rations for checks by other
// programs (tools/ration_lo_test.sh): DIR/ration.xlsx, three ingredients with
// a market rate, cost figures and a discount; DIR/overflow.xlsx, 51
// ingredients and no market rate. The figures are chosen so that every
// total is exact in binary.
#include <cstdio>
#include <string>
#include <tuple>

#include "store/ration_doc.h"

namespace {

using zarn::store::Doc;
using zarn::store::Ing;
using zarn::store::Nut;

Doc header(const char* name) {
  Doc d;
  d.Plant = "Main Mill";
  d.Name = name;
  d.Remarks = "sample";
  d.Date = "15-12-2026 03-04-05 PM";
  d.Tag = "P1R1";
  d.Batch = 1000;
  d.Bag = 50;
  d.Profile = "Broiler";
  d.PriceList = "December";
  d.FOH = 300;
  return d;
}

// Costs per bag 1000 + 1000 + 250; overheads 150, admin 30, discount 125.
Doc withMarket() {
  Doc d = header("Broiler Starter");
  d.Ings = {Ing{1, "Maize", 50, 0, 60, 40}, Ing{2, "Soybean Meal", 25, 10, 35, 80},
            Ing{3, "Wheat Bran", 25, {}, {}, 20}};
  d.Nuts = {Nut{4, "ME (kcal/kg)", 2950.5, 2900, 3100, "", 0}, Nut{5, "Calcium", 1, 0.9, 1.1, "Ca : Av.P 2.0", 2.25}};
  d.Cost[0] = 100;
  d.Cost[1] = 50;
  d.Cost[11] = 25;
  d.Cost[20] = 5;
  d.Cost[zarn::store::kDiscountFigure] = 125;
  d.Market = 3000;
  d.Compare[0] = zarn::store::CompareRow{"November", 2300, 400};
  return d;
}

// 50 ingredients at 1 % and rate 10 (5 a bag each), the 51st at 50 % and
// rate 20 (500 a bag).
Doc overflow() {
  Doc d = header("Layer Mash");
  for (int k = 1; k <= 50; ++k) d.Ings.push_back(Ing{k, "Ingredient " + std::to_string(k), 1, {}, {}, 10});
  d.Ings.push_back(Ing{51, "Ingredient 51", 50, {}, {}, 20});
  d.Nuts = {Nut{4, "ME (kcal/kg)", 2800, {}, {}, "", 0}};
  return d;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ration_doc_sample DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  for (const auto& [file, doc, currency] :
       {std::tuple{"ration.xlsx", withMarket(), "\xe2\x82\xb9"}, std::tuple{"overflow.xlsx", overflow(), "Rs"}}) {
    if (auto s = zarn::store::Write(dir + "/" + file, doc, currency); !s) {
      std::fprintf(stderr, "ration_doc_sample: %s: %s\n", file, s.error().Text.c_str());
      return 1;
    }
  }
  return 0;
}
