// A program for the crash test of saving. "run" saves a changing data file in
// a loop until it is killed and prints "saved <round>" after each save that
// returned; the rounds go on from the round the data file holds. "check" opens
// the data file the way the program does at start and says whether it holds
// the newest whole save.
//   save_torture run <data path>
//   save_torture check <data path> <last round saved> [drop]
// With "drop", check deletes the data file first, so that the start has to
// take the newest whole version beside it.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "base/path.h"
#include "model/format.h"
#include "model/repair.h"
#include "platform/platform.h"
#include "server/app.h"
#include "server/persist.h"

using namespace zarn;
using namespace zarn::server;

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRound = "round ";

// The round a registered name tells, or -1.
long roundOf(const std::string& registeredName) {
  if (!registeredName.starts_with(kRound)) return -1;
  try {
    return std::stol(registeredName.substr(kRound.size()));
  } catch (const std::exception&) {
    return -1;
  }
}

int fail(const std::string& text) {
  std::fprintf(stderr, "save_torture: %s\n", text.c_str());
  return 1;
}

std::unique_ptr<App> open(const std::string& path, std::string& error) {
  Options o;
  o.DataPath = path;
  o.watch = true;
  auto app = NewWith(std::move(o));
  if (!app) {
    error = app.error().Text;
    return nullptr;
  }
  return std::move(*app);
}

int run(const std::string& path) {
  std::string error;
  auto app = open(path, error);
  if (!app) return fail(error);
  App& a = *app;
  std::lock_guard lock(a.mu);
  long n = 1;
  if (a.d) {
    n = roundOf(a.d->Settings.RegisteredName) + 1;
  } else {
    a.d = std::make_unique<model::Data>(model::New());
    // Enough text that one write takes a while, so a kill often lands inside it.
    a.d->Ingredients.resize(2000);
    for (std::size_t i = 0; i < a.d->Ingredients.size(); ++i) {
      a.d->Ingredients[i].Code = static_cast<std::int64_t>(i + 1);
      a.d->Ingredients[i].Name = "Ingredient number " + std::to_string(i + 1) + " with a long name";
    }
  }
  for (;; ++n) {
    a.d->Settings.RegisteredName = std::string(kRound) + std::to_string(n);
    if (Status s = save(a); !s) return fail(s.error().Text);
    std::printf("saved %ld\n", n);
    std::fflush(stdout);
  }
}

// The round of every whole version in the data file's folder, by file name:
// the data file, its ".bak" and the temporary files of its saves.
std::map<std::string, long> wholeRounds(const fs::path& data) {
  std::string dataName = Utf8(data.filename());
  std::map<std::string, long> out;
  for (const auto& e : fs::directory_iterator(data.parent_path())) {
    std::string name = Utf8(e.path().filename());
    bool ours =
        name == dataName || name == dataName + ".bak" || (name.starts_with(dataName + ".") && name.ends_with(".tmp"));
    if (!ours) continue;
    auto bytes = platform::ReadFile(Utf8(e.path()));
    if (!bytes) continue;
    auto d = model::Unmarshal(*bytes);
    if (d) out[name] = roundOf(d->Settings.RegisteredName);
  }
  return out;
}

int check(const std::string& path, long lastSaved, bool drop) {
  fs::path data = FsPath(path);
  std::map<std::string, long> rounds = wholeRounds(data);
  const std::string dataName = Utf8(data.filename());
  long want = 0;
  if (drop) {
    fs::remove(data);
    rounds.erase(dataName);
    for (const auto& [name, round] : rounds) want = std::max(want, round);
    // The data file held lastSaved or later, and the ".bak" holds the
    // version before it; nothing older may be taken.
    if (want < lastSaved - 1)
      return fail("the newest whole version beside the data file is round " + std::to_string(want) +
                  ", older than the one before the last save (" + std::to_string(lastSaved) + ")");
  } else {
    if (!rounds.contains(dataName)) return fail("the data file is missing or not whole");
    want = rounds[dataName];
    if (want < lastSaved)
      return fail("the data file holds round " + std::to_string(want) + " but round " + std::to_string(lastSaved) +
                  " was saved");
  }
  std::string error;
  auto app = open(path, error);
  if (!app) return fail("the start fails: " + error);
  if (!app->d) return fail("the start finds no data");
  long got = roundOf(app->d->Settings.RegisteredName);
  if (got != want)
    return fail("the start took round " + std::to_string(got) + ", the newest whole save is round " +
                std::to_string(want));
  if (drop && !app->note.starts_with("ZARN did not find its data file"))
    return fail("the start did not tell that the data file was missing");
  std::printf("%ld\n", got);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc >= 2 ? argv[1] : "";
  if (argc == 3 && mode == "run") return run(argv[2]);
  bool drop = argc == 5 && std::string(argv[4]) == "drop";
  if ((argc == 4 || drop) && mode == "check") return check(argv[2], std::stol(argv[3]), drop);
  std::fprintf(stderr, "usage: save_torture run <data path> | check <data path> <last round saved> [drop]\n");
  return 2;
}
