// Keeping the data file and the data in memory in step.
#include "server/persist.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "base/crypto.h"
#include "base/log.h"
#include "base/path.h"
#include "base/whole_file.h"
#include "model/format.h"
#include "model/text.h"
#include "server/device_plant.h"
#include "store/data_file.h"
#include "store/files.h"
#include "store/password.h"
#include "store/paths.h"

namespace zarn::server {

namespace fs = std::filesystem;
using store::Clean;
using store::FileSig;
using store::fileStamp;
using store::FolderOf;
using store::Join;
using store::KeptVersion;
using store::linkTarget;
using store::modNanos;
using store::moveNew;
using store::readDataFile;
using store::ReadResult;
using store::renameRetry;
using store::SamePath;
using store::sigOf;
using store::writeNew;

namespace {

bool exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(FsPath(path), ec);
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

// Reads only the format name and the version of a data file's bytes.
bool newerFormat(std::string_view bytes) {
  auto d = model::Unmarshal(bytes);
  return !d && d.error().Is(ErrorKind::kNewerVersion);
}

// Puts a moved data file back when the data file is missing at this moment.
void putBack(App& app, const std::string& from) {
  if (from.empty() || exists(app.DataPath)) return;
  if (Status s = renameRetry(from, linkTarget(app.DataPath)); !s)
    Log("save: the data file could not be put back from " + from + " (" + s.error().Text + ")");
}

// A temporary file belongs to its save until the rename. Another process on
// the same data file (a second one in serve mode, or ZARN on another device
// whose files a cloud drive brings here) may be between its write and its
// rename at any moment, with a tag of its own. Its file is then seconds old at
// most: every write renews its time and the rename follows the flush at once.
// A temporary file untouched for a minute is one that a killed save left.
constexpr std::chrono::seconds kStaleTemporary = std::chrono::minutes(1);

// How many kept copies a message names one by one.
constexpr std::size_t kNamedCopies = 5;

// A save stamp "2024-03-05 14:07:09" as a file-name stamp "05-03-2024 14-07-09".
std::string fileStampOf(const std::string& saved) {
  return saved.substr(8, 2) + "-" + saved.substr(5, 2) + "-" + saved.substr(0, 4) + " " + saved.substr(11, 2) + "-" +
         saved.substr(14, 2) + "-" + saved.substr(17, 2);
}

std::string savedText(const KeptVersion& k) { return k.saved.empty() ? std::string() : " (saved " + k.saved + ")"; }

// The newest whole version taken in place of a missing data file, and the
// others found beside it.
struct Recovery {
  KeptVersion from;
  std::vector<KeptVersion> others;
};

// Makes the data file from the newest whole version beside it, when there is
// one. Nothing is overwritten: a data file that appeared meanwhile fails.
Result<std::optional<Recovery>> recover(App& app) {
  std::string target = linkTarget(app.DataPath);
  std::vector<KeptVersion> found = store::survivors(target);
  if (found.empty()) return std::nullopt;
  Recovery rec{found.front(), std::vector<KeptVersion>(found.begin() + 1, found.end())};
  auto bytes = store::readDataBytes(rec.from.path);
  if (!bytes) return Unexpected(bytes.error());
  if (Status s = WriteWhole(target, *bytes, platform::Access::kPrivate, Replace::kNever); !s)
    return Unexpected(s.error());
  // A temporary file taken lives on as the data file; a ".bak" taken stays
  // what it is, the version before.
  if (rec.from.path != target + ".bak") {
    std::error_code ec;
    fs::remove(FsPath(rec.from.path), ec);
  }
  return rec;
}

// Moves the versions not taken into the backup folder, where the next save
// cannot overwrite them, and tells the user which version was taken and where
// the others went.
void noteRecovery(App& app, const Recovery& rec) {
  Log("data: the data file was missing; ZARN went on with " + rec.from.path + savedText(rec.from));
  std::string folder = backupFolder(app);
  std::vector<std::string> moved, left;
  for (const KeptVersion& o : rec.others) {
    std::string name =
        o.saved.empty() ? "ZARN Data earlier copy " + fileStamp() : "ZARN Data saved " + fileStampOf(o.saved);
    auto to = moveNew(o.path, folder, name, ".zarn");
    if (to) {
      Log("data: the earlier version " + o.path + savedText(o) + " is kept as " + *to);
      moved.push_back(Utf8(FsPath(*to).filename()));
    } else {
      Log("data: the earlier version " + o.path + " could not be moved to " + folder + " (" + to.error().Text + ")");
      left.push_back(o.path);
    }
  }
  auto list = [](const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size() && i < kNamedCopies; ++i) out += "\n" + names[i];
    if (names.size() > kNamedCopies)
      out += "\n\xe2\x80\xa6 and " + std::to_string(names.size() - kNamedCopies) + " more";
    return out;
  };
  std::string msg =
      "ZARN did not find its data file and went on with the copy it had kept:\n" + rec.from.path + savedText(rec.from);
  if (!moved.empty()) msg += "\n\nIt was the newest copy; the older ones are kept in " + folder + ":" + list(moved);
  if (!left.empty()) msg += "\n\nThese older copies could not be moved and stay where they are:" + list(left);
  msg += "\n\nPlease check that your latest changes are there.";
  app.note = app.note.empty() ? msg : app.note + "\n\n" + msg;
}

// A data file that reads but does not parse, beside a whole ".bak": the
// refusal says where the copy is and how to use it. The damaged file is left
// alone; only the user can tell what it still holds.
Error withBackupHint(const App& app, Error e) {
  if (e.Is(ErrorKind::kNewerVersion)) return e;
  std::string target = linkTarget(app.DataPath);
  auto bytes = store::readDataBytes(target);
  if (!bytes) return e;
  if (auto d = model::Unmarshal(*bytes); d || d.error().Is(ErrorKind::kNewerVersion)) return e;
  auto bak = store::wholeBackup(target);
  if (!bak) return e;
  e.Text += "\n\nA whole copy of the data" + (bak->saved.empty() ? std::string() : " from " + bak->saved) +
            " is kept as " + bak->path + ": to use it, rename or move the damaged file, rename the copy to \"" +
            Utf8(FsPath(target).filename()) + "\" and open ZARN again.";
  return e;
}

// The error of a temporary file that cannot be written, in words a person can
// act on when the folder refuses changes; the system's words go to the log.
Error writeError(const std::string& folder, Error e) {
  Log("save: " + e.Text);
  if (platform::FolderWritable(folder)) return e;
  return MsgError("ZARN cannot save its data: the folder " + folder +
                  " does not allow changes (permission denied).\n\nPlease allow changes to that folder, or move "
                  "the ZARN folder to a place where you may save (such as Documents), and try again.");
}

}  // namespace

