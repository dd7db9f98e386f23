// A program for the crash test of saving: "run" saves a changing data file
// in a loop until it is killed; "check" says whether the data file is whole.
//   save_torture run <data path>
//   save_torture check <data path>
#include <cstdio>
#include <string>

#include "server/app.h"
#include "model/repair.h"
#include "server/persist.h"

using namespace zarn;
using namespace zarn::server;

namespace {

int run(const std::string& path) {
  Options o;
  o.DataPath = path;
  auto app = NewWith(o);
  if (!app) {
    std::fprintf(stderr, "save_torture: %s\n", app.error().Text.c_str());
    return 1;
  }
  App& a = **app;
  std::lock_guard lock(a.mu);
  if (!a.d) a.d = std::make_unique<model::Data>(model::New());
  // Enough text that one write takes a while, so a kill often lands inside it.
  a.d->Ingredients.resize(2000);
  for (std::size_t i = 0; i < a.d->Ingredients.size(); ++i) {
    a.d->Ingredients[i].Code = static_cast<std::int64_t>(i + 1);
    a.d->Ingredients[i].Name = "Ingredient number " + std::to_string(i + 1) + " with a long name";
  }
  for (long n = 1;; ++n) {
    a.d->Settings.RegisteredName = "round " + std::to_string(n);
    if (Status s = save(a); !s) {
      std::fprintf(stderr, "save_torture: %s\n", s.error().Text.c_str());
      return 1;
    }
    if (n == 1) std::printf("saving\n"), std::fflush(stdout);
  }
}

int check(const std::string& path) {
  auto r = store::readDataFile(path);
  if (!r) {
    std::fprintf(stderr, "save_torture: unreadable: %s\n", r.error().Text.c_str());
    return 1;
  }
  if (!r->data) {
    std::fprintf(stderr, "save_torture: no data file\n");
    return 1;
  }
  std::printf("%s\n", r->data->Settings.RegisteredName.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "run") return run(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "check") return check(argv[2]);
  std::fprintf(stderr, "usage: save_torture run|check <data path>\n");
  return 2;
}
