// The JSON edge of the API: requests read into typed records and views written
// from typed records, both driven by one field list per record.
//
// A record R takes part by an overload found through the Wire tag:
//
//   template <class F> void Fields(const FooView& r, F&& f, Wire) {
//     f("code", r.Code, kAlways);
//     f("text", r.Text, kOmitEmpty);
//   }
//
// A view's overload takes the record as const, a request's as non-const. A
// vocabulary E takes part by `std::span<const Word<E>> Words(E, Wire)`.
#ifndef ZARN_SERVER_WIRE_H_
#define ZARN_SERVER_WIRE_H_

#include <nlohmann/json.hpp>

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/error.h"
#include "server/http.h"

namespace zarn::server {

// Values that answers carry; keys keep the order in which they were set.
using Json = nlohmann::ordered_json;

// The tag that brings the field lists and vocabularies of the server into
// argument-dependent lookup.
struct Wire {};

// Whether a member is left out of a view when it is empty: false, 0, "", an
// absent value, an empty list, a null value.
enum class Omit { kNever, kEmpty };
inline constexpr Omit kAlways = Omit::kNever;
inline constexpr Omit kOmitEmpty = Omit::kEmpty;

// One word of a vocabulary and its text on the wire.
template <class E>
struct Word {
  E Value;
  std::string_view Text;
};

// A typed number: it travels as the text the user typed but may come as a
// JSON number, which is then taken as its text. Handlers read it with
// typedNumber (below), the one reading of typed numbers.
struct TextOrNumber {
  bool Present = false;  // the key was there and not null
  std::string Text;
};

// The number of a typed text (no value for a blank one), or the refusal for
// the user: the message of commas that read two ways, else notNumber.
[[nodiscard]] Result<std::optional<double>> typedNumber(const TextOrNumber& t, std::string_view notNumber);

// A request body: one JSON object whose keys are matched to fields without
// regard to letter case.
struct Body {
  nlohmann::json Value;  // an object (empty for a null body)
};

// The deepest nesting of arrays and objects that a request body may have.
inline constexpr int kMaxBodyDepth = 64;

// Reads and parses the request body. An empty body fails with "EOF"; a
// malformed one with the parser's text; one nested deeper than kMaxBodyDepth
// with "cannot read the request: it is nested more than 64 levels deep",
// before any of it is copied; a value other than an object or null with
// "cannot read the request: <kind> is not an object".
[[nodiscard]] Result<Body> readJSON(Request& r);

// The value under a key matched without regard to case (an exact match wins),
// or null when there is none.
const nlohmann::json* lookup(const Body& b, std::string_view key);

// Field readers: a missing key or null leaves out unchanged; a value of the
// wrong JSON type fails with "cannot read the request: <kind> in field "<key>"
// where <what> is expected".
[[nodiscard]] Status field(const Body& b, std::string_view key, std::string& out);
[[nodiscard]] Status field(const Body& b, std::string_view key, std::int64_t& out);
[[nodiscard]] Status field(const Body& b, std::string_view key, double& out);
[[nodiscard]] Status field(const Body& b, std::string_view key, bool& out);
// Present and not null: set; a number is taken as its text.
[[nodiscard]] Status field(const Body& b, std::string_view key, TextOrNumber& out);
// Present and not null: set from the boolean.
[[nodiscard]] Status field(const Body& b, std::string_view key, std::optional<bool>& out);
// Present and not null: set from an array of texts.
[[nodiscard]] Status field(const Body& b, std::string_view key, std::vector<std::string>& out);
// Present and not null: set from the value as a T; absent or null leaves it
// empty, so a request can tell "not sent" from any value.
template <class T>
  requires(!std::is_same_v<T, bool>)
[[nodiscard]] Status field(const Body& b, std::string_view key, std::optional<T>& out) {
  const nlohmann::json* v = lookup(b, key);
  if (!v || v->is_null()) return {};
  T value{};
  if (auto s = field(b, key, value); !s) return s;
  out = std::move(value);
  return {};
}

// The text of a word; empty for a value outside the vocabulary.
template <class E>
  requires std::is_enum_v<E>
std::string_view TextOf(E e) {
  for (const Word<E>& w : Words(E{}, Wire{}))
    if (w.Value == e) return w.Text;
  return {};
}

// The word with this text (compared exactly), or nothing.
template <class E>
  requires std::is_enum_v<E>
std::optional<E> WordOf(std::string_view text) {
  for (const Word<E>& w : Words(E{}, Wire{}))
    if (w.Text == text) return w.Value;
  return std::nullopt;
}

// An enum read from a text field: a text outside the vocabulary leaves out
// unchanged, so the record's default stands for "anything else".
template <class E>
  requires std::is_enum_v<E>
[[nodiscard]] Status field(const Body& b, std::string_view key, E& out) {
  std::string text;
  const nlohmann::json* v = lookup(b, key);
  if (!v || v->is_null()) return {};
  if (auto s = field(b, key, text); !s) return s;
  if (auto e = WordOf<E>(text)) out = *e;
  return {};
}

template <class T>
concept WireRecord = requires(T& r) { Fields(r, [](std::string_view, auto&, Omit) {}, Wire{}); };

// Reads a request record from a body: every field of its list in turn; the
// first failure is returned.
template <WireRecord T>
[[nodiscard]] Status FromBody(const Body& b, T& out) {
  Status s;
  Fields(out, [&](std::string_view key, auto& member, Omit) {
    if (s) s = field(b, key, member);
  }, Wire{});
  return s;
}

// The error for a value that should have been a list of what want names.
Status notAList(std::string_view key, const nlohmann::json& v, std::string_view want);

// Present and not null: set from an array whose elements are read as T, a
// record from an object; the first element that does not read fails.
template <class T>
  requires(!std::is_same_v<T, std::string>)
[[nodiscard]] Status field(const Body& b, std::string_view key, std::vector<T>& out) {
  const nlohmann::json* v = lookup(b, key);
  if (!v || v->is_null()) return {};
  if (!v->is_array()) return notAList(key, *v, "a list");
  std::vector<T> items;
  for (const nlohmann::json& e : *v) {
    T item{};
    if constexpr (WireRecord<T>) {
      if (!e.is_object()) return notAList(key, e, "a list of objects");
      if (auto s = FromBody(Body{e}, item); !s) return s;
    } else {
      Body one{nlohmann::json::object()};
      one.Value[std::string(key)] = e;
      if (auto s = field(one, key, item); !s) return s;
    }
    items.push_back(std::move(item));
  }
  out = std::move(items);
  return {};
}

// Reads the body of a request into a request record.
template <WireRecord T>
[[nodiscard]] Result<T> ReadBody(Request& r) {
  auto b = readJSON(r);
  if (!b) return Unexpected(b.error());
  T out{};
  if (auto s = FromBody(*b, out); !s) return Unexpected(s.error());
  return out;
}

// Reads a request record from the query string: text fields and words only.
template <WireRecord T>
[[nodiscard]] T ReadQuery(const Request& r) {
  T out{};
  Fields(out, [&](std::string_view key, auto& member, Omit) {
    using M = std::remove_cvref_t<decltype(member)>;
    if constexpr (std::is_same_v<M, std::string>) {
      member = r.Param(key);
    } else if constexpr (std::is_enum_v<M>) {
      if (auto e = WordOf<M>(r.Param(key))) member = *e;
    } else {
      static_assert(std::is_same_v<M, std::string>, "a query carries text and words only");
    }
  }, Wire{});
  return out;
}

// The answer {"ok": true}.
struct OkView {
  bool Ok = true;
};

template <class F>
void Fields(const OkView& r, F&& f, Wire) {
  f("ok", r.Ok, kAlways);
}

template <class T>
Json ToJson(const T& v);

namespace wire_detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

template <class T>
bool IsEmpty(const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    return !v;
  } else if constexpr (std::is_arithmetic_v<T>) {
    return v == 0;
  } else if constexpr (std::is_same_v<T, std::string> || IsVector<T>::value) {
    return v.empty();
  } else if constexpr (IsOptional<T>::value) {
    return !v.has_value();
  } else if constexpr (std::is_same_v<T, Json>) {
    return v.is_null();
  } else {
    return false;
  }
}

