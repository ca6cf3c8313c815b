#include "platform/ShellOpen.h"

#include <windows.h>

#include <shellapi.h>  // needs windows.h first

#include "platform/win32/Text.h"

namespace Platform {

bool OpenUrl(const std::string& url) {
    // The shell opens whatever it is given, a program included: only web
    // addresses go to it, so that no text can make this start something.
    const bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
    if (!web) return false;
    const HINSTANCE result =
        ShellExecuteW(nullptr, L"open", Win32::Wide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // Values above 32 mean success; the type is a leftover of 16-bit Windows.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace Platform
