// Keeping the data file and the data in memory in step: the first read, the
// safe write, and the last save at shutdown.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "base/crypto.h"
#include "base/log.h"
#include "base/path.h"
#include "model/format.h"
#include "server/frame.h"
#include "server/http.h"

namespace zarn::server {

namespace fs = std::filesystem;

namespace {

struct ReadResult {
  std::unique_ptr<model::Data> data;  // null: no data file
  FileSig sig;
};

std::string trimmed(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r\n\v\f");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t\r\n\v\f");
  return s.substr(b, e - b + 1);
}

std::string stamp() {
  platform::LocalTime t = platform::Now();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d %02d-%02d-%02d", t.Day, t.Month, t.Year, t.Hour, t.Minute,
                t.Second);
  return buf;
}

FileSig sigOf(const std::string& path, std::string_view bytes) {
  FileSig s;
  s.sum = Sha256(bytes);
  s.size = static_cast<std::int64_t>(bytes.size());
  std::error_code ec;
  fs::path p = FsPath(path);
  auto size = fs::file_size(p, ec);
  if (!ec) {
    s.size = static_cast<std::int64_t>(size);
    auto mod = fs::last_write_time(p, ec);
    if (!ec) s.mod = std::chrono::duration_cast<std::chrono::nanoseconds>(mod.time_since_epoch()).count();
    s.info = platform::FileIdentity(path);
  }
  return s;
}

void recordSig(App& app, FileSig sig) {
  app.sig = std::move(sig);
  if (app.d) {
    app.sigFolders[0] = app.d->Settings.FeedStore;
    app.sigFolders[1] = app.d->Settings.Backup;
    app.sigPlant[0] = app.d->CurrentPlant;
    app.sigPlant[1] = app.d->ActiveProfile;
  }
}

Result<ReadResult> readDataFile(const std::string& path) {
  auto bytes = platform::ReadFile(path);
  if (!bytes) {
    if (bytes.error().Is(ErrorKind::kNotFound)) return ReadResult{};
    return Unexpected(bytes.error());
  }
  auto d = model::Unmarshal(*bytes);
  if (!d) return Unexpected(Wrap(path, d.error()));
  ReadResult r;
  r.data = std::make_unique<model::Data>(std::move(*d));
  r.sig = sigOf(path, *bytes);
  return r;
}

// The backup folder when it names an existing folder, else the data file's.
std::string backupFolder(const App& app) {
  if (app.d) {
    std::string b = trimmed(app.d->Settings.Backup);
    std::error_code ec;
    if (!b.empty() && fs::is_directory(FsPath(b), ec)) return b;
  }
  return app.BaseDir;
}

// Creates name + ext in the folder, or the first free numbered name.
Result<std::string> writeNew(const std::string& folder, const std::string& name, const std::string& ext,
                             std::string_view bytes) {
  for (int n = 1; n <= 998; ++n) {
    std::string file = n == 1 ? name + ext : name + " (" + std::to_string(n) + ")" + ext;
    std::string path = Utf8(FsPath(folder) / FsPath(file));
    Status s = platform::CreateFileExclusive(path, bytes);
    if (s) return path;
    if (!s.error().Is(ErrorKind::kExists)) return Unexpected(s.error());
  }
  return Unexpected(Fail("no free file name"));
}

void keepUnsaved(App& app) {
  if (!app.d) return;
  auto bytes = model::Marshal(*app.d);
  if (!bytes) return;
  auto path = writeNew(backupFolder(app), "ZARN Data not saved " + stamp(), ".zarn", *bytes);
  if (path)
    Log("save: the data of this program is kept in " + *path);
  else
    Log("save: the data could not be kept either (" + path.error().Text + ")");
}

// True when the file already holds exactly what the data would encode to.
bool unchanged(App& app) {
  if (!app.d || app.sig.size == 0) return false;
  std::error_code ec;
  if (!fs::is_regular_file(FsPath(app.DataPath), ec)) return false;
  model::Data& d = *app.d;
  // The device-local folder values do not count as a change.
  std::swap(d.Settings.FeedStore, app.sigFolders[0]);
  std::swap(d.Settings.Backup, app.sigFolders[1]);
  auto bytes = model::Encode(d);
  std::swap(d.Settings.FeedStore, app.sigFolders[0]);
  std::swap(d.Settings.Backup, app.sigFolders[1]);
  return bytes && Sha256(*bytes) == app.sig.sum;
}

