/*
 * Turns the text of a request body into a JSON object and reads its members into typed values.
 * readJSON checks the received state, the text and the nesting and yields a Body; the field
 * overloads then find their member through lookup and convert it. A value of the wrong kind goes
 * through wrongType, so these refusals share one wording.
 */
#include "server/wire.h"

#include <cstdint>

#include "model/text.h"
#include "model/typed.h"

namespace zarn::server {

namespace {

const char* kindOf(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::array: return "array";
    case nlohmann::json::value_t::string: return "string";
    case nlohmann::json::value_t::boolean: return "bool";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: return "number";
    case nlohmann::json::value_t::object: return "object";
    default: return "null";
  }
}

Status wrongType(std::string_view key, const nlohmann::json& v, std::string_view want) {
  return Unexpected(Fail("cannot read the request: " + std::string(kindOf(v)) + " in field \"" +
                         std::string(key) + "\" where " + std::string(want) + " is expected"));
}

}  // namespace

Result<Body> readJSON(Request& r) {
  if (!r.Received) return Unexpected(r.Received.error());
  if (r.Body.find_first_not_of(" \t\r\n") == std::string::npos) return Unexpected(Fail("EOF"));
  Body b;
  // A value nested without end would be copied and compared recursively
  // later on, until the stack ends: the parse stops at the first level too
  // deep, before anything is copied.
  struct TooDeep {};
  // The callback throws because returning false would only discard the value and let the parser go
  // on. TooDeep is no nlohmann exception, so it gets its own catch and message.
  auto depth = [](int level, nlohmann::json::parse_event_t, nlohmann::json&) {
    if (level > kMaxBodyDepth) throw TooDeep{};
    return true;
  };
  try {
    b.Value = nlohmann::json::parse(r.Body, depth);
  } catch (const TooDeep&) {
    return Unexpected(Fail("cannot read the request: it is nested more than " + std::to_string(kMaxBodyDepth) +
                           " levels deep"));
  } catch (const nlohmann::json::exception& e) {
    return Unexpected(Fail(e.what()));
  }
  // A body of null then reads like {}: lookup finds nothing and the fields keep their defaults.
  if (b.Value.is_null()) b.Value = nlohmann::json::object();
  if (!b.Value.is_object())
    return Unexpected(Fail(std::string("cannot read the request: ") + kindOf(b.Value) + " is not an object"));
  return b;
}

// Goes on after a match that differs in case, because an exact one may still follow. Members are
// stored in byte order of their keys, so with "NAME" and "Name" a lookup of "name" gives "NAME".
// The pointer leads into b and must not outlive it.
const nlohmann::json* lookup(const Body& b, std::string_view key) {
  const nlohmann::json* found = nullptr;
  for (auto it = b.Value.begin(); it != b.Value.end(); ++it) {
    if (it.key() == key) return &it.value();
    if (!found && model::EqualFold(it.key(), key)) found = &it.value();
  }
  return found;
}

Status field(const Body& b, std::string_view key, std::string& out) {
  const nlohmann::json* v = lookup(b, key);
  if (!v || v->is_null()) return {};
  if (!v->is_string()) return wrongType(key, *v, "a text");
  out = v->get<std::string>();
  return {};
}

Status field(const Body& b, std::string_view key, std::int64_t& out) {
  const nlohmann::json* v = lookup(b, key);
  if (!v || v->is_null()) return {};
  if (v->is_number_integer()) {
    out = v->get<std::int64_t>();
    return {};
  }
  if (v->is_number_unsigned() && v->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)) {
    out = static_cast<std::int64_t>(v->get<std::uint64_t>());
    return {};
  }
  // Numbers written with a fraction or an exponent are parsed as floats and end here even if their
  // value is whole: 3.0 is refused, 3 is read.
  return wrongType(key, *v, "a whole number");
}

Status field(const Body& b, std::string_view key, double& out) {
  const nlohmann::json* v = lookup(b, key);
  if (!v || v->is_null()) return {};
  if (!v->is_number()) return wrongType(key, *v, "a number");
  out = v->get<double>();
  return {};
}

Status field(const Body& b, std::string_view key, bool& out) {
  const nlohmann::json* v = lookup(b, key);
  if (!v || v->is_null()) return {};
  if (!v->is_boolean()) return wrongType(key, *v, "true or false");
  out = v->get<bool>();
  return {};
}

Status field(const Body& b, std::string_view key, TextOrNumber& out) {
  const nlohmann::json* v = lookup(b, key);
  if (!v || v->is_null()) return {};
  // Set before the kind is checked, so it is true for an empty text too, and also when the call
  // then fails.
  out.Present = true;
  if (v->is_number()) {
    // Written anew from the parsed value, so 2.50 arrives as "2.5".
    out.Text = v->dump();
    return {};
  }
  return field(b, key, out.Text);
}

Result<std::optional<double>> typedNumber(const TextOrNumber& t, std::string_view notNumber) {
  auto v = model::ReadTyped(t.Text, notNumber);
  if (!v) return Unexpected(MsgError(std::move(v.error())));
  return *v;
}

Status field(const Body& b, std::string_view key, std::optional<bool>& out) {
  const nlohmann::json* v = lookup(b, key);
  if (!v || v->is_null()) return {};
  bool on = false;
  if (auto s = field(b, key, on); !s) return s;
  out = on;
  return {};
}

// Lets the list templates in the header reach wrongType, which is local to this file.
Status notAList(std::string_view key, const nlohmann::json& v, std::string_view want) {
  return wrongType(key, v, want);
}

Status field(const Body& b, std::string_view key, std::vector<std::string>& out) {
  const nlohmann::json* v = lookup(b, key);
  if (!v || v->is_null()) return {};
  if (!v->is_array()) return wrongType(key, *v, "a list of texts");
  // Collected aside and moved at the end, so a refused element leaves out as it was. ["a", 3]
  // fails with the kind of the element, "number"; an empty array, unlike null, does clear out.
  std::vector<std::string> texts;
  for (const nlohmann::json& e : *v) {
    if (!e.is_string()) return wrongType(key, e, "a list of texts");
    texts.push_back(e.get<std::string>());
  }
  out = std::move(texts);
  return {};
}

}  // namespace zarn::server
