#pragma once
// Windows: the current user's registry hive seen through a key of its own for
// as long as the object lives, so a test leaves the user's own values alone.
// The key is deleted at the end.
#include <string>

namespace lexivar::test {

class ScopedUserHive final {
public:
    ScopedUserHive();
    ~ScopedUserHive();
    ScopedUserHive(const ScopedUserHive&) = delete;
    ScopedUserHive& operator=(const ScopedUserHive&) = delete;

    // A text value as the system itself reads it; "<none>" when there is none.
    std::wstring Read(const std::wstring& key, const std::wstring& name) const;
    // Makes the shell name `folder` as the user's folder `name` ("AppData":
    // the roaming application data), as a user's redirected folder is named.
    void RedirectShellFolder(const std::wstring& name, const std::wstring& folder);

private:
    void* m_key = nullptr;
};

}  // namespace lexivar::test
