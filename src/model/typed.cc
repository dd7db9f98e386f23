/*
 * Turns typed text into a number or a refusal, and checks numbers against the range of their kind.
 * ReadTyped trims the text, then chooses by the number of commas: none goes straight to plain, one
 * is either a decimal mark or ambiguous, and more are refused. Every conversion ends in plain,
 * which alone decides what counts as a number, while commas only words a refusal. Range checking
 * is a separate step that the caller makes with OutOfRange after a successful reading. Nothing
 * here keeps state between calls.
 */
#include "model/typed.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "model/text.h"

namespace zarn::model {
namespace {

// The test for emptiness matters because all_of is true for an empty range. Callers rely on it
// before they look at front().
bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Reads a plain decimal text (point as the decimal mark, an optional sign and
// exponent); nothing for anything else. from_chars alone would take "inf",
// "nan" and hexadecimal forms, none of which a user types as a number.
std::optional<double> plain(std::string_view t) {
  // from_chars accepts a leading minus but no plus, so the plus is cut off here. The second sign
  // is tested because "+-1" would otherwise be read as -1.
  if (!t.empty() && t.front() == '+') {
    t.remove_prefix(1);
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) return std::nullopt;
  }
  if (t.empty()) return std::nullopt;
  for (char c : t)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return std::nullopt;
  double v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // from_chars stops at the first character it cannot use and still reports success, so "1..2" is
  // caught only by p falling short of the end. "1e400" is caught by ec.
  if (ec != std::errc() || p != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string without(std::string_view t, char c) {
  std::string s;
  for (char x : t)
    if (x != c) s += x;
  return s;
}

std::string quoted(std::string_view t) { return "\"" + std::string(t) + "\""; }

// Whether the commas of t group thousands the usual way: one to three digits
// (the first not 0, after an optional sign), then groups of exactly three.
bool thousandsGroups(std::string_view t) {
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) t.remove_prefix(1);
  const std::size_t point = t.find('.');
  std::string_view whole = t.substr(0, point);
  // The digits after the point may hold no comma: "1.234,5" leaves "234,5" here and fails. A point
  // with nothing after it fails too.
  if (point != std::string_view::npos && !allDigits(t.substr(point + 1))) return false;
  std::size_t comma = whole.find(',');
  const std::string_view head = whole.substr(0, comma);
  // allDigits comes first, so head is not empty when front() is called.
  if (!allDigits(head) || head.size() > 3 || head.front() == '0') return false;
  while (comma != std::string_view::npos) {
    const std::size_t next = whole.find(',', comma + 1);
    // For "1,234,567" the first round takes "234" between the commas and the second takes "567" up
    // to the end, where next is npos.
    const std::string_view group = whole.substr(comma + 1, next == std::string_view::npos ? next : next - comma - 1);
    if (group.size() != 3 || !allDigits(group)) return false;
    comma = next;
  }
  return true;
}

// Expects a text with at least one comma that plain accepts once the commas are gone; ReadTyped
// checks both before it calls.
TypedRefusal commas(std::string_view t) {
  const std::size_t comma = t.find(',');
  const bool one = t.find(',', comma + 1) == std::string_view::npos && t.find('.') == std::string_view::npos;
  if (one) {
    const std::string head(t.substr(0, comma)), part(t.substr(comma + 1));
    // With one comma and no point, ReadTyped comes here only for a grouped text, so head is an
    // optional sign with digits and part is three digits. Both readings therefore parse and may be
    // dereferenced.
    const std::string thousands = PlainNumber(*plain(head + part));
    const std::string decimal = PlainNumber(*plain(head + "." + part));
    return {TypedFault::kCommas, quoted(t) + " can be read as " + thousands + " or as " + decimal +
                                     ". Please type it without the comma: " + thousands + ", or " + head + "." + part +
                                     " with a point."};
  }
  std::string text = quoted(t) + " has ";
  text += t.find('.') == std::string_view::npos ? "more than one comma" : "both a comma and a point";
  // The number is suggested only when the grouping leaves one meaning: "1,234.5" gives 1234.5,
  // while "1,2,3" gets the general advice.
  if (thousandsGroups(t)) {
    if (auto v = plain(without(t, ','))) return {TypedFault::kCommas, text + ". Please type it without commas: " + PlainNumber(*v) + "."};
  }
  return {TypedFault::kCommas, text + ". Please type it with one point as the decimal mark and no thousands separators."};
}

}  // namespace

// Success with an empty Number means blank, which callers must tell apart from a refusal.
std::expected<Number, TypedRefusal> ReadTyped(std::string_view text) {
  const std::string_view t = Trim(text);
  if (t.empty()) return Number{};
  const std::size_t n = static_cast<std::size_t>(std::count(t.begin(), t.end(), ','));
  if (n == 0) {
    if (auto v = plain(t)) return Number{*v};
    return std::unexpected(TypedRefusal{});
  }
  // Commas in a text that would not be a number without them are not worth
  // a question about their meaning.
  if (!plain(without(t, ','))) return std::unexpected(TypedRefusal{});
  if (n > 1 || t.find('.') != std::string_view::npos) return std::unexpected(commas(t));
  const std::size_t comma = t.find(',');
  std::string_view whole = t.substr(0, comma), part = t.substr(comma + 1);
  // The sign is cut from whole only, so that "-1,500" is measured by its digits; t keeps it for
  // the conversion.
  if (!whole.empty() && (whole.front() == '-' || whole.front() == '+')) whole.remove_prefix(1);
  // "2,950" meets every condition and is ambiguous. "0,500", "1234,567" and "2,95" each miss one,
  // so their comma is a decimal mark.
  const bool grouped = allDigits(whole) && whole.size() <= 3 && whole.front() != '0' && part.size() == 3 && allDigits(part);
  if (grouped) return std::unexpected(commas(t));
  std::string decimal(t);
  decimal[comma] = '.';
  if (auto v = plain(decimal)) return Number{*v};
  // Reached by a text such as "1e3,5": without the comma it is the number 1e35, but "1e3.5" is
  // none.
  return std::unexpected(TypedRefusal{});
}

std::expected<Number, std::string> ReadTyped(std::string_view text, std::string_view notNumber) {
  auto v = ReadTyped(text);
  if (v) return *v;
  if (v.error().Fault == TypedFault::kCommas) return std::unexpected(std::move(v.error().Text));
  return std::unexpected(std::string(notNumber));
}

std::optional<std::string> OutOfRange(Range kind, double v, std::string_view what) {
  const std::string name(what);
  // There is no default case, so a new kind that gets no case here would accept every value.
  switch (kind) {
    case Range::kRate:
      if (v < 0 || v > 1e10) return "This rate is outside the usual 0 to 10,000,000,000 range.";
      break;
    case Range::kWeight:
      // Zero itself is refused for a weight, whereas rates, limits, quantities and percentages
      // accept it.
      if (v <= 0) return (name.empty() ? "A" : name) + " weight must be greater than zero.";
      if (v > kMaxMagnitude) return (name.empty() ? "A" : name) + " weight must be at most 1,000,000 kg.";
      break;
    case Range::kLimit:
      if (v < 0) return "Minimum and maximum limits must be zero or greater, or blank.";
      if (v > kMaxMagnitude) return "Minimum and maximum limits must be at most 1,000,000, or blank.";
      break;
    case Range::kQuantity:
      if (v < 0 || v > 1e9) return "This quantity must lie between 0 and 1,000,000,000.";
      break;
    case Range::kPercent:
      if (v < 0 || v > 100) return (name.empty() ? "A value in %" : name) + " must lie between 0 and 100.";
      break;
    case Range::kValue:
      if (std::abs(v) > kMaxMagnitude) return "This value is outside the usual -1,000,000 to 1,000,000 range.";
      break;
  }
  return std::nullopt;
}

Range NutrientRange(std::string_view unit) { return Trim(unit) == "%" ? Range::kPercent : Range::kValue; }

std::string PlainNumber(double v) {
  char buf[64];
  // Below 1e15 the fixed form needs some twenty characters and fits buf; without this branch a
  // value such as 1e308 would need over three hundred.
  if (!std::isfinite(v) || std::abs(v) >= 1e15) {
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
  }
  std::snprintf(buf, sizeof buf, "%.4f", v);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  // "%.4f" always writes a point, so the loop above cannot eat zeros of the whole part: 2950 goes
  // from "2950.0000" through "2950." to "2950". A tiny negative such as -0.00001 ends as "-0",
  // hence the last line.
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

}  // namespace zarn::model
