// The desktop shortcut on a freedesktop system: the launcher written on a
// Desktop inside a temporary home folder, and read back.
#include "platform/shortcut.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zarn::platform {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable (or unsets it for nullopt) and puts it back
// at the end.
struct EnvVar {
  std::string name;
  std::optional<std::string> before;
  // Copies the old value before `set` overwrites it, since the pointer from `getenv` may not
  // outlive a `setenv`. A variable that was not set leaves `before` empty, so the destructor
  // unsets it again instead of setting it to an empty string.
  EnvVar(std::string n, const std::optional<std::string>& value) : name(std::move(n)) {
    if (const char* v = std::getenv(name.c_str())) before = v;
    set(value);
  }
  ~EnvVar() { set(before); }
  void set(const std::optional<std::string>& value) const {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
};

// A file that cannot be opened reads as an empty string, without an error. The `gio` test relies
// on this while it waits for a file that does not exist yet.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is a temporary, closed at the end of the statement, so the text can be read back as
// soon as this returns. A failed open goes unreported.
void spill(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// A home folder of its own with a Desktop, for one test: $HOME points at it
// and $XDG_CONFIG_HOME is unset while the test runs.
class ShortcutTest : public ::testing::Test {
 protected:
  // The test's name and the process id keep tests that run at the same time out of each other's
  // folders. The environment is changed last, once `home_` has its value.
  ShortcutTest()
      : root_(fs::temp_directory_path() /
              ("zarn-shortcut-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(getpid()))),
        home_(root_ / "home"),
        desktop_(home_ / "Desktop"),
        homeVar_("HOME", home_.string()),
        configVar_("XDG_CONFIG_HOME", std::nullopt) {
    // Clears what an earlier run with the same process id may have left, so that the Desktop
    // starts empty; tests that count its entries need that.
    fs::remove_all(root_);
    fs::create_directories(desktop_);
  }
  ~ShortcutTest() override {
    // Taking an `error_code` keeps a failed removal from throwing out of a destructor. The
    // environment is put back after this body, when the `EnvVar` members are destroyed.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Spells the ending out instead of using `kLinkExtension`, so comparing it with the path from
  // `Make` also checks the extension.
  fs::path launcher(const std::string& name) const { return desktop_ / (name + ".desktop"); }

  // A launcher of another program under the name.
  void other(const std::string& name, const std::string& program = "/usr/bin/other") const {
    // Calls `writeLink` directly, past the name checks in `Make`. A failed assertion here leaves
    // this helper but not the test that called it.
    ASSERT_TRUE(writeLink(launcher(name).string(), program, name));
  }

  // No program has to exist at this path. The exact text expected in `MadeOnTheDesktop` has no
  // Icon line, so it holds as long as no `zarn.png` or `zarn.svg` lies in `/opt/mill`.
  const std::string program_ = "/opt/mill/zarn";
  // Members are initialised in the order declared: each path is built from the one before it, and
  // `homeVar_` needs `home_`, so these must stay ahead of the `EnvVar` members.
  fs::path root_, home_, desktop_;
  EnvVar homeVar_, configVar_;
};

TEST_F(ShortcutTest, MadeOnTheDesktop) {
  auto r = Make(program_, "zarn", ShortcutMode::kFirst);
  ASSERT_TRUE(r) << r.error().Text;
  EXPECT_TRUE(r->Done);
  EXPECT_EQ(r->Name, "zarn");
  EXPECT_EQ(r->Path, launcher("zarn").string());
  EXPECT_FALSE(r->Updated);
  EXPECT_FALSE(r->Exists);
  EXPECT_EQ(r->Target, "");

  struct stat st {};
  // `lstat` looks at the name itself, so a symbolic link there would fail the regular-file check
  // instead of being followed.
  ASSERT_EQ(lstat(r->Path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // The exact mode can be expected whatever the umask, because `setMode` uses `fchmod`, which the
  // umask does not affect.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  EXPECT_EQ(slurp(r->Path),
            "[Desktop Entry]\nType=Application\nVersion=1.0\nName=zarn\n"
            "Comment=ZARN - least-cost feed formulation and analysis\nExec=\"/opt/mill/zarn\"\nPath=/opt/mill\n"
            "Terminal=false\n");
  // With `value_or("?")` a failed read shows up as a mismatch, and no value is taken from an error
  // result.
  EXPECT_EQ(readLink(r->Path).value_or("?"), program_);
  // Nothing else is left on the Desktop.
  EXPECT_EQ(std::distance(fs::directory_iterator(desktop_), fs::directory_iterator()), 1);
}

TEST_F(ShortcutTest, MadeAgainIsUpdated) {
  ASSERT_TRUE(Make(program_, "zarn", ShortcutMode::kFirst));
  // Both modes give Updated because `Make` compares the targets before it looks at the mode.
  for (ShortcutMode mode : {ShortcutMode::kFirst, ShortcutMode::kReplace}) {
    auto r = Make(program_, "zarn", mode);
    ASSERT_TRUE(r) << r.error().Text;
    EXPECT_TRUE(r->Done);
    EXPECT_TRUE(r->Updated);
    EXPECT_FALSE(r->Exists);
    EXPECT_EQ(r->Name, "zarn");
  }
  // The same program spelt in other letter case and with a doubled separator.
  auto r = Make("/OPT//mill/ZARN", "zarn", ShortcutMode::kFirst);
  // `samePath` reduces "/OPT//mill/ZARN" to "/OPT/mill/ZARN" and then ignores the case of A to Z,
  // so it matches "/opt/mill/zarn".
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->Updated);
}

TEST_F(ShortcutTest, AnotherProgramsShortcutIsNotTouched) {
  other("zarn");
  const std::string before = slurp(launcher("zarn"));
  auto r = Make(program_, "zarn", ShortcutMode::kFirst);
  ASSERT_TRUE(r) << r.error().Text;
  EXPECT_FALSE(r->Done);
  EXPECT_TRUE(r->Exists);
  EXPECT_FALSE(r->Updated);
  EXPECT_EQ(r->Name, "zarn");
  EXPECT_EQ(r->Path, launcher("zarn").string());
  EXPECT_EQ(r->Target, "/usr/bin/other");
  EXPECT_EQ(slurp(launcher("zarn")), before);
  EXPECT_FALSE(fs::exists(launcher("zarn (2)")));
}

TEST_F(ShortcutTest, BothKeepsTheOtherAndTakesTheNextNumber) {
  other("zarn");
  // kBoth starts its search at 2 and does not look at the plain name, so the first result is "zarn
  // (2)".
  auto r = Make(program_, "zarn", ShortcutMode::kBoth);
  ASSERT_TRUE(r) << r.error().Text;
  EXPECT_TRUE(r->Done);
  EXPECT_FALSE(r->Updated);
  EXPECT_EQ(r->Name, "zarn (2)");
  EXPECT_EQ(r->Path, launcher("zarn (2)").string());
  EXPECT_EQ(readLink(launcher("zarn").string()).value_or("?"), "/usr/bin/other");
  EXPECT_EQ(readLink(r->Path).value_or("?"), program_);

  // Again: "zarn (2)" opens this program already, so it is written again.
  r = Make(program_, "zarn", ShortcutMode::kBoth);
  ASSERT_TRUE(r);
  // The search stops at a name that is free or already opens this program. Without the second
  // condition each repeat would add another launcher, here "zarn (3)".
  EXPECT_EQ(r->Name, "zarn (2)");
  EXPECT_TRUE(r->Updated);

  // Taken numbers are passed over.
  fs::remove(launcher("zarn (2)"));
  other("zarn (2)");
  other("zarn (3)", "/usr/bin/third");
  r = Make(program_, "zarn", ShortcutMode::kBoth);
  ASSERT_TRUE(r);
  // Numbers 2 and 3 now open other programs, so the search ends at 4, the first free name, and
  // nothing is updated.
  EXPECT_EQ(r->Name, "zarn (4)");
  EXPECT_FALSE(r->Updated);
}

TEST_F(ShortcutTest, ReplaceOverwritesTheOther) {
  other("zarn");
  auto r = Make(program_, "zarn", ShortcutMode::kReplace);
  ASSERT_TRUE(r) << r.error().Text;
  EXPECT_TRUE(r->Done);
  // Updated stays false because the launcher replaced here opened a different program.
  EXPECT_FALSE(r->Updated);
  EXPECT_FALSE(r->Exists);
  EXPECT_EQ(r->Name, "zarn");
  EXPECT_EQ(readLink(launcher("zarn").string()).value_or("?"), program_);
}

TEST_F(ShortcutTest, TooManyNumberedNames) {
  other("zarn");
  // Fills the 98 names from 2 to 99, the whole range that `Make` tries.
  for (int n = 2; n <= 99; ++n) other("zarn (" + std::to_string(n) + ")");
  auto r = Make(program_, "zarn", ShortcutMode::kBoth);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Text, "there are too many shortcuts of this name on the Desktop");
  EXPECT_FALSE(fs::exists(launcher("zarn (100)")));
  // One of them freed, it is taken.
  fs::remove(launcher("zarn (57)"));
  r = Make(program_, "zarn", ShortcutMode::kBoth);
  ASSERT_TRUE(r);
  // The search passes 2 to 56, which open another program, and stops at the gap, although 58 to 99
  // are still taken.
  EXPECT_EQ(r->Name, "zarn (57)");
}

TEST_F(ShortcutTest, TheDesktopMustBeAFolder) {
  // Taken from the folder's path, because `desktopDir` succeeds without checking that the folder
  // exists; the `is_directory` test in `Make` then gives this same text for a missing folder and
  // for a plain file.
  const std::string want = "the Desktop folder was not found (" + desktop_.string() + ")";
  fs::remove(desktop_);
  auto r = Make(program_, "zarn", ShortcutMode::kFirst);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Text, want);
  EXPECT_FALSE(fs::exists(desktop_)) << "the Desktop is not made";

  spill(desktop_, "a file");
  r = Make(program_, "zarn", ShortcutMode::kFirst);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Text, want);
  EXPECT_EQ(slurp(desktop_), "a file");
}

// A folder nobody may write in: read-only for a user, immutable for root
// (who writes in read-only folders); unset again at the end.
struct Unwritable {
  fs::path path;
  bool immutable = false, ok = false;
  explicit Unwritable(fs::path p) : path(std::move(p)) {
    if (geteuid() != 0) {
      ok = chmod(path.c_str(), 0555) == 0;
      return;
    }
    // `immutable` tells the destructor which change to undo, while `ok` tells the test whether the
    // folder is locked at all.
    immutable = ok = flags(true);
  }
  // Runs when the test body ends, before the fixture's destructor, which could not delete a folder
  // that is still locked.
  ~Unwritable() {
    if (immutable)
      flags(false);
    else
      chmod(path.c_str(), 0755);
  }
  bool flags(bool on) const {
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int f = 0;
    // Reads the present flags first so that the folder's other flags are kept. If the file system
    // does not support this call, `done` is false, nothing is set and the test is skipped.
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &f) == 0;
    f = on ? (f | FS_IMMUTABLE_FL) : (f & ~FS_IMMUTABLE_FL);
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &f) == 0;
    close(fd);
    return done;
  }
};