bool sharedPath(const App& app, const std::string& path) {
  return app.folders && !SamePath(FolderOf(path), app.folders->Local);
}

bool sharedData(const App& app) { return sharedPath(app, app.DataPath); }

std::string backupFolder(const App& app) {
  if (app.d) {
    std::string b = std::string(model::Trim(app.d->Settings.Backup));
    std::error_code ec;
    if (!b.empty() && fs::is_directory(FsPath(b), ec)) return b;
  }
  return app.BaseDir;
}

Result<store::ReadResult> readData(App& app, const std::string& path) {
  auto r = readDataFile(path);
  if (!r || r->data || !sharedPath(app, path)) return r;
  auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    r = readDataFile(path);
    if (!r || r->data) return r;
  }
  return r;
}

Status load(App& app) {
  auto r = readData(app, app.DataPath);
  if (!r) return Unexpected(withBackupHint(app, r.error()));
  std::optional<Recovery> recovered;
  if (!r->data && !sharedPath(app, app.DataPath)) {
    // A missing data file beside a whole earlier version is a save that was
    // cut short (or a file removed by hand): start from the newest such
    // version rather than from nothing, which a later save would make final.
    auto rec = recover(app);
    if (!rec) return Unexpected(rec.error());
    if (*rec) {
      recovered = std::move(**rec);
      r = readDataFile(app.DataPath);
      if (!r) return Unexpected(r.error());
    }
  }
  if (!r->data && sharedPath(app, app.DataPath))
    return Unexpected(Fail(
        "ZARN's data in its ZARN FOLDER is not there at the moment (ZARN on your other device may be saving "
        "it).\n\nPlease open ZARN again"));
  app.d = std::move(r->data);
  recordSig(app, std::move(r->sig));
  if (app.d) {
    setFolders(app);
    app.dbOpen = false;
  }
  if (recovered) noteRecovery(app, *recovered);
  return {};
}