template <class T>
void typedKeys(std::string_view prefix, std::vector<std::string>& out);

}  // namespace wire_detail

// The keys of a request record that carry typed numbers, records inside
// lists included as "list.key": what a test sends odd numbers to.
template <WireRecord T>
std::vector<std::string> TypedKeys() {
  std::vector<std::string> out;
  wire_detail::typedKeys<T>("", out);
  return out;
}

template <class T>
void wire_detail::typedKeys(std::string_view prefix, std::vector<std::string>& out) {
  T r{};
  Fields(r, [&](std::string_view key, auto& member, Omit) {
    using M = std::remove_cvref_t<decltype(member)>;
    const std::string path = std::string(prefix) + std::string(key);
    if constexpr (std::is_same_v<M, TextOrNumber>) {
      out.push_back(path);
    } else if constexpr (wire_detail::IsVector<M>::value) {
      if constexpr (WireRecord<typename M::value_type>) typedKeys<typename M::value_type>(path + ".", out);
    } else if constexpr (WireRecord<M>) {
      typedKeys<M>(path + ".", out);
    }
  }, Wire{});
}

// A value as the API writes it: records by their field list, words by their
// text, absent values as null, lists as arrays.
template <class T>
Json ToJson(const T& v) {
  if constexpr (std::is_same_v<T, Json>) {
    return v;
  } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::string> || std::is_same_v<T, double>) {
    return Json(v);
  } else if constexpr (std::is_integral_v<T>) {
    return Json(static_cast<std::int64_t>(v));
  } else if constexpr (std::is_enum_v<T>) {
    return Json(std::string(TextOf(v)));
  } else if constexpr (wire_detail::IsOptional<T>::value) {
    return v ? ToJson(*v) : Json(nullptr);
  } else if constexpr (wire_detail::IsVector<T>::value) {
    Json out = Json::array();
    for (const auto& e : v) out.push_back(ToJson(e));
    return out;
  } else {
    Json out = Json::object();
    Fields(v, [&](std::string_view key, const auto& member, Omit omit) {
      if (omit == kOmitEmpty && wire_detail::IsEmpty(member)) return;
      out[std::string(key)] = ToJson(member);
    }, Wire{});
    return out;
  }
}

}  // namespace zarn::server

#endif  // ZARN_SERVER_WIRE_H_
