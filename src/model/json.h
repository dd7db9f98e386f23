// Implementation detail of the data file format (format.cc): a JSON writer and
// a JSON reader that work directly on the records of data.h, without an
// intermediate document tree, so that a large data file is read and written
// quickly. Nothing outside this module includes this header.
//
// A record takes part by having a function found by argument-dependent lookup
//   template <class R, class F> void Fields(R& record, F&& f)
// that calls f(key, field, omit) once per member, in the order of writing.
#ifndef ZARN_MODEL_JSON_H_
#define ZARN_MODEL_JSON_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/data.h"

namespace zarn::model::json {

// Whether a member is left out of the document when it is empty (false, 0,
// "", no value, an empty or missing list or dictionary, an absent record).
enum class Omit { kNever, kEmpty };

template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<List<T>> : std::true_type {};
template <class T>
struct IsDict : std::false_type {};
template <class T>
struct IsDict<Dict<T>> : std::true_type {};
template <class T>
struct IsArray : std::false_type {};
template <class T, std::size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
bool IsEmpty(const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    return !v;
  } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, double>) {
    return v == 0;
  } else if constexpr (std::is_same_v<T, std::string>) {
    return v.empty();
  } else if constexpr (IsOptional<T>::value) {
    return !v.has_value();
  } else if constexpr (IsList<T>::value || IsDict<T>::value) {
    return v.empty();
  } else {
    return false;
  }
}

// Number of decimal digits of a non-negative v.
inline int Digits(std::int64_t v) {
  int n = 1;
  while (v >= 10) {
    v /= 10;
    ++n;
  }
  return n;
}

// Puts dictionary entries that arrive in the order of their key text (as the
// writer leaves them) into ascending order of the key in one pass: among
// non-negative codes with the same number of digits text order is numeric
// order, so a stable grouping by number of digits sorts them. Other orders
// are left for the dictionary to sort.
template <class E>
void OrderCodes(std::vector<E>& v) {
  auto byKey = [](const E& a, const E& b) { return a.first < b.first; };
  if (std::is_sorted(v.begin(), v.end(), byKey)) return;
  std::array<std::size_t, 21> start{};
  for (const E& e : v) {
    if (e.first < 0) return;
    ++start[static_cast<std::size_t>(Digits(e.first))];
  }
  std::size_t sum = 0;
  for (std::size_t& s : start) sum += std::exchange(s, sum);
  std::vector<E> out(v.size());
  for (E& e : v) out[start[static_cast<std::size_t>(Digits(e.first))]++] = std::move(e);
  v.swap(out);
}

// ---------------------------------------------------------------------------
// Writer

class Writer {
 public:
  Writer();

  // The text written so far; valid until the next write.
  std::string Take();
  bool Failed() const { return failed_; }
  // "what (path)" of the first failure.
  std::string ErrorText() const;

  void Null() { Put("null", 4); }
  void Bool(bool b) { b ? Put("true", 4) : Put("false", 5); }
  void Int(std::int64_t v);
  // Shortest form that reads back to the same double; fails on NaN and
  // infinities.
  void Double(double v);
  // A JSON string; invalid UTF-8 becomes U+FFFD and "<", ">", "&" are
  // escaped so that the text is safe inside HTML.
  void String(std::string_view s);
  void Char(char c) {
    Reserve(1);
    buf_[n_++] = c;
  }
  // "key": with a key that needs no escaping.
  void Key(std::string_view k) {
    Reserve(k.size() + 3);
    buf_[n_++] = '"';
    std::memcpy(buf_.data() + n_, k.data(), k.size());
    n_ += k.size();
    buf_[n_++] = '"';
    buf_[n_++] = ':';
  }
  void IntKey(std::int64_t k);

  template <class T>
  void Value(const T& v);

  // Marks the current position in the path of the first failure.
  void Enter(std::string_view segment) {
    if (failed_) path_.emplace_back(segment);
  }
  void EnterIndex(std::size_t i);
  void EnterCode(std::int64_t code);

 private:
  void Reserve(std::size_t k) {
    if (n_ + k > buf_.size()) Grow(k);
  }
  void Grow(std::size_t k);
  void Put(const char* s, std::size_t k) {
    Reserve(k);
    std::memcpy(buf_.data() + n_, s, k);
    n_ += k;
  }
  void Fail(std::string what);
  // Positions of the keys of d in the order of their decimal text.
  const std::vector<std::size_t>& TextOrder(const std::vector<std::int64_t>& keys);

  template <class T>
  void WriteDict(const Dict<T>& d);

  std::string buf_;
  std::size_t n_ = 0;
  bool failed_ = false;
  std::string what_;
  std::vector<std::string> path_;  // innermost first

  struct OrderCache {
    std::vector<std::int64_t> keys;
    std::vector<std::size_t> order;
  };
  std::array<OrderCache, 4> cache_;
  std::size_t cacheNext_ = 0;
  std::vector<std::int64_t> scratchKeys_;
};

