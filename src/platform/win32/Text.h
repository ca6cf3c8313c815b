#pragma once
// UTF-8 and wide text for the Win32 implementation: the layer speaks UTF-8,
// the system's "W" functions UTF-16. Only the files of this folder include it.
#include <windows.h>

#include <string>
#include <string_view>

#include "platform/CodePage.h"

namespace Platform::Win32 {

// Both end at the first zero, which no path or name can hold anyway.
inline std::wstring Wide(std::string_view utf8) { return MultiByteToWide(utf8, kCodePageUtf8); }
inline std::string Utf8(std::wstring_view text) { return WideToMultiByte(text, kCodePageUtf8); }

// Closes a handle when it goes; null and INVALID_HANDLE_VALUE mean none.
class OwnedHandle final {
public:
    explicit OwnedHandle(HANDLE handle = nullptr) : m_handle(handle) {}
    ~OwnedHandle() {
        if (Valid()) ::CloseHandle(m_handle);
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    bool Valid() const { return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};

}  // namespace Platform::Win32