void setFolders(App& app) {
  if (!app.d) return;
  fs::path top = FsPath(Clean(app.BaseDir)).parent_path();
  app.d->Settings.FeedStore = Utf8(top / "FEED STORE");
  app.d->Settings.Backup = Utf8(top / "BACKUP");
  // The workbooks of the Feed Store are the user's to pass on; the copies of
  // the data in BACKUP hold the password's digest.
  const std::pair<const std::string*, platform::Access> folders[] = {
      {&app.d->Settings.FeedStore, platform::Access::kShared}, {&app.d->Settings.Backup, platform::Access::kPrivate}};
  for (const auto& [f, access] : folders) {
    if (Status s = platform::CreateFolders(*f, access); !s) {
      Log("folder: " + s.error().Text);
      continue;
    }
    // Writes into the folder that a kill cut short left their temporary files.
    if (auto stale = RemoveStaleWrites(*f); !stale.empty())
      Log("folder: removed " + std::to_string(stale.size()) + " temporary files of writes that did not finish in " +
          *f);
  }
}

bool unchanged(App& app) {
  if (!app.d || app.sig.size == 0) return false;
  std::error_code ec;
  if (!fs::is_regular_file(FsPath(app.DataPath), ec)) return false;
  model::Data& d = *app.d;
  // The device-local values stand as the file holds them, so that they alone
  // never cause a write.
  bool shared = sharedData(app);
  auto swapLocal = [&] {
    std::swap(d.Settings.FeedStore, app.sigFolders[0]);
    std::swap(d.Settings.Backup, app.sigFolders[1]);
    if (shared) {
      std::swap(d.CurrentPlant, app.sigPlant[0]);
      std::swap(d.ActiveProfile, app.sigPlant[1]);
    }
  };
  swapLocal();
  auto bytes = model::Encode(d);
  swapLocal();
  return bytes && Sha256(*bytes) == app.sig.sum;
}

Result<std::optional<std::string>> changedOnDisk(App& app) {
  std::error_code ec;
  fs::path p = FsPath(app.DataPath);
  auto st = fs::status(p, ec);
  if (ec || !fs::is_regular_file(st)) return std::nullopt;
  auto size = static_cast<std::int64_t>(fs::file_size(p, ec));
  if (ec) return std::nullopt;
  std::int64_t mod = modNanos(p, ec);
  auto id = platform::FileIdentity(app.DataPath);
  bool sameFile = !app.sig.info || (id && *id == *app.sig.info);
  if (size == app.sig.size && mod == app.sig.mod && sameFile) return std::nullopt;
  auto bytes = store::readDataBytes(app.DataPath);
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
  (void)store::securePassword(*d);
  PlantRef own;
  if (app.d && app.d->CurrentPlant >= 1 && static_cast<std::size_t>(app.d->CurrentPlant) <= app.d->Plants.size())
    own = PlantRef{app.d->CurrentPlant, app.d->Plants[static_cast<std::size_t>(app.d->CurrentPlant - 1)].ID};
  app.d = std::make_unique<model::Data>(std::move(*d));
  recordSig(app, sigOf(app.DataPath, bytes));
  if (sharedData(app)) keepOwnPlant(app, own.n, own.id);
  setFolders(app);
  app.dataVersion.fetch_add(1);
  Log("data: read again (changed by ZARN on another device, " + std::to_string(bytes.size()) + " bytes)");
}

