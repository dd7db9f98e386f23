// Text between the program's UTF-8 and the Windows API's UTF-16, for the
// Windows sources of the platform layer only.
#ifndef ZARN_PLATFORM_WINDOWS_WIDE_H_
#define ZARN_PLATFORM_WINDOWS_WIDE_H_

#include <string>
#include <string_view>

namespace zarn::platform {

std::wstring wide(std::string_view s);
std::string utf8(std::wstring_view w);

}  // namespace zarn::platform

#endif  // ZARN_PLATFORM_WINDOWS_WIDE_H_