TEST_F(ShortcutTest, AReadOnlyDesktopIsRefused) {
  Unwritable locked(desktop_);
  if (!locked.ok) GTEST_SKIP() << "the Desktop cannot be made read-only here";
  auto r = Make(program_, "zarn", ShortcutMode::kFirst);
  ASSERT_FALSE(r);
  // `writeLink` gives this text after a failed write when `FolderWritable` says no; other failures
  // carry the system's own error.
  EXPECT_EQ(r.error().Text, "the system did not allow writing on the Desktop (access denied)");
  EXPECT_TRUE(fs::is_empty(desktop_));
}

TEST_F(ShortcutTest, ADamagedShortcutOpensNothingKnown) {
  // The group header does not begin its line here, so `readLink` finds no group and ignores the
  // Exec line below it.
  static constexpr char kBytes[] = "\x00\x9f garbage \xff[Desktop Entry]\nExec=/usr/bin/x\n";
  // The length is passed explicitly because the bytes begin with a NUL, at which a plain C string
  // would end; the 1 taken off is the literal's own terminator.
  const std::string bytes(kBytes, sizeof kBytes - 1);
  spill(launcher("zarn"), bytes);
  auto r = Make(program_, "zarn", ShortcutMode::kFirst);
  ASSERT_TRUE(r) << r.error().Text;
  EXPECT_TRUE(r->Exists);
  EXPECT_FALSE(r->Done);
  // An unreadable launcher counts as an empty target, which `samePath` matches with nothing, so
  // kFirst leaves the file alone and reports Exists.
  EXPECT_EQ(r->Target, "");
  EXPECT_EQ(slurp(launcher("zarn")), bytes);

  r = Make(program_, "zarn", ShortcutMode::kReplace);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->Done);
  EXPECT_EQ(readLink(launcher("zarn").string()).value_or("?"), program_);
}