// The bytes of the data file when it differs from what was last read or
// written; nothing when it is the same (or gone).
Result<std::optional<std::string>> changedOnDisk(App& app) {
  std::error_code ec;
  fs::path p = FsPath(app.DataPath);
  auto st = fs::status(p, ec);
  if (ec || !fs::is_regular_file(st)) return std::nullopt;
  auto size = static_cast<std::int64_t>(fs::file_size(p, ec));
  if (ec) return std::nullopt;
  auto modTime = fs::last_write_time(p, ec);
  std::int64_t mod = ec ? 0 : std::chrono::duration_cast<std::chrono::nanoseconds>(modTime.time_since_epoch()).count();
  auto id = platform::FileIdentity(app.DataPath);
  bool sameFile = !app.sig.info || (id && *id == *app.sig.info);
  if (size == app.sig.size && mod == app.sig.mod && sameFile) return std::nullopt;
  auto bytes = platform::ReadFile(app.DataPath);
  if (!bytes) {
    if (bytes.error().Is(ErrorKind::kNotFound)) return std::nullopt;
    return Unexpected(bytes.error());
  }
  if (Sha256(*bytes) != app.sig.sum) return std::optional<std::string>(std::move(*bytes));
  app.sig.size = size;
  app.sig.mod = mod;
  app.sig.info = id;
  return std::nullopt;
}

}  // namespace

void refresh(App& app) {
  auto changed = changedOnDisk(app);
  if (!changed || !*changed) return;
  const std::string& bytes = **changed;
  auto d = model::Unmarshal(bytes);
  if (!d) {
    if (d.error().Is(ErrorKind::kNewerVersion)) {
      if (!app.newer)
        Log("data: the data file was saved by a newer ZARN on the other device; ZARN here does not save over it");
      app.newer = true;
    } else {
      Log("data: the data file was changed but cannot be read now (" + d.error().Text + ")");
    }
    return;
  }
  app.newer = false;
  app.d = std::make_unique<model::Data>(std::move(*d));
  recordSig(app, sigOf(app.DataPath, bytes));
  setFolders(app);
  app.dataVersion.fetch_add(1);
  Log("data: read again (changed by ZARN on another device, " + std::to_string(bytes.size()) + " bytes)");
}

Status renameRetry(const std::string& from, const std::string& to) {
  Status s;
  for (int attempt = 1; attempt <= 14; ++attempt) {
    s = platform::RenameReplace(from, to);
    if (s || s.error().Is(ErrorKind::kNotFound)) return s;
    if (attempt < 14) std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  return s;
}

void setFolders(App& app) {
  if (!app.d) return;
  fs::path top = FsPath(app.BaseDir).lexically_normal().parent_path();
  app.d->Settings.FeedStore = Utf8(top / "FEED STORE");
  app.d->Settings.Backup = Utf8(top / "BACKUP");
  for (const std::string* f : {&app.d->Settings.FeedStore, &app.d->Settings.Backup}) {
    std::error_code ec;
    if (fs::exists(FsPath(*f), ec)) continue;
    fs::create_directories(FsPath(*f), ec);
    if (ec) Log("folder: mkdir " + *f + ": " + ec.message());
  }
}

Status load(App& app) {
  auto r = readDataFile(app.DataPath);
  if (!r) return Unexpected(r.error());
  app.d = std::move(r->data);
  recordSig(app, std::move(r->sig));
  if (app.d) {
    setFolders(app);
    app.dbOpen = false;
  }
  return {};
}

Status save(App& app) {
  if (!app.d) return {};
  if (app.newer)
    return Unexpected(MsgError(
        "The data was saved by a newer version of ZARN on your other device, so ZARN here does not save "
        "over it.\n\nPlease install the latest ZARN on this device too."));
  if (unchanged(app)) return {};
  auto bytes = model::Marshal(*app.d);
  if (!bytes) return Unexpected(bytes.error());

  std::string tmp = app.DataPath + "." + (app.saveTag.empty() ? std::string("save") : app.saveTag) + ".tmp";
  if (Status s = platform::WriteFileSync(tmp, *bytes); !s) {
    std::error_code ec;
    fs::remove(FsPath(tmp), ec);
    return s;
  }
  // The previous version stays as ".bak" through a second name of the same
  // file, so the data file itself is replaced in one rename and there is no
  // moment without a whole data file.
  std::string bak = app.DataPath + ".bak";
  std::error_code ec;
  if (fs::exists(FsPath(app.DataPath), ec)) {
    fs::remove(FsPath(bak), ec);
    fs::create_hard_link(FsPath(app.DataPath), FsPath(bak), ec);
    if (ec) fs::copy_file(FsPath(app.DataPath), FsPath(bak), fs::copy_options::overwrite_existing, ec);
  }
  if (Status s = renameRetry(tmp, app.DataPath); !s) {
    fs::remove(FsPath(tmp), ec);
    return s;
  }
  (void)platform::SyncFolder(app.BaseDir);
  recordSig(app, sigOf(app.DataPath, *bytes));
  return {};
}

Status CheckDataFile(const std::string& path) {
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    auto r = readDataFile(path);
    if (!r) return Unexpected(r.error());
    if (r->data) return {};
    if (std::chrono::steady_clock::now() - start >= std::chrono::seconds(3)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return Unexpected(Fail("its data file (ZARN DATA \xe2\x80\xba ZARN Data.zarn) is not there"));
}

void Shutdown(App& app) {
  {
    std::lock_guard lock(app.mu);
    if (Status s = save(app); !s) {
      Log("save: " + s.error().Text);
      keepUnsaved(app);
    }
  }
  if (app.srv) Close(*app.srv);
}

}  // namespace zarn::server
