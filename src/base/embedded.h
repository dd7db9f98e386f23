// Files carried inside the program, made into source at build time.
#ifndef ZARN_BASE_EMBEDDED_H_
#define ZARN_BASE_EMBEDDED_H_

#include <span>
#include <string_view>

namespace zarn {

struct EmbeddedFile {
  std::string_view Name;   // path below the embedded folder, "/"-separated
  std::string_view Bytes;  // the file's content
};

// A read-only tree of embedded files, sorted by name.
using FileTree = std::span<const EmbeddedFile>;

}  // namespace zarn

#endif  // ZARN_BASE_EMBEDDED_H_