TEST_F(ShortcutTest, ALinkInThePlaceOfTheShortcutIsReplacedNotFollowed) {
  const fs::path elsewhere = root_ / "elsewhere.desktop";
  spill(elsewhere, "[Desktop Entry]\nType=Application\nExec=/usr/bin/other\n");
  fs::create_symlink(elsewhere, launcher("zarn"));
  auto r = Make(program_, "zarn", ShortcutMode::kFirst);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->Exists);
  // Reading goes through the link, so the target reported is that of the file it points to.
  EXPECT_EQ(r->Target, "/usr/bin/other");

  r = Make(program_, "zarn", ShortcutMode::kReplace);
  ASSERT_TRUE(r) << r.error().Text;
  EXPECT_FALSE(fs::is_symlink(launcher("zarn")));
  EXPECT_EQ(readLink(launcher("zarn").string()).value_or("?"), program_);
  // The rename replaced the link's name on the Desktop, so the file it pointed to keeps its bytes.
  EXPECT_EQ(slurp(elsewhere), "[Desktop Entry]\nType=Application\nExec=/usr/bin/other\n");

  // A dangling link is a name taken all the same.
  fs::remove(launcher("zarn"));
  // `taken` uses `symlink_status`, which sees the link itself; a check that followed it would call
  // the name free.
  fs::create_symlink(root_ / "nowhere", launcher("zarn"));
  r = Make(program_, "zarn", ShortcutMode::kFirst);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->Exists);
  EXPECT_EQ(r->Target, "");
}

