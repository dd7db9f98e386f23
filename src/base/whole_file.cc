/*
 * Writes content to a temporary file beside the target, then renames it into place. Failures up to
 * the rename are returned; after it the new file stands, so a failed folder flush is only logged.
 * Each successful write also sweeps old leftovers, recognised by the prefix and suffix that the
 * temporary names are built from.
 */
#include "base/whole_file.h"

#include <filesystem>

#include "base/crypto.h"
#include "base/log.h"
#include "base/path.h"

namespace zarn {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = ".zarn-", kSuffix = ".tmp";

void removeQuietly(const std::string& path) {
  std::error_code ec;
  fs::remove(FsPath(path), ec);
}

}  // namespace

bool IsWholeWriteTemporary(std::string_view name) {
  // The strict comparison demands at least one character between prefix and suffix, so
  // ".zarn-.tmp" is refused.
  return name.size() > kPrefix.size() + kSuffix.size() && name.starts_with(kPrefix) && name.ends_with(kSuffix);
}

Status WriteWhole(const std::string& path, std::string_view bytes, platform::Access access, Replace replace) {
  fs::path target = FsPath(path);
  fs::path folder = target.parent_path();
  auto unique = RandomHex(8);
  if (!unique) return Unexpected(unique.error());
  // Staying in the target's folder keeps the rename within one directory.
  std::string tmp = Utf8(folder / FsPath(std::string(kPrefix) + *unique + std::string(kSuffix)));
  if (Status s = platform::CreateFileExclusive(tmp, bytes, access); !s) {
    // A taken temporary name is not the target's: callers that try the next
    // name on kExists must not do so here.
    if (s.error().Is(ErrorKind::kExists)) return Unexpected(Fail(s.error().Text));
    return s;
  }
  Status moved = replace == Replace::kAllow ? platform::RenameReplace(tmp, path) : platform::RenameNew(tmp, path);
  if (!moved) {
    removeQuietly(tmp);
    return moved;
  }
  // A bare file name has an empty parent path, which stands for the current folder.
  const std::string folderText = Utf8(folder.empty() ? fs::path(".") : folder);
  // The new file is in place; a folder that cannot be flushed is only worth a line in the log.
  if (Status s = platform::SyncFolder(folderText); !s) Log("write: " + s.error().Text);
  if (auto stale = RemoveStaleWrites(folderText); !stale.empty())
    Log("write: removed " + std::to_string(stale.size()) + " temporary files of writes that did not finish in " +
        folderText);
  return {};
}

std::vector<std::string> RemoveStaleWrites(const std::string& folder, std::chrono::seconds minAge) {
  auto now = fs::file_time_type::clock::now();
  std::vector<std::string> removed;
  std::error_code ec;
  // A folder that cannot be opened, or an error on the way, ends the loop quietly with what was
  // removed so far.
  for (fs::directory_iterator it(FsPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    if (!IsWholeWriteTemporary(Utf8(it->path().filename()))) continue;
    std::error_code fileEc;
    // symlink_status looks at the entry itself, so a link is skipped whatever it points to.
    if (!fs::is_regular_file(it->symlink_status(fileEc))) continue;
    auto t = fs::last_write_time(it->path(), fileEc);
    if (fileEc || now - t < minAge) continue;
    // remove answers false when the file is already gone, so only files deleted here are listed.
    if (fs::remove(it->path(), fileEc)) removed.push_back(Utf8(it->path()));
  }
  return removed;
}

}  // namespace zarn
