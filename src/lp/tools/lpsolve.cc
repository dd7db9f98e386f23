// zarn-lp: solves a linear programme given as an MPS file and prints its
// status, objective (12 significant digits) and iteration count.
//
//   zarn-lp [--fixed | --free] FILE.mps
#include <cstdio>
#include <string_view>

#include "lp/mps.h"
#include "lp/simplex.h"

int main(int argc, char** argv) {
  using namespace zarn::lp;
  MpsFormat format = MpsFormat::kFree;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--fixed") {
      format = MpsFormat::kFixed;
    } else if (a == "--free") {
      format = MpsFormat::kFree;
    } else if (!a.empty() && a[0] == '-') {
      path = nullptr;
      break;
    } else if (path == nullptr) {
      path = argv[i];
    } else {
      path = nullptr;
      break;
    }
  }
  if (path == nullptr) {
    std::fprintf(stderr, "usage: zarn-lp [--fixed | --free] FILE.mps\n");
    return 2;
  }
  auto model = ReadMpsFile(path, format);
  if (!model) {
    std::fprintf(stderr, "zarn-lp: %s\n", model.error().Text.c_str());
    return 1;
  }
  auto result = Solve(model->Problem);
  if (!result) {
    std::fprintf(stderr, "zarn-lp: %s\n", result.error().Text.c_str());
    return 1;
  }
  const std::string_view status = String(result->Status);
  std::printf("status %.*s\nobjective %.12g\niterations %d\n", static_cast<int>(status.size()),
              status.data(), result->Obj, result->Iterations);
  return 0;
}
