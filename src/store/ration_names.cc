// Saved rations' file names: "name»remarks»date»tag.xlsx", the tag naming the
// plant and the formula model the ration was made for.
#include "store/ration_names.h"

#include <charconv>
#include <filesystem>
#include <vector>

#include "base/path.h"
#include "model/text.h"

namespace zarn::store {

namespace {

// An integer written exactly as that integer ("7", not "07" or "+7").
std::optional<std::int64_t> exactInt(std::string_view s) {
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars stops at the first character it can't use, so the end must be checked as well as
  // the error, which covers overflow. Writing the number out again and comparing rejects "07" and
  // "-0".
  if (ec != std::errc() || p != s.data() + s.size() || std::to_string(v) != s) return std::nullopt;
  return v;
}

std::optional<std::int64_t> anyInt(std::string_view s) {
  std::int64_t v = 0;
  // from_chars does not accept a leading plus, so it is taken off here. Leading zeros pass, unlike
  // in exactInt.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

std::string upper(std::string_view s) {
  std::string out(model::Trim(s));
  // Just the ASCII letters change; the bytes of other UTF-8 characters stay as they are.
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// A text split at every "»".
std::vector<std::string> splitNames(std::string_view s) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  constexpr std::string_view sep = "\xc2\xbb";  // »
  for (;;) {
    std::size_t j = s.find(sep, i);
    // Empty parts are kept, so a ration without remarks still splits into four. A text without a
    // separator gives one part.
    parts.emplace_back(s.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i));
    if (j == std::string_view::npos) break;
    i = j + sep.size();
  }
  return parts;
}

// The fourth part of a saved ration's name without ".xlsx", or nothing.
std::optional<std::string> tagOfFile(const std::string& path) {
  std::vector<std::string> parts = splitNames(Utf8(FsPath(path).filename()));
  if (parts.size() != 4) return std::nullopt;
  // The tag comes back in capitals and trimmed, so "p2r3.XLSX" gives "P2R3".
  std::string tag = upper(parts[3]);
  if (!tag.ends_with(".XLSX")) return std::nullopt;
  return tag.substr(0, tag.size() - 5);
}

}  // namespace

std::optional<std::array<std::string, 4>> Parts(std::string_view name) {
  if (name.size() >= 5 && model::EqualFold(name.substr(name.size() - 5), ".xlsx")) name.remove_suffix(5);
  std::vector<std::string> parts = splitNames(name);
  if (parts.size() != 4) return std::nullopt;
  return std::array<std::string, 4>{parts[0], parts[1], parts[2], parts[3]};
}

std::optional<std::pair<std::int64_t, std::int64_t>> SlotOf(std::string_view tag) {
  std::string t = upper(tag);
  if (t.size() < 3 || t[0] != 'P') return std::nullopt;
  // Starting at index 2 demands at least one character between P and R, so "PR3" is refused.
  std::size_t r = t.find('R', 2);
  if (r == std::string::npos) return std::nullopt;
  auto plant = anyInt(std::string_view(t).substr(1, r - 1));
  auto slot = anyInt(std::string_view(t).substr(r + 1));
  if (!plant || !slot || *slot <= 0) return std::nullopt;
  return std::pair{*plant, *slot};
}

std::optional<std::int64_t> plantOfFile(const std::string& path) {
  auto tag = tagOfFile(path);
  if (!tag) return std::nullopt;
  // SlotOf is lenient, so the tag is rebuilt and compared: "P2R03" reads as plant 2, slot 3, but
  // rebuilds to "P2R3" and fails. It then fails below too, as "2R03" is no integer.
  if (auto ps = SlotOf(*tag); ps && *tag == "P" + std::to_string(ps->first) + "R" + std::to_string(ps->second))
    return ps->first;
  if (tag->size() > 1 && (*tag)[0] == 'P') return exactInt(std::string_view(*tag).substr(1));
  return std::nullopt;
}

RationTag rationTag(std::string_view tag, const std::string& path, std::int64_t plant, bool analysis) {
  if (analysis) {
    std::string t = upper(tag);
    std::optional<std::int64_t> had;
    if (t.size() > 1 && t[0] == 'P') had = anyInt(std::string_view(t).substr(1));
    // A formulation's tag also tells the plant. Without a known plant the ration does not count as
    // moved.
    if (!had)
      if (auto ps = SlotOf(t)) had = ps->first;
    return {"P" + std::to_string(plant), had && *had != plant};
  }
  if (auto ps = SlotOf(tag))
    return {"P" + std::to_string(plant) + "R" + std::to_string(ps->second), ps->first != plant};
  // The file's tag matters only when the ration's own has no slot. One of another plant is passed
  // over: for plant 1, an empty tag with a "P2R5" file stays empty.
  if (auto fileTag = tagOfFile(path)) {
    if (auto ps = SlotOf(*fileTag); ps && ps->first == plant)
      return {"P" + std::to_string(plant) + "R" + std::to_string(ps->second), false};
  }
  return {std::string(tag), false};
}

}  // namespace zarn::store
