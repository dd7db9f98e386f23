/*
 * Turns the command line and the state of the disk into the options the server starts with.
 * ParseFlags gives a data path or leaves it empty for defaultDataPath, and outside serve mode
 * singleInstance claims that path before serverOptions looks at the folder setting beside it.
 * serverOptions begins with the local data and switches to the chosen folder once that folder and
 * its data file have passed their checks, so a failed check still gives a usable start with a
 * note. The setting file is the shared state: the hooks handed to the server read, write and
 * restore it through the helpers here.
 */
#include "app/startup.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <vector>

#include "base/log.h"
#include "base/path.h"
#include "base/whole_file.h"
#include "model/text.h"
#include "platform/platform.h"
#include "store/data_file.h"
#include "store/paths.h"

namespace zarn::startup {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSep = " \xe2\x80\xba ";  // " › "

std::string parentOf(const std::string& path) { return Utf8(FsPath(path).parent_path()); }

// An error while asking, such as a missing path or no access, counts as no folder.
bool isFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(FsPath(path), ec);
}

// The second part must be relative: the path operator drops the first part when the second is
// absolute. The callers here pass fixed names.
std::string join(const std::string& a, std::string_view b) { return Utf8(FsPath(a) / FsPath(b)); }

// A file that is already gone counts as success, so clearing the folder setting twice is no error.
Status removeFile(const std::string& path) {
  std::error_code ec;
  fs::remove(FsPath(path), ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return Unexpected(Fail("remove " + path + ": " + ec.message()));
  return {};
}

// One row drives both ParseFlags and Usage. The name stands without dashes, and boolean decides
// whether the flag may take the next argument as its value.
struct FlagDef {
  std::string_view name;
  bool boolean;
  std::string_view help;
};

constexpr FlagDef kFlags[] = {
    {"autologin", true, "development builds: start logged in, for the screen tests"},
    {"data", false,
     "ZARN data file (default: \"ZARN Data.zarn\" next to the program; Mac: Documents/ZARN/ZARN DATA)"},
    {"serve", false, "development: serve the ZARN screens on this address (no window)"},
};

}  // namespace

// A flag that takes a value gets the word string after its name, as in "-data string"; a boolean
// flag stands alone.
std::string Usage() {
  std::string out = "Usage of zarn:\n";
  for (const FlagDef& f : kFlags) {
    out += "  -" + std::string(f.name);
    if (!f.boolean) out += " string";
    out += "\n    \t" + std::string(f.help) + "\n";
  }
  return out;
}

// Reading stops at the first failure, and the result may then hold flags set earlier, so callers
// must look at status before flags. A flag given twice keeps its last value.
FlagResult ParseFlags(const std::vector<std::string>& args) {
  FlagResult r;
  std::vector<std::string> rest;
  for (const auto& a : args)
    if (!a.starts_with("-psn_")) rest.push_back(a);
  // Returns a copy of the result, so that each error can be set and returned in one statement.
  auto fail = [&r](std::string text) {
    r.status = FlagResult::kError;
    r.error = std::move(text);
    return r;
  };
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const std::string& s = rest[i];
    // A single "-" is no flag and ends the reading, like any word without a dash. What follows is
    // ignored without an error.
    if (s.size() < 2 || s[0] != '-') break;
    std::size_t dashes = 1;
    if (s[1] == '-') {
      dashes = 2;
      if (s.size() == 2) break;  // "--" ends the flags
    }
    std::string name = s.substr(dashes);
    // With "---data" two dashes are cut and "-data" is left; with "-=x" the name would be empty
    // before the equals sign. Both are refused here.
    if (name.empty() || name[0] == '-' || name[0] == '=') return fail("bad flag syntax: " + s);
    // An optional keeps "-data=" (an empty value was given) apart from "-data" (the value is still
    // to come from the next argument).
    std::optional<std::string> value;
    if (auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    const FlagDef* def = nullptr;
    for (const FlagDef& f : kFlags)
      if (f.name == name) def = &f;
    if (!def) {
      // Help is looked for after the table, so a flag named help or h in kFlags would take
      // precedence.
      if (name == "help" || name == "h") {
        r.status = FlagResult::kHelp;
        return r;
      }
      return fail("flag provided but not defined: -" + name);
    }
    // A boolean flag takes a value only after an equals sign: in "-autologin false" the word false
    // is the first non-flag and ends the reading.
    if (def->boolean) {
      bool v = true;
      if (value) {
        static const std::map<std::string, bool> kBools = {
            {"1", true},  {"t", true},  {"T", true},  {"TRUE", true},  {"true", true},  {"True", true},
            {"0", false}, {"f", false}, {"F", false}, {"FALSE", false}, {"false", false}, {"False", false}};
        auto it = kBools.find(*value);
        if (it == kBools.end())
          return fail("invalid boolean value \"" + *value + "\" for -" + name + ": parse error");
        v = it->second;
      }
      // The table has one boolean flag, so its value goes straight to autologin. A second boolean
      // flag would need a choice by name here, as the last lines of the loop make for data and
      // serve.
      r.flags.autologin = v;
      continue;
    }
    if (!value) {
      if (i + 1 >= rest.size()) return fail("flag needs an argument: -" + name);
      // The next argument is taken whatever it looks like, even with a leading dash, and the index
      // moves past it so that it is not read as a flag.
      value = rest[++i];
    }
    (name == "data" ? r.flags.data : r.flags.serve) = *value;
  }
  return r;
}

