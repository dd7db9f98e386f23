// The list of folders and files behind the screens' own file picker, and the
// desktop shortcut of the program.
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/path.h"
#include "model/text.h"
#include "platform/platform.h"
#include "platform/shortcut.h"
#include "server/api_files.h"
#include "store/paths.h"

namespace zarn::server {

namespace fs = std::filesystem;

namespace {

// The lower-case endings of a comma-separated list; blanks are kept.
std::vector<std::string> endings(const std::string& ext) {
  std::vector<std::string> out;
  // No endings at all is a case of its own: list() then answers folders only.
  if (ext.empty()) return out;
  std::size_t i = 0;
  // A list without a comma gives one ending. ".XLS,.csv" gives ".xls" and ".csv", and a comma at
  // the end adds an empty ending, which matches any name.
  for (;;) {
    std::size_t j = ext.find(',', i);
    out.push_back(model::Lower(ext.substr(i, j == std::string::npos ? std::string::npos : j - i)));
    if (j == std::string::npos) break;
    i = j + 1;
  }
  return out;
}

void sortByLowerName(std::vector<std::string>& names) {
  // Stable, so names that differ only in case keep the order in which the folder gave them.
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return model::Lower(a) < model::Lower(b); });
}

struct ListQuery {
  std::string Path;  // the folder; empty: the program's folder
  std::string Ext;   // endings of the files to list, comma-separated
};

struct ListView {
  std::vector<std::string> Roots;
  std::vector<std::string> RootNames;  // with the roots
  std::string ProgramFolder;
  std::string Path;
  std::string Error;  // when the folder cannot be read
  std::vector<std::string> Dirs, Files;
  std::string Parent;  // empty at the top
  std::string Sep;     // the system's path separator
};

// Not const, unlike the views: a request is filled through these references, a view is only read.
template <class F> void Fields(ListQuery& r, F&& f, Wire) {
  f("path", r.Path, kAlways);
  f("ext", r.Ext, kAlways);
}

template <class F> void Fields(const ListView& r, F&& f, Wire) {
  f("roots", r.Roots, kAlways);
  f("rootNames", r.RootNames, kOmitEmpty);
  f("programFolder", r.ProgramFolder, kAlways);
  f("path", r.Path, kAlways);
  f("error", r.Error, kOmitEmpty);
  f("dirs", r.Dirs, kAlways);
  f("files", r.Files, kAlways);
  f("parent", r.Parent, kAlways);
  f("sep", r.Sep, kAlways);
}

Result<ListView> list(App& app, const ListQuery& q) {
  ListView v{.ProgramFolder = app.BaseDir};
  for (const platform::FileRoot& root : platform::FileRoots()) {
    v.Roots.push_back(root.Path);
    v.RootNames.push_back(root.Label);
  }
  // The cleaned path goes back in the answer, so the screen learns which folder an empty path
  // stood for.
  v.Path = store::Clean(q.Path.empty() ? app.BaseDir : q.Path);
  std::vector<std::string> ends = endings(q.Ext);
  std::error_code ec;
  // With an error code instead of exceptions, a folder that cannot be opened leaves ec set and the
  // loop does not run; a failure in increment ends it midway.
  fs::directory_iterator it(FsPath(v.Path), ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = Utf8(it->path().filename());
    if (name.empty() || name[0] == '.' || name[0] == '$') continue;
    // Kept apart from ec, so that one entry whose kind cannot be told does not fail the whole
    // folder; it goes on as a file.
    std::error_code kind;
    if (it->is_directory(kind)) {
      v.Dirs.push_back(name);
      continue;
    }
    // Office puts "~$" before the name of the lock file it keeps beside an open document.
    if (ends.empty() || name.starts_with("~$")) continue;
    // Lowered for the comparison only, as the endings already are; the list gets the name as it is
    // on disk.
    std::string lower = model::Lower(name);
    if (std::any_of(ends.begin(), ends.end(), [&lower](const std::string& e) { return lower.ends_with(e); }))
      v.Files.push_back(name);
  }
  // A listing cut short is dropped whole. The answer is still a success, so the picker keeps its
  // roots and the parent to go on from.
  if (ec) {
    v.Error = "This folder cannot be opened.";
    v.Dirs.clear();
    v.Files.clear();
  } else {
    sortByLowerName(v.Dirs);
    sortByLowerName(v.Files);
  }
  fs::path p = FsPath(v.Path);
  // "/home" has the parent "/", while a bare root has no relative part and gets an empty parent.
  v.Parent = p.has_relative_path() ? Utf8(p.parent_path()) : std::string();
  v.Sep = std::string(platform::PathSeparator());
  return v;
}

}  // namespace

// The shortcut's modes and answer, records of the platform layer.
std::span<const Word<platform::ShortcutMode>> Words(platform::ShortcutMode, Wire) {
  using enum platform::ShortcutMode;
  // The empty word is the first attempt; the other two answer the question that a result with
  // exists raises.
  static constexpr Word<platform::ShortcutMode> kWords[] = {{kFirst, ""}, {kReplace, "replace"}, {kBoth, "both"}};
  return kWords;
}

template <class F>
void Fields(const platform::ShortcutResult& r, F&& f, Wire) {
  f("done", r.Done, kAlways);
  f("name", r.Name, kAlways);
  f("path", r.Path, kAlways);
  // Set when the shortcut was there already and was made again; exists and target come with done
  // false, when the name belongs to another program's shortcut.
  f("updated", r.Updated, kOmitEmpty);
  f("exists", r.Exists, kOmitEmpty);
  f("target", r.Target, kOmitEmpty);
}

namespace {

struct ShortcutRequest {
  std::string Mode;  // a word of platform::ShortcutMode
};

template <class F>
void Fields(ShortcutRequest& r, F&& f, Wire) {
  f("mode", r.Mode, kAlways);
}

// The program's shortcut on the Desktop, under the program file's name.
Result<platform::ShortcutResult> shortcut(App&, const ShortcutRequest& q) {
  // The mode travels as plain text so that an unknown word can be quoted in the refusal, before
  // anything is written.
  auto mode = WordOf<platform::ShortcutMode>(q.Mode);
  if (!mode) return Unexpected(MsgError("Unknown choice: " + q.Mode));
  auto program = platform::ProgramPath();
  if (!program)
    return Unexpected(
        MsgError("The shortcut could not be made: the program's file was not found.\n" + program.error().Text));
  // The stem drops the folder and the extension: "/opt/app.exe" gives "app".
  auto made = platform::Make(*program, Utf8(FsPath(*program).stem()), *mode);
  if (!made) return Unexpected(MsgError("The shortcut could not be made on the Desktop:\n" + made.error().Text));
  return made;
}

}  // namespace

std::vector<Route> FileRoutes() { return {Get("/api/fs/list", list), Post("/api/shortcut", shortcut)}; }

}  // namespace zarn::server
