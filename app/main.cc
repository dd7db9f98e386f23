// The desktop program's entry: command line, data path, log, single instance,
// the server, and then the window, or in serve mode serving until the program
// is asked to stop.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/window.h"
#include "base/embedded.h"
#include "base/log.h"
#include "base/path.h"
#include "platform/platform.h"
#include "server/app.h"

namespace zarn::embedded {
FileTree UI();
}

namespace {

using namespace zarn;

[[noreturn]] void fatal(const std::string& text) {
  Log("fatal: " + text);
  platform::ShowError("ZARN could not start:\n\n" + text);
  std::exit(1);
}

std::string absolute(const std::string& path) {
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(FsPath(path), ec);
  return ec ? path : Utf8(abs.lexically_normal());
}

int run(const std::vector<std::string>& args) {
  startup::FlagResult fr = startup::ParseFlags(args);
  if (fr.status == startup::FlagResult::kHelp) {
    std::cerr << startup::Usage();
    return 0;
  }
  if (fr.status == startup::FlagResult::kError) {
    std::cerr << fr.error << "\n" << startup::Usage();
    return 2;
  }
  const startup::Flags& flags = fr.flags;

  auto program = platform::ProgramPath();
  if (!program) fatal(program.error().Text);

  std::string dataPath = flags.data;
  if (dataPath.empty()) {
    auto def = startup::defaultDataPath(*program);
    if (!def) fatal(def.error().Text);
    dataPath = *def;
  }
  dataPath = absolute(dataPath);
  std::string dataDir = Utf8(FsPath(dataPath).parent_path());
  Status made = platform::CreateFolders(dataDir, platform::Access::kPrivate);
  SetupLog(dataDir);
  if (!made) Log("start: " + made.error().Text);
  startup::keepDataPrivate(dataPath);

  if (flags.serve.empty() && !startup::singleInstance(dataPath)) return 0;

  server::Options opts = startup::serverOptions(dataPath);
  opts.ui = embedded::UI();
  opts.adminFile = Utf8(FsPath(*program).parent_path() / "ZARN Admin.json");
  auto app = server::NewWith(opts);
  if (!app && opts.DataPath != dataPath && opts.folders) {
    Log("ZARN FOLDER: " + app.error().Text);
    opts.note = "ZARN could not open the data of its ZARN FOLDER:\n" + app.error().Text +
                "\n\nZARN works with the data of " + opts.folders->Device +
                " for now and uses the folder again at its next start.";
    opts.DataPath = dataPath;
    opts.fixedFolders = false;
    app = server::NewWith(opts);
  }
  if (!app) fatal(app.error().Text);
  server::App& a = **app;
  if (flags.autologin) server::AutoLogin(a);

  // Serve mode prints the address with the token for a developer's browser;
  // the window gets an address with a one-time start code instead, so that
  // the token never stands on a command line that others can read.
  auto address = server::Start(a, flags.serve);
  if (!address) fatal(address.error().Text);
  if (!flags.serve.empty()) {
    std::cout << *address << std::endl;
    a.OnQuit = [] { platform::Interrupt(); };
    platform::WaitForInterrupt();
  } else {
    window::runWindow(a);
  }
  server::Shutdown(a);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  zarn::platform::SetDpiAware();
  std::vector<std::string> args(argv + 1, argv + argc);
  return run(args);
}