// Lower-casing first gives two spellings of one path the same number, which singleInstance needs
// to find the other copy. The bytes are taken as unsigned, since a negative char would flip the
// high bits too, and the product wraps at 32 bits. For "A" the byte is 0x61 and the result
// 0xe40c292c.
std::uint32_t PathHash(std::string_view path) {
  std::uint32_t h = 0x811c9dc5u;
  for (unsigned char b : model::Lower(path)) {
    h ^= b;
    h *= 16777619u;
  }
  return h;
}

// The claim uses the hash together with the data file's folder, so two data files in one folder
// can be open at the same time. The error box comes last, after both raising the window and waking
// the other copy have failed.
bool singleInstance(const std::string& dataPath) {
  switch (platform::ClaimInstance(PathHash(dataPath), parentOf(dataPath))) {
    case platform::InstanceLock::kHeldElsewhere:
      Log("start: ZARN is already open on " + dataPath + "; this start ends");
      // The other window coming forward tells the user what happened; without
      // one the user must be told in words.
      if (!platform::RaiseWindow("ZARN") && !platform::WakeInstance(PathHash(dataPath), parentOf(dataPath)))
        platform::ShowError("ZARN is already open on this data file:\n" + dataPath +
                            "\n\nPlease use the ZARN that is open, or close it first.");
      return false;
    case platform::InstanceLock::kFailed:
      // Better two copies than none; each save still keeps the other's data.
      Log("start: the single-instance lock for " + dataPath + " could not be taken; ZARN starts anyway");
      return true;
    case platform::InstanceLock::kAcquired:
      return true;
  }
  // Reached only for a value outside the three cases; it lets the start go on, as a failed lock
  // does.
  return true;
}

Result<std::string> defaultDataPath(const std::string& programPath) {
  std::string folder = parentOf(programPath);
  // An installed program's folder is the installer's, and the Feed Store
  // and backups that go beside the data's folder would land among other
  // programs: its data lives in the documents too.
  std::error_code ec;
  // An error in this check reads as not installed, and the writable test then decides.
  const bool installed = std::filesystem::is_regular_file(FsPath(join(folder, kUninstaller)), ec);
  if (!installed && platform::FolderWritable(folder)) return join(folder, "ZARN Data.zarn");
  // An installed program usually sits in a folder this user cannot write;
  // the data then lives in the user's documents, where it can be saved.
  std::string docs = platform::DocumentsDir();
  // The only failure of this function; the program ends on it, because there is no place left to
  // keep data.
  if (docs.empty()) return Unexpected(Fail("the folder " + folder + " cannot be written and there is no Documents folder"));
  return join(join(join(docs, "ZARN"), "ZARN DATA"), "ZARN Data.zarn");
}

void keepDataPrivate(const std::string& dataPath) {
  // With a linked data file the data and its ".bak" lie beside the link's target, while the logs
  // and the folder setting lie beside the link. Hence the two starting points.
  const std::string target = store::linkTarget(dataPath);
  const std::string folder = parentOf(dataPath);
  std::vector<std::string> paths = {target, target + ".bak", join(folder, "ZARN.log"), join(folder, "ZARN.log.1")};
  // Only the folders of ZARN's own layout: a data file kept elsewhere (in the
  // program's folder, or named on the command line) says nothing about who
  // else may use its folder.
  if (FsPath(folder).filename() == FsPath("ZARN DATA")) {
    paths.push_back(folder);
    paths.push_back(join(parentOf(folder), "BACKUP"));
  }
  // A path that cannot be changed is logged and the rest are still handled; none of this stops the
  // start.
  for (const std::string& p : paths)
    if (Status s = platform::MakePrivate(p); !s) Log("start: " + s.error().Text);
}

std::string folderSettingPath(const std::string& dataPath) {
  return join(parentOf(dataPath), "ZARN Folder.json");
}

