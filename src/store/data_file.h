// Reading the data file: its bytes, parsed and repaired, with the signature
// that tells a later change apart.
#ifndef ZARN_STORE_DATA_FILE_H_
#define ZARN_STORE_DATA_FILE_H_

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/error.h"
#include "model/data.h"
#include "platform/platform.h"

namespace zarn::store {

// Signature of the data file as last read or written.
struct FileSig {
  std::int64_t size = 0;
  std::int64_t mod = 0;  // modification time, nanoseconds since 1970; 0 when unknown
  std::string sum;       // SHA-256 of the bytes
  std::optional<platform::FileID> info;
};

// A data file as read: the data (null when there is no file) and its signature.
struct ReadResult {
  std::unique_ptr<model::Data> data;
  FileSig sig;
};

// The signature of the file at path whose content is bytes.
FileSig sigOf(const std::string& path, std::string_view bytes);

// Reads and parses the data file; a password kept as plain text becomes its
// digest. No file: no data and no error. A file that is only a cloud
// placeholder is waited for up to 45 seconds.
[[nodiscard]] Result<ReadResult> readDataFile(const std::string& path);

// Checks that the data file at path can be read: waits up to 3 seconds for a
// file that is still arriving. Fails with the reader's error, or with "its data
// file (ZARN DATA › ZARN Data.zarn) is not there" when none came.
[[nodiscard]] Status CheckDataFile(const std::string& path);

// The newest whole version beside a missing data file: a temporary file of a
// save that did not finish, or the ".bak". Answers its path and bytes, or
// nothing.
std::optional<std::pair<std::string, std::string>> survivor(const std::string& dataPath);

// The modification time of p in nanoseconds since 1970; 0 with ec set when it
// cannot be read.
std::int64_t modNanos(const std::filesystem::path& p, std::error_code& ec);

}  // namespace zarn::store

#endif  // ZARN_STORE_DATA_FILE_H_