Result<std::string> keepOtherDevice(App& app) {
  auto changed = changedOnDisk(app);
  if (changed && !*changed) return std::string();
  std::vector<std::string> folders = {backupFolder(app)};
  if (!SamePath(folders[0], app.BaseDir)) folders.push_back(app.BaseDir);
  std::string name = "ZARN Data from another device " + fileStamp();
  if (!changed) {
    const std::string why = changed.error().Text;
    for (const std::string& folder : folders) {
      auto moved = moveNew(linkTarget(app.DataPath), folder, name, ".zarn");
      if (!moved && moved.error().Is(ErrorKind::kNotFound)) return std::string();
      if (moved) {
        Log("data: the data file was changed on another device and cannot be read now (" + why +
            "); it is kept as it is in " + *moved);
        return *moved;
      }
      Log("data: the data file was changed on another device and cannot be read now (" + why +
          "); it could not be kept in " + folder + " (" + moved.error().Text + ")");
    }
    return Unexpected(Fail("the data file of the ZARN FOLDER was changed by ZARN on your other device and cannot be "
                           "read now (" +
                           why +
                           "), so ZARN did not save over it. Please check that iCloud is on and the device is online, "
                           "then try again"));
  }
  for (const std::string& folder : folders) {
    auto kept = writeNew(folder, name, ".zarn", **changed, platform::Access::kPrivate);
    if (kept) {
      Log("data: the data file was changed on another device meanwhile; that data is kept in " + *kept);
      return std::string();
    }
    Log("data: the other device's data could not be kept in " + folder + " (" + kept.error().Text + ")");
  }
  return Unexpected(Fail(
      "the data file of the ZARN FOLDER was changed by ZARN on your other device and its data could not be kept as a "
      "copy, so ZARN did not save over it. Please check the ZARN FOLDER (free space, iCloud) and try again"));
}

Status save(App& app) {
  if (!app.d) return {};
  if (app.watch && !app.newer) {
    if (auto changed = changedOnDisk(app); changed && *changed && newerFormat(**changed)) app.newer = true;
  }
  if (app.newer)
    return Unexpected(MsgError(
        "The data was saved by a newer version of ZARN on your other device, so ZARN here does not save "
        "over it.\n\nPlease install the latest ZARN on this device too."));
  if (unchanged(app)) return {};
  auto bytes = model::Marshal(*app.d);
  if (!bytes) return Unexpected(bytes.error());

  std::string kept;
  if (app.watch) {
    auto k = keepOtherDevice(app);
    if (!k) return Unexpected(k.error());
    kept = *k;
  }
  // A data file that is a link stays one: the new version replaces the file
  // that the link names, with its temporary file and ".bak" beside it.
  const std::string target = linkTarget(app.DataPath);
  const std::string folder = Utf8(FsPath(target).parent_path());
  const std::string tmp = store::temporaryPath(target, app.saveTag.empty() ? std::string("save") : app.saveTag);
  // Every save takes a name of its own, which nobody can tell beforehand.
  if (auto next = RandomHex(4)) app.saveTag = std::move(*next);
  std::error_code ec;
  // The new version is whole on the disk before it takes the data file's
  // place, so a crash or a power cut leaves the old file or the new one. The
  // temporary file is made new, never through a link or over a file that is
  // there (which is not this save's to remove), and is the owner's alone.
  if (Status s = platform::CreateFileExclusive(tmp, *bytes, platform::Access::kPrivate); !s) {
    putBack(app, kept);
    return Unexpected(writeError(folder, s.error()));
  }
  // The previous version stays as ".bak" through a second name of the same
  // file (or a copy), so the data file is replaced in one rename and there is
  // no moment without a whole data file.
  std::string bak = target + ".bak";
  if (exists(target)) {
    fs::remove(FsPath(bak), ec);
    fs::create_hard_link(FsPath(target), FsPath(bak), ec);
    if (ec) fs::copy_file(FsPath(target), FsPath(bak), fs::copy_options::overwrite_existing, ec);
  }
  if (Status s = renameRetry(tmp, target); !s) {
    fs::remove(FsPath(tmp), ec);
    putBack(app, kept);
    return s;
  }
  (void)platform::SyncFolder(folder);
  recordSig(app, sigOf(app.DataPath, *bytes));
  auto stale = store::removeStaleTemporaries(target, kStaleTemporary);
  if (!stale.empty())
    Log("save: removed " + std::to_string(stale.size()) + " temporary files of earlier saves that did not finish");
  return {};
}

