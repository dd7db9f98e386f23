// gzip, for data carried inside the program.
#ifndef ZARN_BASE_GZIP_H_
#define ZARN_BASE_GZIP_H_

#include <string>
#include <string_view>

#include "base/error.h"

namespace zarn {

// The content of a gzip stream. Fails on bytes that are not gzip, a damaged
// stream or one cut short.
[[nodiscard]] Result<std::string> Gunzip(std::string_view gz);

}  // namespace zarn

#endif  // ZARN_BASE_GZIP_H_
