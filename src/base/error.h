// Errors as values, shared by every module.
#ifndef ZARN_BASE_ERROR_H_
#define ZARN_BASE_ERROR_H_

#include <expected>
#include <string>
#include <utility>

namespace zarn {

// What kind of failure an Error is. Callers that must react to one failure in
// particular test the kind, never the text.
enum class ErrorKind {
  kPlain,         // any failure; its text is shown as an error
  kMessage,       // a refusal meant for the user, shown unchanged
  kPlantChanged,  // the plant in use was changed elsewhere
  kNewerVersion,  // the data file was written by a newer version of the program
  kNotFound,      // a file or entry that does not exist
  kExists,        // a file that must be new already exists
};

struct Error {
  ErrorKind Kind = ErrorKind::kPlain;
  std::string Text;

  bool Is(ErrorKind k) const { return Kind == k; }
};

// An ordinary failure with the given text.
inline Error Fail(std::string text) { return Error{ErrorKind::kPlain, std::move(text)}; }

// A refusal whose text is shown to the user as it stands.
inline Error MsgError(std::string text) { return Error{ErrorKind::kMessage, std::move(text)}; }

// The same error with "prefix: " in front of its text; the kind is kept, so a
// wrapped error stays recognisable.
inline Error Wrap(std::string_view prefix, Error e) {
  e.Text = std::string(prefix) + ": " + e.Text;
  return e;
}

template <class T>
using Result = std::expected<T, Error>;

// The outcome of an operation that gives no value.
using Status = std::expected<void, Error>;

inline std::unexpected<Error> Unexpected(Error e) { return std::unexpected<Error>(std::move(e)); }

}  // namespace zarn

#endif  // ZARN_BASE_ERROR_H_