// An empty result means no folder was chosen. A file that is missing, unreadable, not valid JSON
// or without a text under the key gives the same, so a damaged setting leads to the local data and
// not to a failed start.
std::string readFolderSetting(const std::string& dataPath) {
  auto bytes = platform::ReadFile(folderSettingPath(dataPath), platform::kSettingsBytes);
  if (!bytes) return {};
  try {
    auto j = nlohmann::json::parse(*bytes);
    if (!j.is_object()) return {};
    for (auto it = j.begin(); it != j.end(); ++it) {
      // The key is matched without regard to case, and a matching key whose value is not a text is
      // passed over. The trimming turns a value of blanks into no setting.
      if (model::EqualFold(it.key(), "folder") && it.value().is_string()) return std::string(model::Trim(it.value().get<std::string>()));
    }
  } catch (const nlohmann::json::exception&) {
  }
  return {};
}

// An empty folder means this computer only, and is stored as the absence of the file.
Status writeFolderSetting(const std::string& dataPath, const std::string& folder) {
  std::string path = folderSettingPath(dataPath);
  if (folder.empty()) return removeFile(path);
  nlohmann::ordered_json j = {{"folder", folder}};
  return WriteWhole(path, j.dump(2) + "\n", platform::Access::kPrivate, Replace::kAllow);
}

// The bytes are read now and copied into the callback, so it may run after the file has changed.
// The flag is kept beside them because an empty file and no file both leave the text empty.
std::function<Status()> snapshotSetting(const std::string& settingPath) {
  auto bytes = platform::ReadFile(settingPath, platform::kSettingsBytes);
  bool had = bytes.has_value();
  std::string kept = had ? *bytes : std::string();
  return [settingPath, had, kept]() -> Status {
    if (had) return WriteWhole(settingPath, kept, platform::Access::kPrivate, Replace::kAllow);
    return removeFile(settingPath);
  };
}

std::string cloudRoot() {
  std::string home = platform::HomeDir();
  if (home.empty()) return {};
  std::string root = join(home, "iCloudDrive");
  return isFolder(root) ? root : std::string();
}

// The root itself does not count as inside; a ZARN folder must be a folder below it.
bool inCloudDrive(const std::string& path) {
  std::string root = cloudRoot();
  if (root.empty() || store::SamePath(root, path)) return false;
  return store::within(path, root);
}

// A folder outside the cloud drive gives an empty list, which makes keepOnDevice do nothing for
// it. Folders that do not exist yet are left out.
std::vector<std::string> keptFolders(const std::string& folder) {
  std::vector<std::string> out;
  if (!inCloudDrive(folder)) return out;
  for (std::string_view name : {"ZARN DATA", "FEED STORE"}) {
    std::string p = join(folder, name);
    if (isFolder(p)) out.push_back(p);
  }
  return out;
}

void keepOnDevice(const std::string& folder) {
  constexpr std::uint32_t kPinned = 0x80000, kUnpinned = 0x100000;
  int count = 0;
  auto pin = [&count](const fs::path& p) {
    std::string path = Utf8(p);
    auto old = platform::ReadAttributes(path);
    if (!old) return;
    // The two marks exclude each other, so both bits are cleared before the pinned one is set; the
    // other attributes stay. For example 0x100020 becomes 0x80020. An entry already marked is not
    // written again, so a later start with nothing new logs nothing.
    std::uint32_t want = (*old & ~(kPinned | kUnpinned)) | kPinned;
    if (want != *old && platform::WriteAttributes(path, want)) ++count;
  };
  for (const std::string& kept : keptFolders(folder)) {
    // The walk yields what lies below the folder but not the folder itself, so it is marked first.
    pin(FsPath(kept));
    std::error_code ec;
    fs::recursive_directory_iterator it(FsPath(kept), fs::directory_options::skip_permission_denied, ec), end;
    while (!ec && it != end) {
      pin(it->path());
      it.increment(ec);
      if (ec) {
        // An entry that cannot be read is passed over; the walk goes on.
        ec.clear();
        it.pop(ec);
      }
    }
  }
  if (count >= 1) Log("ZARN FOLDER: " + std::to_string(count) + " files and folders set to Always keep on this device");
}

