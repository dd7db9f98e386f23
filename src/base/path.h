// Paths travel through the program as UTF-8 text; these turn them into
// file-system paths and back without going through the system's code page.
#ifndef ZARN_BASE_PATH_H_
#define ZARN_BASE_PATH_H_

#include <filesystem>
#include <string>
#include <string_view>

namespace zarn {

inline std::filesystem::path FsPath(std::string_view utf8) {
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

inline std::string Utf8(const std::filesystem::path& p) {
  std::u8string s = p.u8string();
  return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

}  // namespace zarn

#endif  // ZARN_BASE_PATH_H_
