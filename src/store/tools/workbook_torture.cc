// A program for the crash test of writing workbooks. "run" writes one kind of
// workbook into a folder in a loop until it is killed: "ration", a saved
// ration over "ration.xlsx"; "profile", a profile export under a new name;
// "copy", a new numbered copy. After each write that returned it prints
// "wrote <file name>". The ration and the copy are built once, so that the
// loop does little but write and a kill mostly lands inside a write. "check"
// opens every workbook in the folder, says whether each is whole, and prints
// "<workbooks> <temporary files> <damaged>".
//   workbook_torture run <folder> ration|profile|copy
//   workbook_torture check <folder>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/path.h"
#include "base/whole_file.h"
#include "model/repair.h"
#include "platform/platform.h"
#include "store/files.h"
#include "store/paths.h"
#include "store/profile_book.h"
#include "store/ration_doc.h"
#include "xlsx/book.h"
#include "xlsx/reader.h"
#include "xlsx/template.h"

using namespace zarn;

namespace fs = std::filesystem;

namespace {

int fail(const std::string& text) {
  std::fprintf(stderr, "workbook_torture: %s\n", text.c_str());
  return 1;
}

// A ration of the most ingredients and nutrients the form holds.
store::Doc ration() {
  store::Doc d;
  d.Plant = "Main Mill";
  d.Name = "Broiler Starter";
  d.Remarks = "crash test";
  d.Date = "15-12-2026 03-04-05 PM";
  d.Tag = "P1R1";
  d.Batch = 1000;
  d.Bag = 50;
  for (int k = 1; k <= 50; ++k)
    d.Ings.push_back(store::Ing{k, "Ingredient number " + std::to_string(k), 2, 1, 3, 10.0 + k});
  for (int k = 4; k <= 33; ++k) d.Nuts.push_back(store::Nut{k, "Nutrient " + std::to_string(k), 1.5, 1, 2, "", 0});
  return d;
}

// Data whose profile export is a sheet of a few thousand rows, so that one
// write takes a while and a kill often lands inside it.
model::Data profileData() {
  model::Data d = model::New();
  d.Ingredients.resize(3000);
  for (std::size_t i = 0; i < d.Ingredients.size(); ++i) {
    d.Ingredients[i].Code = static_cast<std::int64_t>(i + 1);
    d.Ingredients[i].Name = "Ingredient number " + std::to_string(i + 1) + " with a long name";
  }
  return d;
}

// A workbook of a few hundred kilobytes that packs poorly, so that writing it
// takes a while.
xlsx::BookSheet bigSheet() {
  xlsx::BookSheet s{.Name = "PROFILE", .Cells = {}, .Widths = {}};
  std::uint64_t x = 88172645463325252u;
  for (std::int64_t r = 1; r <= 2000; ++r)
    for (std::int64_t c = 1; c <= 8; ++c) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      char buf[20];
      std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(x));
      s.Cells[{r, c}] = std::string(buf);
    }
  return s;
}

int run(const std::string& folder, const std::string& kind) {
  const model::Data data = profileData();
  std::string bytes;
  if (kind == "ration") {
    auto b = store::Build(ration(), "Rs");
    if (!b) return fail(b.error().Text);
    bytes = std::move(*b);
  } else if (kind == "copy") {
    auto b = xlsx::BuildBook({bigSheet()});
    if (!b) return fail(b.error().Text);
    bytes = std::move(*b);
  } else if (kind != "profile") {
    return fail("no such kind of workbook: " + kind);
  }
  const std::string rationPath = store::Join(folder, "ration.xlsx");
  for (;;) {
    std::string path = rationPath;
    if (kind == "ration") {
      if (Status s = xlsx::form::writeFile(path, bytes); !s) return fail(s.error().Text);
    } else if (kind == "profile") {
      auto p = store::ExportProfile(data, folder, platform::Now());
      if (!p) return fail(p.error().Text);
      path = *p;
    } else {
      auto p = store::writeNew(folder, "copy", ".xlsx", bytes, platform::Access::kShared);
      if (!p) return fail(p.error().Text);
      path = *p;
    }
    std::printf("wrote %s\n", Utf8(FsPath(path).filename()).c_str());
    std::fflush(stdout);
  }
}

int check(const std::string& folder) {
  long workbooks = 0, temporaries = 0;
  std::vector<std::string> damaged;
  for (const auto& e : fs::directory_iterator(FsPath(folder))) {
    const std::string name = Utf8(e.path().filename());
    if (IsWholeWriteTemporary(name)) {
      ++temporaries;
      continue;
    }
    if (!name.ends_with(".xlsx")) continue;
    ++workbooks;
    const std::string path = Utf8(e.path());
    if (name == "ration.xlsx") {
      if (auto d = store::Read(path); !d) damaged.push_back(name + " (" + d.error().Text + ")");
      continue;
    }
    auto wb = xlsx::Open(path);
    if (!wb) {
      damaged.push_back(name + " (" + wb.error().Text + ")");
      continue;
    }
    auto sheet = xlsx::SheetNamed(*wb, "PROFILE");
    if (!sheet) damaged.push_back(name + " (" + sheet.error().Text + ")");
  }
  for (const std::string& d : damaged) std::fprintf(stderr, "damaged: %s\n", d.c_str());
  std::printf("%ld %ld %zu\n", workbooks, temporaries, damaged.size());
  return damaged.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc >= 2 ? argv[1] : "";
  if (argc == 4 && mode == "run") return run(argv[2], argv[3]);
  if (argc == 3 && mode == "check") return check(argv[2]);
  std::fprintf(stderr, "usage: workbook_torture run <folder> ration|profile|copy | check <folder>\n");
  return 2;
}
