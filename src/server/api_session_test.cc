/*
 * Drives the server's routes from a program without data through the starter data or an import,
 * login, password changes, Home and logout. Each test starts the server itself, sends JSON to a
 * route and compares the answer, often word for word, so a changed message breaks a test. The
 * tests also read and set app_ directly, to see state that the answers do not show or to reach a
 * state without its route. Order matters: a server must be started, then data must exist, then the
 * login must succeed before Home answers with data.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include "base/crypto.h"
#include "base/path.h"
#include "server/test_server.h"

namespace zarn::server {
namespace {

using nlohmann::json;

// The starter data's first login.
constexpr const char* kUser = "admin";
// Must match the password in the starter data. The login helper, the database lock and the search
// of the saved file all rest on it.
constexpr const char* kPassword = "zarn2020";

class SessionTest : public ServerTest {
 protected:
  // The body defaults to an empty object, so a route that takes no fields still receives valid
  // JSON.
  json call(const std::string& path, const json& body = json::object()) {
    return post(path, body.dump()).json();
  }
  json read(const std::string& path) { return get(path).json(); }
  // Returns nothing because ASSERT_ macros can only stand in a void function. A failure here
  // leaves this helper, not the test that called it.
  void startWithStarter() {
    start();
    ASSERT_EQ(call("/api/starter")["ok"], true);
  }
  void login() { ASSERT_EQ(call("/api/login", {{"user", kUser}, {"password", kPassword}})["ok"], true); }
};

TEST_F(SessionTest, SessionBeforeAndAfterTheStarterData) {
  start();
  // Set straight on the program, so that the two reads below can show that the first one also
  // clears it.
  app_->note = "a note from the start";
  json s = read("/api/session");
  EXPECT_EQ(s["ok"], true);
  EXPECT_EQ(s["data"]["hasData"], false);
  EXPECT_EQ(s["data"]["name"], "ZARN USER");
  EXPECT_EQ(s["data"]["starter"], true);
  EXPECT_EQ(s["data"]["loggedIn"], false);
  EXPECT_EQ(s["data"]["note"], "a note from the start");
  EXPECT_EQ(read("/api/session")["data"]["note"], "") << "the note is answered once";
  // Missing data is reported ahead of the missing login. The same request further down, with data
  // but no login, gets the other message.
  EXPECT_EQ(read("/api/home")["message"], "Please import the data of your ZARN file first.");

  ASSERT_EQ(call("/api/starter")["ok"], true);
  s = read("/api/session")["data"];
  EXPECT_EQ(s["hasData"], true);
  EXPECT_EQ(s["starter"], false);
  EXPECT_EQ(s["name"], "RAVI FEED MILLS (PVT) LTD");
  EXPECT_EQ(read("/api/home")["message"], "Please Login First");
  // The first password reached the disk only as its digest.
  std::ifstream in(dataPath());
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(file.find(kPassword), std::string::npos);
  // The digest's prefix shows that a password was saved at all; without this the search above
  // would also pass on a file that lacks one.
  EXPECT_NE(file.find("pbkdf2-sha256$"), std::string::npos);
}

TEST_F(SessionTest, TheStarterLoginIsShownOnlyWhileItIsUnchanged) {
  start();
  // The program carries starter data at this point, but the example login waits until that data is
  // in use.
  EXPECT_FALSE(read("/api/session")["data"].contains("example")) << "no data yet";
  ASSERT_EQ(call("/api/starter")["ok"], true);
  const json example = {{"user", kUser}, {"password", kPassword}};
  EXPECT_EQ(read("/api/session")["data"]["example"], example);
  login();
  EXPECT_FALSE(read("/api/session")["data"].contains("example")) << "logged in";
  // The flag is cleared directly because the logout route also ends the program.
  app_->loggedIn = false;
  EXPECT_EQ(read("/api/session")["data"]["example"], example) << "logged out again";

  // A change takes two calls: the first proves the present login, the second sets the new
  // password. Both work while logged out.
  ASSERT_EQ(call("/api/login/change", {{"user", kUser}, {"password", kPassword}})["ok"], true);
  ASSERT_EQ(call("/api/login/password", {{"new", "mill-2024"}, {"confirm", "mill-2024"}})["ok"], true);
  json s = read("/api/session");
  EXPECT_FALSE(s["data"].contains("example")) << "the password was changed";
  // The whole answer is searched, not just the example, so a password under some other key would
  // be found too.
  EXPECT_EQ(s.dump().find(kPassword), std::string::npos);
  EXPECT_EQ(s.dump().find("mill-2024"), std::string::npos);

  // Set back to the starter password, the example is true again.
  ASSERT_EQ(call("/api/login/change", {{"user", kUser}, {"password", "mill-2024"}})["ok"], true);
  ASSERT_EQ(call("/api/login/password", {{"new", kPassword}, {"confirm", kPassword}})["ok"], true);
  // The example depends on what the password is now, not on whether it was ever changed.
  EXPECT_EQ(read("/api/session")["data"]["example"], example);
  // Another user name with the starter password is not the starter login.
  app_->d->Settings.LoginUser = "miller";
  EXPECT_FALSE(read("/api/session")["data"].contains("example")) << "the user name was changed";
}

TEST_F(SessionTest, LoginRefusalsAndChecks) {
  startWithStarter();
  // Each case compares the whole answer, so an extra field fails as well. With "check" a wrong
  // password is no refusal: the answer is ok and carries correct as false.
  struct Case {
    const char* name;
    json body;
    json want;
  } cases[] = {
      {"wrong password", {{"user", kUser}, {"password", "nope"}},
       {{"ok", false}, {"message", "Please Enter Correct Information"}}},
      {"user in other case", {{"user", "ADMIN"}, {"password", kPassword}},
       {{"ok", false}, {"message", "Please Enter Correct Information"}}},
      {"check, wrong", {{"user", kUser}, {"password", "x"}, {"check", true}}, {{"ok", true}, {"data", {{"correct", false}}}}},
      {"check, right", {{"user", kUser}, {"password", kPassword}, {"check", true}},
       {{"ok", true}, {"data", {{"correct", true}}}}},
  };
  for (const auto& c : cases) EXPECT_EQ(call("/api/login", c.body), c.want) << c.name;
  // The last case was a check with the right password, so this also proves that a successful check
  // does not log in.
  EXPECT_FALSE(app_->loggedIn) << "checks change nothing";
  login();
  EXPECT_TRUE(app_->loggedIn);
  json home = read("/api/home")["data"];
  EXPECT_EQ(home["plant"], "Lahore Mill");
  EXPECT_EQ(home["priceList"], "Nov 2020 Market");
  EXPECT_EQ(home["currency"], json::parse(R"({"code":"PKR","name":"Pakistani Rupee","symbol":"Rs"})"));
  EXPECT_EQ(home["feedStore"], (dir_ / "FEED STORE").string());
  EXPECT_EQ(home["shortcut"], true);
  EXPECT_TRUE(home["notes"].is_array());
}

TEST_F(SessionTest, ChangingThePassword) {
  startWithStarter();
  // The two entries match, yet they are refused because no login was confirmed first.
  EXPECT_EQ(call("/api/login/password", {{"new", "a"}, {"confirm", "a"}})["message"],
            "Please Enter Correct Username and Password First");
  EXPECT_EQ(call("/api/login/change", {{"user", kUser}, {"password", "wrong"}})["message"],
            "Please Enter Correct Username and Password First");
  ASSERT_EQ(call("/api/login/change", {{"user", kUser}, {"password", kPassword}})["ok"], true);
  // The two entries are compared as typed: "0042" and "042" differ here, although a login ignores
  // leading zeros. The refusal keeps the change in progress, so the next call succeeds without
  // confirming the login again.
  EXPECT_EQ(call("/api/login/password", {{"new", "0042"}, {"confirm", "042"}})["message"], "Please Enter Same Password");
  EXPECT_EQ(call("/api/login/password", {{"new", "0042"}, {"confirm", "0042"}})["data"]["message"],
            "Password Has Been Successfuly Updated");
  EXPECT_EQ(call("/api/login", {{"user", kUser}, {"password", kPassword}})["ok"], false);
  EXPECT_EQ(call("/api/login", {{"user", kUser}, {"password", "42"}})["ok"], true) << "leading zeros do not count";
  // An empty new password is allowed, and then an empty one logs in.
  ASSERT_EQ(call("/api/login/change", {{"user", kUser}, {"password", "42"}})["ok"], true);
  ASSERT_EQ(call("/api/login/password", {{"new", ""}, {"confirm", ""}})["ok"], true);
  EXPECT_EQ(call("/api/login", {{"user", kUser}, {"password", ""}})["ok"], true);
  // Cancel clears a change in progress.
  ASSERT_EQ(call("/api/login/change", {{"user", kUser}, {"password", ""}})["ok"], true);
  // Cancel needs neither "new" nor "confirm", and its answer carries null as data.
  EXPECT_EQ(call("/api/login/password", {{"cancel", true}})["data"], nullptr);
  EXPECT_FALSE(app_->pwChange);
}

TEST_F(SessionTest, ForgottenPasswordNeedsTheAdministratorSettings) {
  startWithStarter();
  app_->adminFile = (dir_ / "ZARN Admin.json").string();
  // The path is set but the file is not there yet. The answer is the same as for a wrong secret,
  // so it does not tell the two apart.
  EXPECT_EQ(call("/api/login/forgot", {{"admin", "anything"}})["message"], "Please Enter Correct Information");
  const std::string salt = "0123456789abcdef0123456789abcdef";
  // The 600000 rounds and the key length of 32 bytes must equal what the route uses, or the right
  // secret below would be refused. The 32 hex digits of salt are 16 bytes once decoded.
  auto key = Pbkdf2Sha256("the admin secret", *Unhex(salt), 600000, 32);
  ASSERT_TRUE(key.has_value());
  // The unnamed stream is closed at the end of this statement, so the file is complete before the
  // next request reads it.
  std::ofstream(dir_ / "ZARN Admin.json") << json{{"salt", salt}, {"key", Hex(*key)}}.dump();
  EXPECT_EQ(call("/api/login/forgot", {{"admin", "wrong"}})["message"], "Please Enter Correct Information");
  EXPECT_EQ(call("/api/login/forgot", {{"admin", ""}})["message"], "Please Enter Correct Information");
  EXPECT_EQ(call("/api/login/forgot", {{"admin", "the admin secret"}})["ok"], true);
  // The administrator's secret takes the place of the old password: it opens the same change that
  // /api/login/change does.
  EXPECT_TRUE(app_->pwChange);
}

TEST_F(SessionTest, CurrencyAndFolders) {
  startWithStarter();
  login();
  json all = read("/api/currencies")["data"];
  // The list is fixed, so adding or removing a currency means changing this count.
  ASSERT_EQ(all.size(), 153u);
  EXPECT_EQ(all[0]["code"], "AFN");
  // Codes are matched by case: "eur" is not found while "EUR" is.
  EXPECT_EQ(call("/api/currency", {{"code", "eur"}})["message"], "Please select a currency in the list first.");
  EXPECT_EQ(call("/api/currency", {{"code", "EUR"}})["data"],
            json::parse(R"({"code":"EUR","name":"Euro","symbol":"\u20ac"})"));
  EXPECT_EQ(read("/api/home")["data"]["currency"]["code"], "EUR");
  // An unknown folder name comes back under "error", unlike the refusals meant for the user, which
  // use "message".
  EXPECT_EQ(call("/api/folder", {{"which", "other"}, {"path", "/x"}})["error"], "unknown folder \"other\"");
  // A full path is accepted even when no such folder exists; its absence is reported on opening
  // it.
  EXPECT_EQ(call("/api/folder", {{"which", "backup"}, {"path", "/nowhere"}})["ok"], true);
  EXPECT_EQ(call("/api/open-folder", {{"which", "backup"}})["message"], "This folder does not exist:\n/nowhere");
  // A relative folder would follow the working folder: refused, the setting kept.
  app_->d->Settings.FeedStore = "/feed store";
  for (const char* path : {".", "rations", "../rations", "./"}) {
    json r = call("/api/folder", {{"which", "feedStore"}, {"path", path}});
    EXPECT_EQ(r["message"], "Please choose the folder by its full path, from its drive or the top folder:\n" +
                                std::string(path))
        << path;
  }
  EXPECT_EQ(app_->d->Settings.FeedStore, "/feed store");
}

TEST_F(SessionTest, ImportOfThePreviousEditionsWorkbook) {
  // Built from the source folder, so the test does not depend on the folder it is run from.
  const std::filesystem::path books = std::filesystem::path(ZARN_SOURCE_DIR) / "src/store/testdata/previous";
  start();
  // A path of spaces counts as no choice.
  EXPECT_EQ(call("/api/import", {{"path", "  "}})["message"], "Please Select ZARN File First");
  EXPECT_EQ(call("/api/import", {{"path", (books / "not_zarn.xlsx").string()}})["message"],
            "this file is not a ZARN file");
  EXPECT_EQ(app_->d, nullptr);

  json first = call("/api/import", {{"path", (books / "full.xlsm").string()}});
  ASSERT_EQ(first["ok"], true) << first;
  EXPECT_EQ(first["data"]["backup"], "") << "there was no data to keep";
  EXPECT_EQ(first["data"]["notes"].size(), 1u);
  ASSERT_NE(app_->d, nullptr);
  EXPECT_FALSE(app_->loggedIn);
  EXPECT_NE(app_->d->Plants[0].ID, "plant1");
  // The workbook's plain password is a digest in memory and on disk.
  EXPECT_NE(app_->d->Settings.Password, "mill pass");
  std::ifstream in(app_->DataPath, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(bytes.find("Quote A"), std::string::npos);
  EXPECT_EQ(bytes.find("mill pass"), std::string::npos);
  EXPECT_EQ(read("/api/home")["message"], "Please Login First");
  // The first import needed no login because there was no data. Now that there is, replacing it
  // does.
  EXPECT_EQ(call("/api/import", {{"path", (books / "minimal.xlsm").string()}})["message"], "Please Login First");
  ASSERT_EQ(call("/api/login", {{"user", "anyone"}, {"password", "mill pass"}})["ok"], true);

  // A save that fails after the copy leaves the data as it was: a folder
  // takes the name of the next save's temporary file.
  const std::filesystem::path blocker = app_->DataPath + "." + app_->saveTag + ".tmp";
  // The folder is given a child because an empty folder could be removed or replaced more easily,
  // and the save might then succeed.
  std::filesystem::create_directories(blocker / "blocker");
  EXPECT_NE(call("/api/import", {{"path", (books / "minimal.xlsm").string()}})["ok"], true);
  // Still the first workbook: the failed save must not leave the new data in memory while the disk
  // holds the old.
  EXPECT_EQ(app_->d->Import->File, "full.xlsm");
  EXPECT_TRUE(app_->loggedIn);
  // Without this the next import would fail in the same way.
  std::filesystem::remove_all(blocker);

  // Over data: a copy of it first, whose path the answer gives.
  json second = call("/api/import", {{"path", (books / "minimal.xlsm").string()}});
  ASSERT_EQ(second["ok"], true) << second;
  const std::string backup = second["data"]["backup"];
  EXPECT_NE(backup.find("ZARN Data before import"), std::string::npos) << backup;
  std::ifstream kept(backup, std::ios::binary);
  const std::string keptBytes((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  // "Quote A" was found in the data file after the first import, so the copy holds the data from
  // before the second one.
  EXPECT_NE(keptBytes.find("Quote A"), std::string::npos);
  EXPECT_EQ(second["data"]["notes"].size(), 2u);
  EXPECT_EQ(app_->d->Import->File, "minimal.xlsm");
}

TEST_F(SessionTest, HomeButtonsAndTheDatabaseLock) {
  startWithStarter();
  login();
  EXPECT_EQ(call("/api/home/go", {{"button", "formulation"}})["ok"], true);
  EXPECT_EQ(app_->d->Settings.LastHome, "formulation");
  // Being logged in is not enough for this button: the database has a lock of its own, opened by
  // db-lock below.
  EXPECT_EQ(call("/api/home/go", {{"button", "database"}})["message"], "Please Enter Correct Password");
  EXPECT_EQ(call("/api/home/db-lock", {{"password", "x"}, {"check", true}})["data"], json::parse(R"({"correct":false})"));
  EXPECT_EQ(call("/api/home/db-lock", {{"password", "x"}})["message"], "Please Enter Correct Password");
  EXPECT_EQ(call("/api/home/db-lock", {{"password", kPassword}})["data"], json::parse(R"({"correct":true})"));
  EXPECT_TRUE(app_->dbOpen);
  EXPECT_EQ(call("/api/home/go", {{"button", "database"}})["ok"], true);
  // Spaces count as no folder.
  app_->d->Settings.FeedStore = "  ";
  EXPECT_EQ(call("/api/home/go", {{"button", "analysis"}})["message"], "Please Set a Feed Store Folder First");
}

TEST_F(SessionTest, LogoutWritesABackupAndEndsTheProgram) {
  startWithStarter();
  login();
  std::promise<void> quit;
  app_->OnQuit = [&quit] { quit.set_value(); };
  // The check must not end the program: a second set_value on the same promise would throw.
  EXPECT_EQ(call("/api/logout", {{"step", "check"}})["data"], json::parse(R"({"state":"ok"})"));
  json out = call("/api/logout", json::object())["data"];
  ASSERT_TRUE(out["backup"].is_string());
  std::string backup = out["backup"];
  // Just the folder is compared, since the test does not fix the file's name.
  EXPECT_EQ(fs::path(backup).parent_path(), dir_ / "BACKUP");
  EXPECT_TRUE(fs::exists(backup));
  // The answer may arrive before the program ends, so the test waits for up to ten seconds instead
  // of expecting the quit at once.
  EXPECT_EQ(quit.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST_F(SessionTest, LogoutWithoutBackupOrWithAMissingFolder) {
  startWithStarter();
  login();
  fs::remove_all(dir_ / "BACKUP");
  // A folder that is set but gone is a different state from no folder set, which the last check
  // reaches by emptying the setting.
  EXPECT_EQ(call("/api/logout", {{"step", "check"}})["data"], json::parse(R"({"state":"missingBackup"})"));
  EXPECT_EQ(call("/api/logout", json::object())["message"],
            "Backup Folder is Moved or Deleted, Please Select Another Folder");
  // Skipping the backup gets past the missing folder, and the empty path says that no copy was
  // written.
  EXPECT_EQ(call("/api/logout", {{"skipBackup", true}})["data"], json::parse(R"({"backup":""})"));
  app_->d->Settings.Backup = "";
  EXPECT_EQ(call("/api/logout", {{"step", "check"}})["data"], json::parse(R"({"state":"noBackup"})"));
}

}  // namespace
}  // namespace zarn::server