void keepUnsaved(App& app) {
  if (!app.d) return;
  auto bytes = model::Marshal(*app.d);
  if (!bytes) return;
  auto path = writeNew(backupFolder(app), "ZARN Data not saved " + fileStamp(), ".zarn", *bytes,
                       platform::Access::kPrivate);
  if (path)
    Log("save: the data of this program is kept in " + *path);
  else
    Log("save: the data could not be kept either (" + path.error().Text + ")");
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

Status reopen(App& app, const std::string& path, bool fixed, bool mustExist) {
  if (Status s = save(app); !s) return Unexpected(Fail("the data could not be saved first (" + s.error().Text + ")"));
  if (Status s = platform::CreateFolders(Utf8(FsPath(path).parent_path()), platform::Access::kPrivate); !s)
    return Unexpected(s.error());
  auto r = readData(app, path);
  if (!r) return Unexpected(r.error());
  if (!r->data && (mustExist || sharedPath(app, path)))
    return Unexpected(Fail("its data file (ZARN DATA \xe2\x80\xba ZARN Data.zarn) is not there"));
  app.DataPath = path;
  app.BaseDir = Utf8(FsPath(path).parent_path());
  app.fixedFolders = fixed;
  clearWork(app);
  app.loggedIn = app.pwChange = app.dbOpen = false;
  app.d = std::move(r->data);
  recordSig(app, std::move(r->sig));
  if (app.d) setFolders(app);
  useDevicePlant(app);
  app.inUse = PlantRef{};
  if (app.d) {
    std::int64_t n = app.d->CurrentPlant;
    if (n >= 1 && static_cast<std::size_t>(n) <= app.d->Plants.size())
      app.inUse = PlantRef{n, app.d->Plants[static_cast<std::size_t>(n - 1)].ID};
  }
  app.stale = app.newer = false;
  app.dataVersion.fetch_add(1);
  return {};
}

Result<std::string> backupCopy(App& app, const std::string& prefix) {
  auto bytes = store::readDataBytes(app.DataPath);
  if (!bytes) {
    if (bytes.error().Is(ErrorKind::kNotFound)) return std::string();
    return Unexpected(bytes.error());
  }
  // Numbered like every other kept copy, with a bound, and stopping at a
  // failure that is not a taken name.
  return writeNew(backupFolder(app), prefix + " " + fileStamp(), ".zarn", *bytes, platform::Access::kPrivate);
}

std::function<void()> keepChoice(App& app) {
  auto report = [](const Status& s) {
    if (!s) Log("ZARN FOLDER: the choice before could not be kept again (" + s.error().Text + ")");
  };
  if (app.folders && app.folders->Snapshot) {
    auto restore = app.folders->Snapshot();
    return [restore, report] { report(restore()); };
  }
  std::string folder = sharedData(app) ? FolderOf(app.DataPath) : std::string();
  std::shared_ptr<FolderHooks> hooks = app.folders;
  return [hooks, folder, report] {
    if (hooks && hooks->Use) report(hooks->Use(folder));
  };
}

}  // namespace zarn::server