template <class T>
void Writer::WriteDict(const Dict<T>& d) {
  if (!d.Exists()) return Null();
  const auto& entries = d.entries();
  Char('{');
  // Numeric order is text order when all keys are non-negative with the same
  // number of digits, which is the common case (codes below 10, 100, ...).
  bool direct = entries.size() < 2 ||
                (entries.front().first >= 0 && Digits(entries.front().first) == Digits(entries.back().first));
  const std::vector<std::size_t>* order = nullptr;
  std::vector<std::size_t> ownOrder;
  if (!direct) {
    scratchKeys_.clear();
    for (const auto& e : entries) scratchKeys_.push_back(e.first);
    order = &TextOrder(scratchKeys_);
    // Values that hold dictionaries of their own may push this order out of
    // the cache while it is in use.
    if constexpr (!std::is_arithmetic_v<T> && !std::is_same_v<T, std::string>) {
      ownOrder = *order;
      order = &ownOrder;
    }
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[direct ? i : (*order)[i]];
    if (i > 0) Char(',');
    IntKey(e.first);
    Value(e.second);
    if (failed_) return EnterCode(e.first);
  }
  Char('}');
}

template <class T>
void Writer::Value(const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    Bool(v);
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    Int(v);
  } else if constexpr (std::is_same_v<T, double>) {
    Double(v);
  } else if constexpr (std::is_same_v<T, std::string>) {
    String(v);
  } else if constexpr (IsOptional<T>::value) {
    if (v) {
      Value(*v);
    } else {
      Null();
    }
  } else if constexpr (IsList<T>::value || IsArray<T>::value) {
    if constexpr (IsList<T>::value) {
      if (!v.Exists()) return Null();
    }
    Char('[');
    std::size_t i = 0;
    for (const auto& e : v) {
      if (i > 0) Char(',');
      Value(static_cast<const typename T::value_type&>(e));
      if (failed_) return EnterIndex(i);
      ++i;
    }
    Char(']');
  } else if constexpr (IsDict<T>::value) {
    WriteDict(v);
  } else {
    Char('{');
    bool first = true;
    Fields(v, [&](std::string_view key, const auto& field, Omit omit) {
      if (failed_) return;
      if (omit == Omit::kEmpty && IsEmpty(field)) return;
      if (!first) Char(',');
      first = false;
      Key(key);
      Value(field);
      Enter(key);
    });
    if (!failed_) Char('}');
  }
}

// ---------------------------------------------------------------------------
// Reader

class Reader {
 public:
  explicit Reader(std::string_view text);

  bool Failed() const { return failed_; }
  std::string ErrorText() const;

  // Reads the one value that the whole text must hold, followed only by white
  // space.
  template <class T>
  bool Document(T& v) {
    return Value(v) && End();
  }

  // Reads one value into v. Returns false on a syntax error or a value of the
  // wrong JSON type, after which the reader is unusable.
  template <class T>
  bool Value(T& v);

  // Reads a value of any kind and drops it.
  bool Skip();

  // Reads an object member by member: calls member(key) for each member name,
  // which must read the value (or Skip it) and return its success.
  template <class M>
  bool Object(M&& member);

  // Reads the value of the member named key (matched without regard to case)
  // into its field of record r; skips it when r has no such field.
  template <class R>
  bool Member(R& r, std::string_view key);

  // Reads the elements of an array or the members of an object whose opening
  // bracket is next, up to the closing one: element(i) reads element i (for
  // an object the member name, the colon and the value) and returns its
  // success.
  template <class E>
  bool Elements(char close, E&& element);

  // White space, then the end of the text.
  bool End();

  // Marks the current position in the path of the first failure.
  void Enter(std::string_view segment) { path_.emplace_back(segment); }
  void EnterIndex(std::size_t i);
  void EnterCode(std::int64_t code);

  // True when key equals name without regard to ASCII letter case.
  static bool SameKey(std::string_view key, std::string_view name);

 private:
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject, kBad };

  void SkipSpace() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  // The kind of the next value, after white space.
  Kind Peek();
  bool Literal(std::string_view word);
  bool SyntaxError();
  bool TypeError(Kind found, std::string_view wanted);
  bool Consume(char c);

  bool ReadNull() { return Literal("null"); }
  bool ReadBool(bool& v);
  // The text of a number, checked against the JSON grammar.
  bool NumberToken(std::string_view& token, bool& integral);
  bool ReadInt(std::int64_t& v);
  bool ReadDouble(double& v);
  // A string's contents: a view of the input when the text needs no
  // decoding, else a view of buffer.
  bool ReadString(std::string_view& out, std::string& buffer);
  bool ReadString(std::string& out);
  bool ReadCodeKey(std::int64_t& code);
  bool SkipString();

  template <class R>
  bool ReadRecord(R& r);

  const char* begin_;
  const char* p_;
  const char* end_;
  bool failed_ = false;
  std::string what_;
  std::vector<std::string> path_;  // innermost first
  std::vector<char> stack_;
};

