#include "store/feed_store.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "base/path.h"
#include "model/text.h"
#include "store/paths.h"
#include "store/ration_names.h"

namespace zarn::store {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::optional<double> number(std::string_view text) {
  const std::string s(model::Trim(text));
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::vector<std::string> split(std::string_view s, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = s.find(sep, start);
    out.emplace_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

// The fourth part without its ".xlsx" when it is exactly canonical for the
// plant: "P<plant>" + rest.
bool plantSuffix(std::string_view suffix, std::int64_t plant, std::string_view rest) {
  return suffix == "P" + std::to_string(plant) + std::string(rest) + ".xlsx";
}

}  // namespace

Result<std::string> storePath(std::string_view folder, std::string_view name) {
  if (model::Blank(name)) return Unexpected(MsgError(std::string(kNoRation)));
  const bool bad =
      name == "." || name == ".." || name.back() == ' ' || name.back() == '.' || std::ranges::any_of(name, [](char c) {
        return c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 32 || c == 127;
      });
  if (bad) return Unexpected(MsgError(std::string(kBadRationName)));
  std::string dir(folder);
  while (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  return Join(dir, std::string(name));
}

std::vector<std::string> storeListing(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  fs::directory_iterator it(FsPath(folder), ec);
  if (ec) return out;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code dirEc;
    if (it->is_directory(dirEc)) continue;
    std::string name = cloudName(Utf8(it->path().filename())).first;
    if (name.size() < 5 || !model::EqualFold(std::string_view(name).substr(name.size() - 5), ".xlsx")) continue;
    out.push_back(std::move(name));
  }
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(out.size());
  for (std::string& n : out) {
    std::string up = n;
    std::ranges::transform(up, up.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    keyed.emplace_back(std::move(up), std::move(n));
  }
  std::ranges::sort(keyed);
  out.clear();
  for (auto& k : keyed) out.push_back(std::move(k.second));
  return out;
}

bool storeFileThere(const std::string& folder, const std::string& name) {
  auto path = storePath(folder, name);
  if (!path) return false;
  std::error_code ec;
  if (fs::is_regular_file(FsPath(*path), ec)) return true;
  return fs::is_regular_file(FsPath(Join(folder, cloudPlaceholder(name))), ec);
}

StoreRow storeRow(std::string_view file) {
  StoreRow row{.File = std::string(file)};
  if (auto p = Parts(file)) {
    row.Name = (*p)[0];
    row.Remarks = (*p)[1];
    row.Date = (*p)[2];
    row.Suffix = (*p)[3];
    if (file.size() >= 5 && model::EqualFold(file.substr(file.size() - 5), ".xlsx"))
      row.Suffix += std::string(file.substr(file.size() - 5));
  }
  return row;
}

bool searchMatches(const StoreRow& row, std::string_view search) {
  if (search.empty()) return true;
  const std::string s = model::Lower(search);
  for (const std::string* part : {&row.Name, &row.Remarks, &row.Date, &row.Suffix})
    if (model::Lower(*part).find(s) != std::string::npos) return true;
  return false;
}

bool cellEqual(std::string_view a, std::string_view b) {
  const auto x = number(a), y = number(b);
  if (x && y) return *x == *y;
  return a == b;
}

int monthNumber(std::string_view month) {
  for (int i = 0; i < 12; ++i)
    if (month == kMonths[i]) return i + 1;
  return 0;
}

std::vector<StoreRow> rationRows(const std::vector<std::string>& files, std::int64_t plant,
                                 const std::function<bool(std::int64_t)>& slotOn, std::string_view search) {
  std::vector<StoreRow> out;
  for (const std::string& file : files) {
    StoreRow row = storeRow(file);
    if (row.Suffix.size() <= 5) continue;
    auto ps = SlotOf(std::string_view(row.Suffix).substr(0, row.Suffix.size() - 5));
    if (!ps || ps->second <= 0 || !plantSuffix(row.Suffix, plant, "R" + std::to_string(ps->second))) continue;
    if (!slotOn(ps->second) || !searchMatches(row, search)) continue;
    row.Slot = ps->second;
    out.push_back(std::move(row));
  }
  return out;
}

std::vector<StoreRow> analysisRows(const std::vector<std::string>& files, std::int64_t plant, std::string_view month,
                                   std::string_view year, std::string_view search) {
  const int m = monthNumber(month);
  const bool byDate = m != 0 || !year.empty();
  std::vector<StoreRow> out;
  for (const std::string& file : files) {
    StoreRow row = storeRow(file);
    if (!plantSuffix(row.Suffix, plant, "")) continue;
    if (byDate) {
      const std::vector<std::string> pieces = split(row.Date, '-');
      if (pieces.size() < 3) continue;
      if (m != 0 && !cellEqual(pieces[1], std::to_string(m))) continue;
      if (!year.empty()) {
        const std::string& third = pieces[2];
        if (!cellEqual(third.substr(0, third.find(' ')), year)) continue;
      }
    }
    if (!searchMatches(row, search)) continue;
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace zarn::store
