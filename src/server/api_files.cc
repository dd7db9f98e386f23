// The list of folders and files behind the screens' own file picker.
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/path.h"
#include "model/text.h"
#include "platform/platform.h"
#include "server/api_files.h"
#include "store/paths.h"

namespace zarn::server {

namespace fs = std::filesystem;

namespace {

// The lower-case endings of a comma-separated list; blanks are kept.
std::vector<std::string> endings(const std::string& ext) {
  std::vector<std::string> out;
  if (ext.empty()) return out;
  std::size_t i = 0;
  for (;;) {
    std::size_t j = ext.find(',', i);
    out.push_back(model::Lower(ext.substr(i, j == std::string::npos ? std::string::npos : j - i)));
    if (j == std::string::npos) break;
    i = j + 1;
  }
  return out;
}

void sortByLowerName(std::vector<std::string>& names) {
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return model::Lower(a) < model::Lower(b); });
}

Result<Json> list(App& app, Request& r) {
  Json out = Json::object();
  Json roots = Json::array(), names = Json::array();
  for (const platform::FileRoot& root : platform::FileRoots()) {
    roots.push_back(root.Path);
    names.push_back(root.Label);
  }
  out["roots"] = roots;
  if (!roots.empty()) out["rootNames"] = names;
  out["programFolder"] = app.BaseDir;

  std::string asked = r.Param("path");
  std::string folder = store::Clean(asked.empty() ? app.BaseDir : asked);
  std::vector<std::string> ends = endings(r.Param("ext"));
  std::vector<std::string> dirs, files;
  std::error_code ec;
  fs::directory_iterator it(FsPath(folder), ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = Utf8(it->path().filename());
    if (name.empty() || name[0] == '.' || name[0] == '$') continue;
    std::error_code kind;
    if (it->is_directory(kind)) {
      dirs.push_back(name);
      continue;
    }
    if (ends.empty() || name.starts_with("~$")) continue;
    std::string lower = model::Lower(name);
    if (std::any_of(ends.begin(), ends.end(), [&lower](const std::string& e) { return lower.ends_with(e); }))
      files.push_back(name);
  }
  out["path"] = folder;
  if (ec) {
    out["error"] = "This folder cannot be opened.";
    out["dirs"] = Json::array();
    out["files"] = Json::array();
  } else {
    sortByLowerName(dirs);
    sortByLowerName(files);
    out["dirs"] = dirs;
    out["files"] = files;
  }
  fs::path p = FsPath(folder);
  out["parent"] = p.has_relative_path() ? Utf8(p.parent_path()) : std::string();
  out["sep"] = std::string(platform::PathSeparator());
  return out;
}

}  // namespace

std::vector<Route> FileRoutes() { return {Get("/api/fs/list", list)}; }

}  // namespace zarn::server