TEST_F(ShortcutTest, OddProgramPathsRoundTrip) {
  const std::vector<std::string> programs = {
      "/opt/Feed Mill/zarn",
      "/opt/a \"quoted\" name/zarn",
      "/opt/$HOME and `date`/zarn",
      "/opt/100% feed/%f %U %%/zarn",
      "/opt/back\\slash\\\\two/zarn",
      "/opt/tab\there/new\nline/zarn",
      " /leading space",
      "/opt/ünïcödé €/zarn",
      "/opt/'single' & <angle> | ; # * ? ( ) ~/zarn",
  };
  for (const std::string& p : programs) {
    const std::string path = launcher("odd").string();
    ASSERT_TRUE(writeLink(path, p, "odd " + p)) << p;
    EXPECT_EQ(readLink(path).value_or("?"), p) << slurp(path);
    // The Exec line is one line, whatever the path holds.
    const std::string text = slurp(path);
    // The eight lines are the group, Type, Version, Name, Comment, Exec, Path and Terminal. The
    // path with a newline in it would add more if `entryString` did not escape it in Name, Exec
    // and Path.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8) << text;
  }
}

// The Exec line as the Desktop Entry rules spell it: the argument quoted
// (" ` $ \ escaped by a backslash, % doubled), then the value's own escapes
// (every backslash doubled) on top.
TEST_F(ShortcutTest, TheExecLineFollowsTheQuotingRules) {
  const std::string path = launcher("zarn").string();
  ASSERT_TRUE(writeLink(path, "/opt/a \"b\" $c `d` \\e %f", "zarn"));
  // In the file a quote appears as `\\"`: `execArgument` makes it `\"`, then `entryString` doubles
  // the backslash. A backslash in the path becomes two and then four. The C++ literal doubles them
  // once more.
  EXPECT_NE(slurp(path).find("\nExec=\"/opt/a \\\\\"b\\\\\" \\\\$c \\\\`d\\\\` \\\\\\\\e %%f\"\n"), std::string::npos)
      << slurp(path);
  // Path is not a command line, so it gets the value escapes but no quotes. The last slash of the
  // target comes right after "/opt".
  EXPECT_NE(slurp(path).find("\nPath=/opt\n"), std::string::npos) << slurp(path);
}

