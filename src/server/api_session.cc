// Session, login and Home: from the start of the program to the Home screen
// and back out.
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "base/crypto.h"
#include "base/embedded.h"
#include "base/path.h"
#include "model/format.h"
#include "model/model.h"
#include "model/text.h"
#include "server/api_session.h"
#include "server/api_starter.h"
#include "server/device_plant.h"
#include "store/password.h"
#include "server/persist.h"
#include "store/data_file.h"
#include "store/files.h"
#include "store/paths.h"

namespace zarn::embedded {
// Read by starterLogin for the example login and by session to tell whether starter data can be
// offered.
FileTree Starter();
}

namespace zarn::server {

namespace fs = std::filesystem;
using store::today;

namespace {

// The welcome name: the registered name, trimmed, in upper case.
std::string welcomeName(const App& app) {
  if (!app.d) return "ZARN USER";
  std::string name(model::Trim(app.d->Settings.RegisteredName));
  // Only the letters a to z change, and other bytes stay as they are, so a multi-byte character is
  // not broken: "café" becomes "CAFé".
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name.empty() ? "ZARN USER" : name;
}

}  // namespace

// ActiveProfile counts from 1, so 2 reads Profiles[1]. Zero, a negative number or one past the end
// gives an empty name; the test for less than 1 comes first, so a negative number is not cast to
// an unsigned one.
std::string activeProfileName(const model::Data& d) {
  std::int64_t p = d.ActiveProfile;
  if (p < 1 || static_cast<std::size_t>(p) > d.Profiles.size()) return {};
  return std::string(model::Trim(d.Profiles[static_cast<std::size_t>(p - 1)].Name));
}

// The currency of the plant's own settings, with the plant's symbol in place of the listed one
// when it has set one.
model::Currency currencyOf(const model::Data& d) {
  const model::PlantSettings& own = model::Own(d);
  const model::Currency* found = model::FindCurrency(own.CurrencyCode);
  // An unknown code falls back to PKR. That entry must stay in the currency list, because the
  // pointer is dereferenced next without another test.
  if (!found) found = model::FindCurrency("PKR");
  // A copy, so that the plant's symbol does not change the shared list.
  model::Currency out = *found;
  if (!own.CurrencySymbol.empty()) out.Symbol = own.CurrencySymbol;
  return out;
}


namespace {

// A data set without a login user accepts whatever user name is typed, and the password alone
// decides. Needs app.d to be loaded.
bool loginOK(const App& app, const std::string& user, const std::string& password) {
  const model::Settings& s = app.d->Settings;
  return (s.LoginUser.empty() || s.LoginUser == user) && store::passwordMatches(s.Password, password);
}

// The display name of a path when the folder features supply a naming function; otherwise the path
// itself.
std::string nameOf(const App& app, const std::string& path) {
  return app.folders && app.folders->Name ? app.folders->Name(path) : path;
}

// Used for the starter data's login and, through Fields, as the example in the session answer.
struct Login {
  std::string User, Password;
};

// The first login of the starter data carried in the program; none when there
// is no starter data or it cannot be read.
const std::optional<Login>& starterLogin() {
  // Worked out on the first call and kept for the life of the program, an empty result included.
  static const std::optional<Login> login = []() -> std::optional<Login> {
    auto d = starterData(embedded::Starter());
    // A password stored as a digest cannot be shown to the user, so such starter data gives no
    // example.
    if (!d || d->Settings.Password.empty() || store::isDigest(d->Settings.Password)) return std::nullopt;
    return Login{d->Settings.LoginUser, d->Settings.Password};
  }();
  return login;
}

// The starter data's login while the data still has it: the login screen then
// shows it as an example. Matching a digest is slow by design, so the answer
// for one stored digest is kept (a changed password is a new digest).
std::optional<Login> exampleLogin(const App& app) {
  const std::optional<Login>& starter = starterLogin();
  if (!app.d || app.loggedIn || !starter) return std::nullopt;
  const model::Settings& s = app.d->Settings;
  // The cheap comparison of user names comes before the slow match of the password.
  if (s.LoginUser != starter->User) return std::nullopt;
  // Guards checked and same, which belong together: same is the answer for the password stored in
  // checked.
  static std::mutex mu;
  static std::string checked;
  static bool same = false;
  std::lock_guard lock(mu);
  // The first call finds checked empty and runs the match. Later calls with the same stored
  // password reuse same, and a password that differs from checked runs the match again.
  if (checked.empty() || checked != s.Password) {
    same = store::passwordMatches(s.Password, starter->Password);
    checked = s.Password;
  }
  return same ? starter : std::nullopt;
}

}  // namespace

namespace {

// ---- requests ----

struct CodeRequest {
  std::string Code;
};
struct FolderRequest {
  std::string Which;  // "feedStore" or "backup"
  std::string Path;
};
// Button is both the screen to open and the value kept as LastHome.
struct ButtonRequest {
  std::string Button;
};
struct PasswordCheck {
  std::string Password;
  bool Check = false;  // only say whether it is right
};
struct LogoutRequest {
  std::string Step;  // "check", or going out
  bool SkipBackup = false;
};
// Shared by login and loginChange; only login looks at Check.
struct LoginRequest {
  std::string User, Password;
  bool Check = false;
};
struct AdminRequest {
  std::string Admin;
};
// With Cancel set, New and Confirm are not looked at.
struct NewPasswordRequest {
  std::string New, Confirm;
  bool Cancel = false;
};

template <class F> void Fields(CodeRequest& r, F&& f, Wire) { f("code", r.Code, kAlways); }
template <class F> void Fields(FolderRequest& r, F&& f, Wire) {
  f("which", r.Which, kAlways);
  f("path", r.Path, kAlways);
}
template <class F> void Fields(ButtonRequest& r, F&& f, Wire) { f("button", r.Button, kAlways); }
template <class F> void Fields(PasswordCheck& r, F&& f, Wire) {
  f("password", r.Password, kAlways);
  f("check", r.Check, kAlways);
}
template <class F> void Fields(LogoutRequest& r, F&& f, Wire) {
  f("step", r.Step, kAlways);
  f("skipBackup", r.SkipBackup, kAlways);
}
template <class F> void Fields(LoginRequest& r, F&& f, Wire) {
  f("user", r.User, kAlways);
  f("password", r.Password, kAlways);
  f("check", r.Check, kAlways);
}
template <class F> void Fields(AdminRequest& r, F&& f, Wire) { f("admin", r.Admin, kAlways); }
template <class F> void Fields(NewPasswordRequest& r, F&& f, Wire) {
  f("new", r.New, kAlways);
  f("confirm", r.Confirm, kAlways);
  f("cancel", r.Cancel, kAlways);
}

// ---- views ----

struct SessionView {
  // PlantChanged and Note are handed out once: session clears their sources as it fills them.
  std::string PlantChanged, Note;
  bool HasData = false, Waiting = false;
  std::string Today;
  bool LoggedIn = false;
  std::string Name;
  bool Starter = false, ZarnFolder = false;
  std::optional<Login> Example;  // the starter login, while it is unchanged and nobody is logged in
};
// Local tells whether the data file's folder is the local one, and Fixed repeats the program's
// fixedFolders setting.
struct ZarnFolderView {
  std::string Name;
  bool Local = false;
  std::string Device;
  bool Fixed = false;
};
struct HomeView {
  std::string Welcome, Today, Plant, Profile, PriceList, FeedStore, Backup;
  model::Currency Currency;
  std::string LastHome;
  std::optional<std::vector<std::string>> Notes;  // the notes of the import, when the data was imported
  bool Waiting = false, Shortcut = true;
  std::optional<ZarnFolderView> ZarnFolder;  // with the ZARN FOLDER features
  // The names of the two folders, set together with ZarnFolder and left out of the answer without
  // it.
  std::optional<std::string> FeedStoreName, BackupName;
};
struct CorrectView {
  bool Correct = false;
};
struct StateView {
  std::string State;  // "ok", "noBackup" or "missingBackup"
};
struct BackupView {
  std::string Backup;  // the copy made at logout, or empty
};
struct MessageView {
  std::string Message;
};

template <class F> void Fields(const SessionView& r, F&& f, Wire) {
  f("plantChanged", r.PlantChanged, kAlways);
  f("note", r.Note, kAlways);
  f("hasData", r.HasData, kAlways);
  f("waiting", r.Waiting, kAlways);
  f("today", r.Today, kAlways);
  f("loggedIn", r.LoggedIn, kAlways);
  f("name", r.Name, kAlways);
  f("starter", r.Starter, kAlways);
  f("zarnFolder", r.ZarnFolder, kAlways);
  f("example", r.Example, kOmitEmpty);
}
template <class F> void Fields(const Login& r, F&& f, Wire) {
  f("user", r.User, kAlways);
  f("password", r.Password, kAlways);
}
template <class F> void Fields(const ZarnFolderView& r, F&& f, Wire) {
  f("name", r.Name, kAlways);
  f("local", r.Local, kAlways);
  f("device", r.Device, kAlways);
  f("fixed", r.Fixed, kAlways);
}
template <class F> void Fields(const HomeView& r, F&& f, Wire) {
  f("welcome", r.Welcome, kAlways);
  f("today", r.Today, kAlways);
  f("plant", r.Plant, kAlways);
  f("profile", r.Profile, kAlways);
  f("priceList", r.PriceList, kAlways);
  f("feedStore", r.FeedStore, kAlways);
  f("backup", r.Backup, kAlways);
  f("currency", r.Currency, kAlways);
  f("lastHome", r.LastHome, kAlways);
  f("notes", r.Notes, kAlways);
  f("waiting", r.Waiting, kAlways);
  f("shortcut", r.Shortcut, kAlways);
  f("zarnFolder", r.ZarnFolder, kOmitEmpty);
  f("feedStoreName", r.FeedStoreName, kOmitEmpty);
  f("backupName", r.BackupName, kOmitEmpty);
}
template <class F> void Fields(const CorrectView& r, F&& f, Wire) { f("correct", r.Correct, kAlways); }
template <class F> void Fields(const StateView& r, F&& f, Wire) { f("state", r.State, kAlways); }
template <class F> void Fields(const BackupView& r, F&& f, Wire) { f("backup", r.Backup, kAlways); }
template <class F> void Fields(const MessageView& r, F&& f, Wire) { f("message", r.Message, kAlways); }

// ---- handlers ----

Result<SessionView> session(App& app) {
  // Taking the note empties it, so a second request does not show it again.
  SessionView v{.Note = std::exchange(app.note, std::string())};
  // The text has to be built before stale is cleared on the next line; clearing it keeps the
  // notice from coming back with the next request.
  v.PlantChanged = app.stale ? plantChangedText(app) : std::string();
  app.stale = false;
  v.HasData = app.d != nullptr;
  // This handler also runs before there is data, so app.d is tested here and wherever else it is
  // needed.
  v.Waiting = app.d ? model::IsWaiting(*app.d) : false;
  v.Today = today();
  v.LoggedIn = app.loggedIn;
  v.Name = welcomeName(app);
  // Starter data is offered only while no data is loaded.
  v.Starter = !app.d && hasStarter(embedded::Starter());
  v.ZarnFolder = app.folders != nullptr;
  v.Example = exampleLogin(app);
  return v;
}

Result<HomeView> home(App& app) {
  // The Home answer carries the current plant itself, so a pending notice about a changed plant is
  // dropped here without being shown.
  app.stale = false;
  const model::Data& d = *app.d;
  HomeView v{.Welcome = welcomeName(app), .Today = today()};
  v.Plant = std::string(model::Trim(model::PlantInUse(d).Name));
  v.Profile = activeProfileName(d);
  v.PriceList = model::ListName(d);
  v.FeedStore = d.Settings.FeedStore;
  v.Backup = d.Settings.Backup;
  v.Currency = currencyOf(d);
  v.LastHome = d.Settings.LastHome;
  // Notes stay unset for data that was not imported, which differs from an import that left an
  // empty list.
  if (d.Import) v.Notes = std::vector<std::string>(d.Import->Notes.begin(), d.Import->Notes.end());
  v.Waiting = model::IsWaiting(d);
  if (app.folders) {
    // The ZARN FOLDER is taken to be the folder that holds the data file, and is compared with the
    // local folder by path.
    std::string folder = store::FolderOf(app.DataPath);
    v.ZarnFolder = ZarnFolderView{nameOf(app, folder), store::SamePath(folder, app.folders->Local),
                                  app.folders->Device, app.fixedFolders};
    v.FeedStoreName = nameOf(app, d.Settings.FeedStore);
    v.BackupName = nameOf(app, d.Settings.Backup);
  }
  return v;
}

Result<std::vector<model::Currency>> currencies(App&) {
  return std::vector<model::Currency>(model::Currencies().begin(), model::Currencies().end());
}

Result<model::Currency> currency(App& app, const CodeRequest& r) {
  const model::Currency* found = model::FindCurrency(r.Code);
  // An unknown code is refused before the settings are touched.
  if (!found) return Unexpected(MsgError("Please select a currency in the list first."));
  model::PlantSettings& own = model::Own(*app.d);
  own.CurrencyCode = found->Code;
  // The symbol is replaced along with the code. Otherwise a symbol left from the former currency
  // would still win in currencyOf.
  own.CurrencySymbol = found->Symbol;
  if (auto s = save(app); !s) return Unexpected(Fail("The currency could not be changed (" + s.error().Text + ")."));
  return currencyOf(*app.d);
}

Result<Json> setFolder(App& app, const FolderRequest& r) {
  // A relative folder would follow the program's working folder wherever it
  // is started from.
  if (!model::Blank(r.Path) && !FsPath(r.Path).is_absolute())
    return Unexpected(MsgError("Please choose the folder by its full path, from its drive or the top folder:\n" +
                               r.Path));
  // A blank path passes the check above and is stored, which leaves the folder unset.
  if (r.Which == "backup") {
    app.d->Settings.Backup = r.Path;
  } else if (r.Which == "feedStore") {
    app.d->Settings.FeedStore = r.Path;
  } else {
    // Dumping the name as JSON puts it in quotes and escapes control characters in the message.
    return Unexpected(Fail("unknown folder " + Json(r.Which).dump()));
  }
  if (auto s = save(app); !s) return Unexpected(s.error());
  return Json();
}

// Opens the stored folder and ignores the request's Path. Any Which other than "backup" means the
// Feed Store, whereas setFolder refuses unknown names.
Result<Json> openFolder(App& app, const FolderRequest& r) {
  const std::string& folder = r.Which == "backup" ? app.d->Settings.Backup : app.d->Settings.FeedStore;
  // With no folder set there is nothing to open, and that is not an error.
  if (folder.empty()) return Json();
  std::error_code ec;
  // The overload with an error code returns false when the path cannot be examined, instead of
  // throwing, so that case gets the same message.
  if (!fs::is_directory(FsPath(folder), ec)) return Unexpected(MsgError("This folder does not exist:\n" + folder));
  if (auto s = platform::OpenFolder(folder); !s) return Unexpected(s.error());
  return Json();
}

// Decides whether a Home button may open its screen. The tests run in order: a formula model for
// the five screens listed, then a Feed Store folder for formulation and analysis, then the
// unlocked database.
Result<Json> homeGo(App& app, const ButtonRequest& r) {
  const std::string& button = r.Button;
  static constexpr std::string_view kNeedModel[] = {"formulation", "ingredients", "nutrients", "ratios", "analysis"};
  for (auto n : kNeedModel)
    if (button == n && !model::HasFormulaModel(*app.d)) return Unexpected(MsgError("Please Add Formula Model First"));
  // Set after the model test but before the other two, so a button refused for want of a formula
  // model does not become LastHome.
  app.d->Settings.LastHome = button;
  // The button is saved even though the screen is refused. The outcome of that save is dropped,
  // because the user has to see the folder message either way.
  if ((button == "formulation" || button == "analysis") && model::Blank(app.d->Settings.FeedStore)) {
    (void)save(app);
    return Unexpected(MsgError("Please Set a Feed Store Folder First"));
  }
  // dbOpen is set by dbLock after the right password and cleared by login.
  if (button == "database" && !app.dbOpen) return Unexpected(MsgError("Please Enter Correct Password"));
  if (auto s = save(app); !s) return Unexpected(s.error());
  return Json();
}

Result<CorrectView> dbLock(App& app, const PasswordCheck& r) {
  bool correct = store::passwordMatches(app.d->Settings.Password, r.Password);
  // A check only reports the result: the database stays locked, and a wrong password is an answer
  // here, not an error.
  if (r.Check) return CorrectView{correct};
  if (!correct) return Unexpected(MsgError("Please Enter Correct Password"));
  app.dbOpen = true;
  app.d->Settings.LastHome = "database";
  if (auto s = save(app); !s) return Unexpected(s.error());
  return CorrectView{true};
}

// Runs in two steps: "check" reports the state of the backup folder and changes nothing, and any
// other step saves, makes the backup copy and ends the program.
Result<Json> logout(App& app, const LogoutRequest& r) {
  std::string folder(model::Trim(app.d->Settings.Backup));
  std::error_code ec;
  if (r.Step == "check") {
    // An unset folder is told apart from one that is set but is no longer an existing folder.
    std::string state = folder.empty() ? "noBackup" : fs::is_directory(FsPath(folder), ec) ? "ok" : "missingBackup";
    return ToJson(StateView{state});
  }
  // Cleared and saved before the copy is made, so that the backup is taken from the data as it
  // stands after logout.
  app.d->Settings.LastHome.clear();
  if (auto s = save(app); !s) return Unexpected(s.error());
  std::string copy;
  if (!r.SkipBackup && !folder.empty()) {
    // The bytes of the data file are preferred as they are; the data in memory is encoded only
    // when the file cannot be read.
    auto bytes = store::readDataBytes(app.DataPath);
    if (!bytes) bytes = model::Encode(*app.d);
    // The copy holds the password's digest: the owner's alone, written whole
    // under a name of its own.
    auto path = bytes ? store::writeNew(folder, store::fileStamp(), ".zarn", *bytes, platform::Access::kPrivate)
                      : Result<std::string>(Unexpected(bytes.error()));
    // Returning here leaves the program running, so the user can choose another folder or log out
    // again with SkipBackup. Every failure to make the copy ends in this one message.
    if (!path) return Unexpected(MsgError("Backup Folder is Moved or Deleted, Please Select Another Folder"));
    copy = *path;
  }
  // Without an OnQuit function the program goes on running, and the answer is the same.
  if (app.OnQuit) {
    // Logout ends the program once this answer is on its way.
    std::thread([quit = app.OnQuit] {
      // The handler has to return before its answer can be sent, so the wait is in a thread of its
      // own. The thread is detached and holds its own copy of the function, and so does not depend
      // on app.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      quit();
    }).detach();
  }
  return ToJson(BackupView{copy});
}

Result<Json> login(App& app, const LoginRequest& r) {
  bool ok = loginOK(app, r.User, r.Password);
  // A check answers whether the login is right and leaves the session's state alone.
  if (r.Check) return ToJson(CorrectView{ok});
  if (!ok) return Unexpected(MsgError("Please Enter Correct Information"));
  app.loggedIn = true;
  // A login starts afresh: a pending password change lapses, the database is locked again and the
  // notice about a changed plant is dropped.
  app.pwChange = app.dbOpen = app.stale = false;
  return ToJson(OkView{});
}

// One of two ways to earn the right to set a new password: the current login. It sets pwChange,
// which loginPassword asks for, but does not log the user in.
Result<OkView> loginChange(App& app, const LoginRequest& r) {
  if (!loginOK(app, r.User, r.Password))
    return Unexpected(MsgError("Please Enter Correct Username and Password First"));
  app.pwChange = true;
  return OkView{};
}

// The other way to that right, for a user without the current password: the admin entry is judged
// against the admin file.
Result<OkView> loginForgot(App& app, const AdminRequest& r) {
  if (!store::adminAccepted(app.adminFile, r.Admin)) return Unexpected(MsgError("Please Enter Correct Information"));
  app.pwChange = true;
  return OkView{};
}

Result<Json> loginPassword(App& app, const NewPasswordRequest& r) {
  if (r.Cancel) {
    // Cancelling withdraws the right, so the user must pass loginChange or loginForgot again.
    app.pwChange = false;
    return Json();
  }
  // Tested before the new password is looked at, so this request cannot change the password
  // without one of the two steps above.
  if (!app.pwChange) return Unexpected(MsgError("Please Enter Correct Username and Password First"));
  if (r.New != r.Confirm) return Unexpected(MsgError("Please Enter Same Password"));
  // The digest is made before the settings are touched, so a failure here keeps the old password
  // and the right to try again.
  auto digest = store::digestPassword(r.New);
  if (!digest) return Unexpected(digest.error());
  app.d->Settings.Password = *digest;
  // The right is good for one change. It is used up before the save, so after a failed save the
  // user must earn it again.
  app.pwChange = false;
  if (auto s = save(app); !s) return Unexpected(s.error());
  return ToJson(MessageView{"Password Has Been Successfuly Updated"});
}

}  // namespace

// session tests app.d for itself and currencies does not use it, so these two are served without
// data. Handlers such as home, login and logout dereference app.d unchecked and rely on
// Need::kData.
std::vector<Route> SessionRoutes() {
  return {
      Get("/api/session", session),
      Get("/api/home", home, Need::kData),
      Get("/api/currencies", currencies),
      Post("/api/currency", currency, Need::kData),
      Post("/api/folder", setFolder, Need::kData),
      Post("/api/open-folder", openFolder, Need::kData),
      Post("/api/home/go", homeGo, Need::kData),
      Post("/api/home/db-lock", dbLock, Need::kData),
      Post("/api/logout", logout, Need::kData),
      Post("/api/login", login, Need::kData),
      Post("/api/login/change", loginChange, Need::kData),
      Post("/api/login/forgot", loginForgot, Need::kData),
      Post("/api/login/password", loginPassword, Need::kData),
  };
}

}  // namespace zarn::server