std::string winFolderName(const std::string& path) {
  std::string clean = store::Clean(path);
  std::string low = model::Lower(clean);
  std::replace(low.begin(), low.end(), '\\', '/');
  // The lower-cased copy with forward slashes serves the search alone; the name is made from the
  // cleaned path. This test comes before the home folder, since a cloud folder usually lies in it
  // and would otherwise lose its display name.
  if (low.find("/iclouddrive") != std::string::npos || low.find("/onedrive") != std::string::npos)
    return store::Display(clean);
  std::string home = platform::HomeDir();
  if (!home.empty()) {
    // Empty for the home folder itself and for a path outside it; both fall through to the plain
    // path.
    std::string rel = store::relativeInside(clean, store::Clean(home));
    if (!rel.empty()) {
      std::string out;
      std::size_t i = 0;
      // Cuts at either kind of slash and skips empty parts. "Documents/ZARN" gives the part from 0
      // to 9, then from 10 to 14, and the index 15 ends the loop.
      while (i <= rel.size()) {
        std::size_t j = rel.find_first_of("/\\", i);
        if (j == std::string::npos) j = rel.size();
        if (j > i) {
          if (!out.empty()) out += kSep;
          out += rel.substr(i, j - i);
        }
        i = j + 1;
      }
      return out;
    }
  }
  return clean;
}

// Each early return leaves DataPath on the local file and fixedFolders false. The setting file is
// not touched, so the next start tries the chosen folder again.
server::Options serverOptions(const std::string& dataPath) {
  server::Options o;
  o.DataPath = dataPath;
  o.fixedFolders = false;
  o.watch = true;
  std::string cache = platform::CacheDir();
  o.deviceDir = cache.empty() ? std::string() : join(cache, "ZARN");

  std::string dataDir = parentOf(dataPath);
  // Two levels up from the data file: for /d/ZARN/ZARN DATA/ZARN Data.zarn the local place is
  // /d/ZARN.
  std::string local = parentOf(dataDir);
  auto hooks = std::make_shared<server::FolderHooks>();
  hooks->Device = "this computer";
  hooks->Local = local;
  hooks->LocalData = dataPath;
  hooks->LocalFixed = false;
  // Stores the choice and nothing more; serverOptions picks it up when it next runs.
  hooks->Use = [dataPath](const std::string& folder) { return writeFolderSetting(dataPath, folder); };
  hooks->Name = winFolderName;
  hooks->Cloud = []() -> std::pair<std::string, std::string> {
    std::string root = cloudRoot();
    if (root.empty()) return {};
    return {join(root, "ZARN"), root};
  };
  // Reads the file at each call, so it also sees a choice made after the start. The local place
  // and its data folder count as no choice.
  hooks->Kept = [dataPath, local, dataDir]() -> std::string {
    std::string s = readFolderSetting(dataPath);
    if (s.empty() || store::SamePath(s, local) || store::SamePath(s, dataDir)) return {};
    return winFolderName(s);
  };
  hooks->Snapshot = [dataPath]() { return snapshotSetting(folderSettingPath(dataPath)); };
  hooks->Opened = keepOnDevice;
  o.folders = hooks;

  std::string setting = readFolderSetting(dataPath);
  if (setting.empty() || store::SamePath(setting, local) || store::SamePath(setting, dataDir)) return o;

  std::error_code ec;
  bool isDir = fs::is_directory(FsPath(setting), ec);
  if (!isDir) {
    // The system's own message is used when the check gave one; otherwise a path that exists is
    // told apart from one that does not.
    std::string why = ec ? ec.message() : (fs::exists(FsPath(setting)) ? "not a folder" : "no such file or directory");
    Log("ZARN FOLDER " + setting + " cannot be found: " + why);
    o.note = "ZARN could not find its ZARN FOLDER:\n" + winFolderName(setting) +
             "\n\nZARN works with the data of this computer (" + winFolderName(local) +
             ") for now. When the folder is back (for example when iCloud for Windows is on again), ZARN uses it "
             "again at its next start; or choose it again on Home > ZARN FOLDER.";
    return o;
  }
  // Runs before the data is checked, so the marks are set even when the check then fails.
  keepOnDevice(setting);
  std::string folderData = join(join(setting, "ZARN DATA"), "ZARN Data.zarn");
  if (Status s = store::CheckDataFile(folderData); !s) {
    Log("ZARN FOLDER " + setting + ": the data cannot be used now: " + s.error().Text);
    o.note = "ZARN could not open the data of its ZARN FOLDER:\n" + winFolderName(setting) + "\n(" +
             s.error().Text +
             ")\n\nPlease check that iCloud for Windows is open and signed in, and that the computer is online. ZARN "
             "works with the data of this computer (" +
             winFolderName(local) +
             ") for now and uses the folder again at its next start (or choose USE THIS COMPUTER ONLY on Home > ZARN "
             "FOLDER).";
    return o;
  }
  // Both fields change together. The program compares DataPath with the local path to know that it
  // can fall back, and resets both when the server cannot open this data.
  o.DataPath = folderData;
  o.fixedFolders = true;
  Log("ZARN FOLDER: " + winFolderName(setting));
  return o;
}

}  // namespace zarn::startup
