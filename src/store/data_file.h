// Reading the data file: its bytes, parsed and repaired, with the signature
// that tells a later change apart.
#ifndef ZARN_STORE_DATA_FILE_H_
#define ZARN_STORE_DATA_FILE_H_

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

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

// The largest data file the program reads; its own are well under a
// megabyte. Anything larger is not a data file of this program.
inline constexpr std::uint64_t kMaxDataBytes = std::uint64_t{256} << 20;

// The bytes of a data file, or of a version of it kept beside it or as a
// copy: a regular file of at most kMaxDataBytes (platform::ReadFile).
[[nodiscard]] Result<std::string> readDataBytes(const std::string& path);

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

// The file that path names once symbolic links are followed; path itself
// when it is no link. The target need not exist. Saving writes here, so that
// a linked data file stays a link.
std::string linkTarget(const std::string& dataPath);

// The temporary file of a save with the given tag: "<data path>.<tag>.tmp".
std::string temporaryPath(const std::string& dataPath, const std::string& tag);

// True when name is the name of a temporary file of a save of the data file
// called dataName ("<dataName>.<tag>.tmp" with a tag that is not empty).
bool isTemporaryOf(std::string_view name, std::string_view dataName);

// A whole version of the data kept beside the data file.
struct KeptVersion {
  std::string path;
  std::string saved;     // its own save stamp, "YYYY-MM-DD HH:MM:SS"; empty when it has none
  std::int64_t mod = 0;  // modification time, nanoseconds since 1970
};

// The ".bak" beside the data file when it reads as data; nothing otherwise.
std::optional<KeptVersion> wholeBackup(const std::string& dataPath);

// Every whole version beside a data file: the temporary files of saves that
// did not finish and the ".bak", those that read as data, newest first: by
// their save stamp, then by modification time. Empty when there is none.
std::vector<KeptVersion> survivors(const std::string& dataPath);

// Removes the temporary files of saves beside the data file that were last
// changed at least minAge ago. Answers the paths removed.
std::vector<std::string> removeStaleTemporaries(const std::string& dataPath, std::chrono::seconds minAge);

// The modification time of p in nanoseconds since 1970; 0 with ec set when it
// cannot be read.
std::int64_t modNanos(const std::filesystem::path& p, std::error_code& ec);

}  // namespace zarn::store

#endif  // ZARN_STORE_DATA_FILE_H_