// GLib reads the launcher as a desktop would: `gio launch` starts the program
// in its folder. (A "%" in the path is left out: GLib looks for the program
// before it reads "%%" as "%", and finds none.)
TEST_F(ShortcutTest, GLibStartsTheProgramOfTheLauncher) {
  if (std::system("command -v gio >/dev/null 2>&1") != 0) GTEST_SKIP() << "gio is not installed";
  const fs::path folder = root_ / "a \"mill\" $HOME `date` \\x's & (y)";
  fs::create_directories(folder);
  const fs::path program = folder / "zarn";
  const fs::path out = root_ / "started";
  // The script records the path it was started by and its working folder. The single quotes around
  // the output path work because that file lies outside the oddly named folder.
  spill(program, "#!/bin/sh\nprintf '%s|%s' \"$0\" \"$PWD\" > '" + out.string() + "'\n");
  fs::permissions(program, fs::perms::owner_all);
  const std::string link = launcher("zarn").string();
  ASSERT_TRUE(writeLink(link, program.string(), "zarn"));
  ASSERT_EQ(std::system(("gio launch '" + link + "' 2>&1").c_str()), 0) << slurp(link);
  // `gio launch` can return before the program has run, so this polls for up to 200 × 50 ms, or 10
  // seconds. It waits for content, as the shell creates the file empty before `printf` fills it.
  for (int i = 0; i < 200 && slurp(out).empty(); ++i) usleep(50'000);
  EXPECT_EQ(slurp(out), program.string() + "|" + folder.string());
}

TEST_F(ShortcutTest, AnIconBesideTheProgramIsNamed) {
  const fs::path folder = root_ / "app";
  fs::create_directories(folder);
  // The content does not matter: `iconOf` checks just that a regular file of that name exists,
  // trying `.png` before `.svg`.
  spill(folder / "zarn.png", "png");
  const std::string path = launcher("zarn").string();
  ASSERT_TRUE(writeLink(path, (folder / "zarn").string(), "zarn"));
  EXPECT_NE(slurp(path).find("\nIcon=" + (folder / "zarn.png").string() + "\n"), std::string::npos) << slurp(path);
}

// Launchers that other programs wrote, and damaged ones.
TEST(ShortcutRead, LaunchersOfOthers) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> program;  // nothing: an error
  };
  // Two layers of escapes are undone in turn. For "escaped backslash" the file holds four
  // backslashes, `readEntryString` leaves two and `execProgram` one. "another group first" fails
  // because reading stops at a first group that is not the Desktop Entry.
  const Case cases[] = {
      {"plain", "[Desktop Entry]\nExec=firefox %u\n", "firefox"},
      {"quoted with arguments", "[Desktop Entry]\nName=X\nExec=\"/opt/a b/c\" --new %F\n", "/opt/a b/c"},
      {"spaces around =", "[Desktop Entry]\nExec = /usr/bin/gimp\n", "/usr/bin/gimp"},
      {"comments and blank lines", "# made by hand\n\n[Desktop Entry]\n# c\nType=Application\nExec=/bin/x\n", "/bin/x"},
      {"CRLF", "[Desktop Entry]\r\nExec=/bin/x\r\n", "/bin/x"},
      {"localised key ignored", "[Desktop Entry]\nExec[de]=/bin/de\nExec=/bin/x\n", "/bin/x"},
      {"escaped backslash", "[Desktop Entry]\nExec=\"/a\\\\\\\\b\"\n", "/a\\b"},
      {"escaped dollar", "[Desktop Entry]\nExec=\"/a\\\\$b\"\n", "/a$b"},
      {"percent", "[Desktop Entry]\nExec=/a%%b\n", "/a%b"},
      {"Exec in another group", "[Desktop Entry]\nName=x\n[Desktop Action new]\nExec=/bin/x\n", std::nullopt},
      {"another group first", "[Other]\nExec=/bin/x\n[Desktop Entry]\nExec=/bin/y\n", std::nullopt},
      {"no group", "Exec=/bin/x\n", std::nullopt},
      {"no Exec (a link)", "[Desktop Entry]\nType=Link\nURL=https://example.com\n", std::nullopt},
      {"empty Exec", "[Desktop Entry]\nExec=\n", std::nullopt},
      {"open quote", "[Desktop Entry]\nExec=\"/bin/x\n", std::nullopt},
      {"empty file", "", std::nullopt},
      {"binary", std::string("\x4c\x00\x00\x00\x01\x14\x02\x00", 8), std::nullopt},
  };
  const fs::path file = fs::temp_directory_path() / ("zarn-read-" + std::to_string(getpid()) + ".desktop");
  for (const Case& c : cases) {
    spill(file, c.text);
    auto got = readLink(file.string());
    if (c.program) {
      // The fallback puts the error's text into the failure message. It is evaluated even on
      // success, hence the test of `got` before `error()` is called.
      EXPECT_EQ(got.value_or("error: " + (got ? "" : got.error().Text)), *c.program) << c.name;
    } else {
      EXPECT_FALSE(got) << c.name << ": " << got.value_or("");
    }
  }
  fs::remove(file);
  EXPECT_FALSE(readLink(file.string())) << "a missing file";
  // A folder can be opened but not read as a file, and must give an error as well.
  EXPECT_FALSE(readLink(fs::temp_directory_path().string())) << "a folder";
}