template <class E>
bool Reader::Elements(char close, E&& element) {
  ++p_;  // the opening bracket, checked by the caller
  SkipSpace();
  if (p_ < end_ && *p_ == close) {
    ++p_;
    return true;
  }
  for (std::size_t i = 0;; ++i) {
    if (!element(i)) return false;
    SkipSpace();
    if (p_ >= end_) return SyntaxError();
    if (*p_ == ',') {
      ++p_;
      continue;
    }
    if (*p_ == close) {
      ++p_;
      return true;
    }
    return SyntaxError();
  }
}

template <class M>
bool Reader::Object(M&& member) {
  SkipSpace();
  if (p_ >= end_ || *p_ != '{') return SyntaxError();
  return Elements('}', [&](std::size_t) {
    SkipSpace();
    std::string_view key;
    std::string keyBuffer;  // only used when the key has escapes
    if (p_ >= end_ || *p_ != '"') return SyntaxError();
    if (!ReadString(key, keyBuffer) || !Consume(':')) return false;
    if (member(key)) return true;
    Enter(key);
    return false;
  });
}

template <class R>
bool Reader::Member(R& r, std::string_view key) {
  bool found = false, ok = true;
  Fields(r, [&](std::string_view name, auto& field, Omit omit) {
    if (found || !SameKey(key, name)) return;
    found = true;
    ok = Value(field);
    using F = std::remove_cvref_t<decltype(field)>;
    if constexpr (IsList<F>::value || IsDict<F>::value) {
      // Such a member is not written when empty, so an empty one reads as
      // absent, the same as after writing it.
      if (ok && omit == Omit::kEmpty && field.empty()) field.Drop();
    }
  });
  return found ? ok : Skip();
}

template <class R>
bool Reader::ReadRecord(R& r) {
  return Object([&](std::string_view key) { return Member(r, key); });
}

template <class T>
bool Reader::Value(T& v) {
  Kind k = Peek();
  if (k == Kind::kBad) return SyntaxError();
  if (k == Kind::kNull) {
    // null is "absent" for anything that can be absent and leaves every
    // other field as it is.
    if constexpr (IsOptional<T>::value) {
      v.reset();
    } else if constexpr (IsList<T>::value || IsDict<T>::value) {
      v.Drop();
    }
    return ReadNull();
  }
  if constexpr (std::is_same_v<T, bool>) {
    if (k != Kind::kBool) return TypeError(k, "a boolean");
    return ReadBool(v);
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    if (k != Kind::kNumber) return TypeError(k, "an integer");
    return ReadInt(v);
  } else if constexpr (std::is_same_v<T, double>) {
    if (k != Kind::kNumber) return TypeError(k, "a number");
    return ReadDouble(v);
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (k != Kind::kString) return TypeError(k, "a text");
    return ReadString(v);
  } else if constexpr (IsOptional<T>::value) {
    if (!v) v.emplace();
    return Value(*v);
  } else if constexpr (IsList<T>::value) {
    if (k != Kind::kArray) return TypeError(k, "a list");
    v.clear();
    v.Create();
    return Elements(']', [&](std::size_t i) {
      typename T::value_type e{};
      if (!Value(e)) {
        EnterIndex(i);
        return false;
      }
      v.push_back(std::move(e));
      return true;
    });
  } else if constexpr (IsArray<T>::value) {
    // A fixed array: missing elements are cleared, extra ones are read and
    // dropped.
    if (k != Kind::kArray) return TypeError(k, "a list");
    v = T{};
    return Elements(']', [&](std::size_t i) {
      typename T::value_type extra{};
      if (Value(i < v.size() ? v[i] : extra)) return true;
      EnterIndex(i);
      return false;
    });
  } else if constexpr (IsDict<T>::value) {
    if (k != Kind::kObject) return TypeError(k, "a dictionary");
    typename T::Entries entries;
    bool ok = Elements('}', [&](std::size_t) {
      SkipSpace();
      if (p_ >= end_ || *p_ != '"') return SyntaxError();
      std::int64_t code = 0;
      if (!ReadCodeKey(code) || !Consume(':')) return false;
      entries.emplace_back(code, typename T::mapped_type{});
      if (Value(entries.back().second)) return true;
      EnterCode(code);
      return false;
    });
    if (!ok) return false;
    OrderCodes(entries);
    v = T(std::move(entries));
    v.Create();
    return true;
  } else {
    // A record.
    if (k != Kind::kObject) return TypeError(k, "a record");
    return ReadRecord(v);
  }
}

}  // namespace zarn::model::json

#endif  // ZARN_MODEL_JSON_H_
