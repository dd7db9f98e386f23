#include "lp/mps.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>

#include "platform/platform.h"

namespace zarn::lp {
namespace {

enum class Section { kNone, kRows, kColumns, kRhs, kRanges, kBounds, kEnd };

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> freeFields(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// The six fixed fields; trailing empty fields are dropped.
std::vector<std::string_view> fixedFields(std::string_view line) {
  static constexpr std::pair<size_t, size_t> kCols[] = {{1, 3}, {4, 12}, {14, 22},
                                                         {24, 36}, {39, 47}, {49, 61}};
  std::vector<std::string_view> out;
  for (auto [from, to] : kCols) {
    out.push_back(from < line.size() ? trim(line.substr(from, to - from)) : std::string_view{});
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

class Reader {
 public:
  explicit Reader(MpsFormat format) : format_(format) {}

  ::zarn::Result<MpsModel> Parse(std::string_view text);

 private:
  Error fail(const std::string& what) const {
    return Fail("mps: line " + std::to_string(line_) + ": " + what);
  }
  static std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

  ::zarn::Result<double> number(std::string_view text) const;
  ::zarn::Result<int> row(std::string_view name, bool allowObjective) const;
  ::zarn::Status header(std::string_view line);
  ::zarn::Status rows(const std::vector<std::string_view>& f);
  ::zarn::Status columns(const std::vector<std::string_view>& f);
  ::zarn::Status rhsOrRange(const std::vector<std::string_view>& f, bool range);
  ::zarn::Status bounds(const std::vector<std::string_view>& f);
  ::zarn::Result<MpsModel> finish();

  static constexpr int kObjective = -1;
  static constexpr int kDropped = -2;

  MpsFormat format_;
  int line_ = 0;
  Section section_ = Section::kNone;
  MpsModel model_;
  std::unordered_map<std::string, int> rowIndex_;
  std::unordered_map<std::string, int> colIndex_;
  std::vector<char> rowType_;
  std::vector<double> rhs_, range_;
  std::vector<double> cost_, lb_, ub_;
  struct Entry {
    int Row, Col, Line;
    double Value;
  };
  std::vector<Entry> entries_;
  bool haveObjective_ = false;
};

::zarn::Result<double> Reader::number(std::string_view text) const {
  std::string s(text);
  for (char& c : s) {
    if (c == 'd' || c == 'D') c = 'e';
  }
  const char* b = s.data();
  const char* e = b + s.size();
  if (b != e && *b == '+') ++b;
  double v = 0;
  auto [p, ec] = std::from_chars(b, e, v);
  if (ec == std::errc::result_out_of_range) {
    return Unexpected(fail("number out of range " + quoted(text)));
  }
  if (ec != std::errc() || p != e || b == e) {
    return Unexpected(fail("bad number " + quoted(text)));
  }
  if (std::isnan(v)) return Unexpected(fail("not a number: " + quoted(text)));
  return v;
}

::zarn::Result<int> Reader::row(std::string_view name, bool allowObjective) const {
  auto it = rowIndex_.find(std::string(name));
  if (it == rowIndex_.end()) return Unexpected(fail("unknown row " + quoted(name)));
  if (!allowObjective && it->second == kObjective) {
    return Unexpected(fail("the objective row " + quoted(name) + " cannot be used here"));
  }
  return it->second;
}

::zarn::Status Reader::header(std::string_view line) {
  auto f = freeFields(line);
  const std::string_view key = f[0];
  if (key == "NAME") {
    if (section_ != Section::kNone) return Unexpected(fail("NAME after other sections"));
    model_.Name = std::string(trim(line.substr(4)));
    return {};
  }
  static constexpr std::pair<std::string_view, Section> kOrder[] = {
      {"ROWS", Section::kRows},     {"COLUMNS", Section::kColumns}, {"RHS", Section::kRhs},
      {"RANGES", Section::kRanges}, {"BOUNDS", Section::kBounds},   {"ENDATA", Section::kEnd}};
  for (auto [name, sec] : kOrder) {
    if (key != name) continue;
    if (sec <= section_) return Unexpected(fail("section " + std::string(name) + " out of order"));
    if (sec > Section::kRows && section_ < Section::kRows) {
      return Unexpected(fail("section " + std::string(name) + " before ROWS"));
    }
    section_ = sec;
    // The row list is complete once ROWS is over.
    rhs_.resize(rowType_.size(), 0.0);
    range_.resize(rowType_.size(), std::numeric_limits<double>::quiet_NaN());
    return {};
  }
  return Unexpected(fail("unknown section " + quoted(key)));
}

::zarn::Status Reader::rows(const std::vector<std::string_view>& f) {
  if (f.size() != 2 || f[0].empty() || f[1].empty()) return Unexpected(fail("expected a row type and a name"));
  const std::string name(f[1]);
  if (rowIndex_.contains(name)) return Unexpected(fail("duplicate row " + quoted(name)));
  const std::string_view t = f[0];
  if (t == "N" || t == "n") {
    if (haveObjective_) {
      rowIndex_[name] = kDropped;
    } else {
      rowIndex_[name] = kObjective;
      model_.ObjectiveName = name;
      haveObjective_ = true;
    }
    return {};
  }
  if (t != "E" && t != "L" && t != "G" && t != "e" && t != "l" && t != "g") {
    return Unexpected(fail("unknown row type " + quoted(t)));
  }
  rowIndex_[name] = static_cast<int>(rowType_.size());
  rowType_.push_back(static_cast<char>(t[0] & ~0x20));
  model_.RowNames.push_back(name);
  return {};
}

::zarn::Status Reader::columns(const std::vector<std::string_view>& f) {
  // Fixed fields: [type] name row value [row value]; free fields lack the
  // leading type field, so both are brought to the same shape.
  std::vector<std::string_view> g = f;
  if (format_ == MpsFormat::kFixed) {
    if (!g.empty() && !g[0].empty()) return Unexpected(fail("unexpected text in columns 2-3"));
    if (!g.empty()) g.erase(g.begin());
  }
  if (g.size() >= 3 && g[1] == "'MARKER'") return {};
  if (g.size() != 3 && g.size() != 5) return Unexpected(fail("expected a column name and one or two row-value pairs"));
  const std::string name(g[0]);
  if (name.empty()) return Unexpected(fail("missing column name"));
  auto it = colIndex_.find(name);
  int col;
  if (it == colIndex_.end()) {
    col = static_cast<int>(cost_.size());
    colIndex_.emplace(name, col);
    model_.ColNames.push_back(name);
    cost_.push_back(0);
    lb_.push_back(0);
    ub_.push_back(kInf);
  } else {
    col = it->second;
  }
  for (size_t k = 1; k + 1 < g.size(); k += 2) {
    auto r = row(g[k], true);
    if (!r) return Unexpected(r.error());
    auto v = number(g[k + 1]);
    if (!v) return Unexpected(v.error());
    if (std::isinf(*v)) return Unexpected(fail("infinite coefficient " + quoted(g[k + 1])));
    if (*r == kObjective) {
      cost_[col] += *v;
    } else if (*r >= 0) {
      entries_.push_back(Entry{*r, col, line_, *v});
    }
  }
  return {};
}

::zarn::Status Reader::rhsOrRange(const std::vector<std::string_view>& f, bool range) {
  std::vector<std::string_view> g = f;
  if (format_ == MpsFormat::kFixed) {
    if (!g.empty() && !g[0].empty()) return Unexpected(fail("unexpected text in columns 2-3"));
    if (!g.empty()) g.erase(g.begin());
  } else if (g.size() % 2 == 0) {
    g.insert(g.begin(), std::string_view{});  // the set name was left out
  }
  if (g.size() != 3 && g.size() != 5) return Unexpected(fail("expected one or two row-value pairs"));
  for (size_t k = 1; k + 1 < g.size(); k += 2) {
    auto r = row(g[k], !range);
    if (!r) return Unexpected(r.error());
    auto v = number(g[k + 1]);
    if (!v) return Unexpected(v.error());
    if (*r == kObjective) {
      model_.ObjectiveRhs = *v;
    } else if (*r >= 0) {
      if (range && std::isinf(*v)) return Unexpected(fail("infinite range " + quoted(g[k + 1])));
      (range ? range_ : rhs_)[*r] = *v;
    }
  }
  return {};
}

::zarn::Status Reader::bounds(const std::vector<std::string_view>& f) {
  if (f.empty() || f[0].empty()) return Unexpected(fail("missing bound type"));
  std::string type(f[0]);
  for (char& c : type) c = static_cast<char>(c & ~0x20);
  const bool needsValue = type == "UP" || type == "LO" || type == "FX" || type == "LI" || type == "UI";
  const bool noValue = type == "FR" || type == "MI" || type == "PL";
  if (!needsValue && !noValue && type != "BV") return Unexpected(fail("unknown bound type " + quoted(f[0])));
  std::string_view colName, valText;
  if (format_ == MpsFormat::kFixed) {
    if (f.size() < 3) return Unexpected(fail("missing column name"));
    colName = f[2];
    if (f.size() >= 4) valText = f[3];
    if (f.size() > 4) return Unexpected(fail("unexpected text after the bound"));
  } else {
    // type [set] column [value]
    const size_t withValue = needsValue ? 1 : 0;
    if (type == "BV" && f.size() == 4) {
      colName = f[2];
      valText = f[3];
    } else if (f.size() == 3 + withValue) {
      colName = f[2];
      if (needsValue) valText = f[3];
    } else if (f.size() == 2 + withValue) {
      colName = f[1];
      if (needsValue) valText = f[2];
    } else {
      return Unexpected(fail("wrong number of fields for bound " + type));
    }
  }
  auto it = colIndex_.find(std::string(colName));
  if (it == colIndex_.end()) return Unexpected(fail("unknown column " + quoted(colName)));
  const int j = it->second;
  double v = 0;
  if (needsValue) {
    if (valText.empty()) return Unexpected(fail("bound " + type + " needs a value"));
    auto n = number(valText);
    if (!n) return Unexpected(n.error());
    v = *n;
  }
  if (type == "UP" || type == "UI") {
    ub_[j] = v;
  } else if (type == "LO" || type == "LI") {
    lb_[j] = v;
  } else if (type == "FX") {
    lb_[j] = v;
    ub_[j] = v;
  } else if (type == "FR") {
    lb_[j] = -kInf;
    ub_[j] = kInf;
  } else if (type == "MI") {
    lb_[j] = -kInf;
  } else if (type == "PL") {
    ub_[j] = kInf;
  } else {  // BV
    lb_[j] = 0;
    ub_[j] = 1;
  }
  return {};
}

::zarn::Result<MpsModel> Reader::finish() {
  if (section_ != Section::kEnd) return Unexpected(fail("the file ends before ENDATA"));
  if (!haveObjective_) return Unexpected(Fail("mps: no objective (N) row in ROWS"));
  const size_t m = rowType_.size(), n = cost_.size();
  Problem& p = model_.Problem;
  p.C = cost_;
  p.LB = lb_;
  p.UB = ub_;
  p.A.assign(m, std::vector<double>(n, 0.0));
  std::vector<bool> seen(m * n, false);
  for (const Entry& e : entries_) {
    const size_t at = static_cast<size_t>(e.Row) * n + e.Col;
    if (seen[at]) {
      return Unexpected(Fail("mps: line " + std::to_string(e.Line) + ": second entry for column \"" +
                             model_.ColNames[e.Col] + "\" in row \"" + model_.RowNames[e.Row] + "\""));
    }
    seen[at] = true;
    p.A[e.Row][e.Col] = e.Value;
  }
  p.RowLo.resize(m);
  p.RowHi.resize(m);
  for (size_t i = 0; i < m; ++i) {
    const double b = rhs_[i], r = range_[i];
    double lo = b, hi = b;
    switch (rowType_[i]) {
      case 'L':
        lo = std::isnan(r) ? -kInf : b - std::abs(r);
        break;
      case 'G':
        hi = std::isnan(r) ? kInf : b + std::abs(r);
        break;
      default:  // E: the sign of the range picks the side
        if (!std::isnan(r)) (r < 0 ? lo : hi) = b + r;
        break;
    }
    p.RowLo[i] = lo;
    p.RowHi[i] = hi;
  }
  return std::move(model_);
}

::zarn::Result<MpsModel> Reader::Parse(std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++line_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (trim(line).empty() || line.front() == '*') continue;
    if (line.front() != ' ' && line.front() != '\t') {
      if (auto st = header(line); !st) return Unexpected(st.error());
      if (section_ == Section::kEnd) break;
      continue;
    }
    auto f = format_ == MpsFormat::kFixed ? fixedFields(line) : freeFields(line);
    ::zarn::Status st;
    switch (section_) {
      case Section::kRows:
        if (format_ == MpsFormat::kFixed && f.size() > 2) return Unexpected(fail("unexpected text after the row name"));
        st = rows(f);
        break;
      case Section::kColumns:
        st = columns(f);
        break;
      case Section::kRhs:
        st = rhsOrRange(f, false);
        break;
      case Section::kRanges:
        st = rhsOrRange(f, true);
        break;
      case Section::kBounds:
        st = bounds(f);
        break;
      default:
        return Unexpected(fail("data outside a section"));
    }
    if (!st) return Unexpected(st.error());
  }
  return finish();
}

}  // namespace

::zarn::Result<MpsModel> ParseMps(std::string_view text, MpsFormat format) {
  return Reader(format).Parse(text);
}

::zarn::Result<MpsModel> ReadMpsFile(std::string_view path, MpsFormat format) {
  auto text = platform::ReadFile(std::string(path));
  if (!text && text.error().Is(ErrorKind::kNotFound)) return Unexpected(Fail("mps: cannot read " + std::string(path)));
  if (!text) return Unexpected(Wrap("mps", text.error()));
  auto m = ParseMps(*text, format);
  if (!m) return Unexpected(Wrap(path, m.error()));
  return m;
}

}  // namespace zarn::lp
