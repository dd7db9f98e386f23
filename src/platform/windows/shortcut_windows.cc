// The desktop shortcut on Windows: a shell link (".lnk") on the known folder
// Desktop, made and read through the Shell Link object on a COM thread.
// <windows.h> comes first: the others build on it.
#include <windows.h>

#include <knownfolders.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "base/path.h"
#include "platform/shortcut.h"
#include "platform/windows/wide.h"

namespace zarn::platform {

const std::string_view kLinkExtension = ".lnk";

namespace {

// The read buffer of a link's path, in UTF-16 characters.
constexpr int kPathChars = 2048;

Error comError(HRESULT hr) {
  if (hr == E_ACCESSDENIED) return Fail("Windows did not allow writing on the Desktop (access denied)");
  char text[32];
  std::snprintf(text, sizeof text, "Windows error 0x%08X", static_cast<unsigned>(hr));
  return Fail(text);
}

// A failed COM call as an error; a non-negative result is success.
Status check(HRESULT hr) {
  if (FAILED(hr)) return Unexpected(comError(hr));
  return {};
}

// Releases a COM interface on every way out of the scope.
template <class T>
struct Held {
  T* p = nullptr;
  Held() = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (p) p->Release();
  }
  void** out() { return reinterpret_cast<void**>(&p); }
};

// A new Shell Link object (in-process server) and its IPersistFile.
Status shellLink(Held<IShellLinkW>& link, Held<IPersistFile>& file) {
  if (Status s = check(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.out()));
      !s)
    return s;
  return check(link.p->QueryInterface(IID_IPersistFile, file.out()));
}

}  // namespace

Status onComThread(const std::function<Status()>& work) {
  Status out;
  std::thread t([&] {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (hr == RPC_E_CHANGED_MODE) {
      // COM runs on this thread in another mode, which is not ours to end.
      out = work();
    } else if (SUCCEEDED(hr)) {
      out = work();
      CoUninitialize();
    } else {
      out = Unexpected(Fail("Windows COM could not start (" + comError(hr).Text + ")"));
    }
  });
  t.join();
  return out;
}

Result<std::string> desktopDir() {
  PWSTR p = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &p);
  std::string out = SUCCEEDED(hr) && p ? utf8(p) : std::string();
  if (p) CoTaskMemFree(p);
  if (FAILED(hr)) return Unexpected(comError(hr));
  if (out.empty()) return Unexpected(Fail("Windows names no Desktop folder"));
  return out;
}

Result<std::string> readLink(const std::string& path) {
  std::string target;
  Status s = onComThread([&]() -> Status {
    Held<IShellLinkW> link;
    Held<IPersistFile> file;
    if (Status made = shellLink(link, file); !made) return made;
    if (Status loaded = check(file.p->Load(wide(path).c_str(), STGM_READ)); !loaded) return loaded;
    wchar_t buf[kPathChars] = {};
    if (Status got = check(link.p->GetPath(buf, kPathChars, nullptr, 0)); !got) return got;
    target = utf8(buf);
    return {};
  });
  if (!s) return Unexpected(s.error());
  return target;
}

Status writeLink(const std::string& path, const std::string& target, const std::string&) {
  const std::wstring program = wide(target);
  const std::wstring folder = FsPath(target).parent_path().wstring();
  const std::wstring description = wide(kShortcutDescription);
  return onComThread([&]() -> Status {
    Held<IShellLinkW> link;
    Held<IPersistFile> file;
    if (Status made = shellLink(link, file); !made) return made;
    Status s = check(link.p->SetPath(program.c_str()));
    if (s) s = check(link.p->SetWorkingDirectory(folder.c_str()));
    if (s) s = check(link.p->SetIconLocation(program.c_str(), 0));
    if (s) s = check(link.p->SetDescription(description.c_str()));
    // TRUE: the saved file becomes the object's file, its name remembered.
    if (s) s = check(file.p->Save(wide(path).c_str(), TRUE));
    return s;
  });
}

}  // namespace zarn::platform