TEST(ShortcutPaths, SamePath) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // Paths are cleaned as text, without looking at the disk, so none of these needs to exist. Two
  // empty paths count as different, which keeps an unreadable shortcut from matching a program.
  const Case cases[] = {
      {"/opt/zarn", "/opt/zarn", true},
      {"/opt/zarn", "/OPT/Zarn", true},
      {"/opt//mill/./zarn", "/opt/mill/zarn", true},
      {"/opt/mill/../zarn", "/opt/zarn", true},
      {"/opt/zarn/", "/opt/zarn", true},
      {"/opt/zarn", "/opt/zarn2", false},
      {"/opt/zarn", "/opt/zar", false},
      {"", "", false},
      {"", "/opt/zarn", false},
      {"/opt/zarn", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(samePath(c.a, c.b), c.same) << c.a << " | " << c.b;
    // Swapped as well, since the result must not depend on the order of the arguments.
    EXPECT_EQ(samePath(c.b, c.a), c.same) << c.b << " | " << c.a;
  }
}

// Where the Desktop is: XDG_DESKTOP_DIR of user-dirs.dirs in the configuration
// folder, else the home folder's Desktop.
TEST(ShortcutPaths, DesktopFolder) {
  const fs::path root = fs::temp_directory_path() / ("zarn-desktop-" + std::to_string(getpid()));
  const std::string home = (root / "home").string();
  struct Case {
    const char* name;
    std::optional<std::string> config;  // $XDG_CONFIG_HOME, relative to root
    std::optional<std::string> dirs;    // user-dirs.dirs in the configuration folder
    std::string want;                   // relative to the home folder when it begins without "/"
  };
  // "last one counts" holds because `xdgDesktop` reads on after a match and overwrites it. A
  // relative path sets nothing, so the result falls back to the home folder's Desktop.
  const Case cases[] = {
      {"no file", std::nullopt, std::nullopt, "Desktop"},
      {"home relative", std::nullopt, "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", "Schreibtisch"},
      {"absolute", std::nullopt, "XDG_DESKTOP_DIR=\"/srv/desk\"\n", "/srv/desk"},
      {"among others, commented", std::nullopt,
       "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n#XDG_DESKTOP_DIR=\"$HOME/no\"\n"
       "  XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n",
       "Bureau"},
      {"escaped quote", std::nullopt, "XDG_DESKTOP_DIR=\"$HOME/my \\\"desk\\\"\"\n", "my \"desk\""},
      {"last one counts", std::nullopt, "XDG_DESKTOP_DIR=\"$HOME/a\"\nXDG_DESKTOP_DIR=\"$HOME/b\"\n", "b"},
      {"relative is not allowed", std::nullopt, "XDG_DESKTOP_DIR=\"desk\"\n", "Desktop"},
      {"no desktop line", std::nullopt, "XDG_MUSIC_DIR=\"$HOME/Music\"\n", "Desktop"},
      {"XDG_CONFIG_HOME", "cfg", "XDG_DESKTOP_DIR=\"$HOME/Elsewhere\"\n", "Elsewhere"},
  };
  for (const Case& c : cases) {
    // Starts each case from an empty tree, so that a `user-dirs.dirs` from the case before cannot
    // answer for this one.
    fs::remove_all(root);
    fs::create_directories(root / "home" / ".config");
    EnvVar homeVar("HOME", home);
    // Made absolute because `xdgDesktop` ignores a value that does not begin with "/" and uses
    // `.config` in the home folder instead.
    EnvVar configVar("XDG_CONFIG_HOME", c.config ? std::optional((root / *c.config).string()) : std::nullopt);
    const fs::path config = c.config ? root / *c.config : root / "home" / ".config";
    fs::create_directories(config);
    if (c.dirs) spill(config / "user-dirs.dirs", *c.dirs);
    auto d = desktopDir();
    ASSERT_TRUE(d) << c.name;
    // The Desktop folders named here are not created: `desktopDir` just names the folder, and
    // `Make` checks that it exists.
    EXPECT_EQ(*d, c.want.starts_with('/') ? c.want : home + "/" + c.want) << c.name;
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace zarn::platform
