#pragma once
// Sets an environment variable for one scope and puts the old value back.
#include <cstdlib>
#include <string>

namespace lexivar::test {

#if defined(_WIN32)
// The C runtime's copy and the process's own environment change together.
inline void SetEnv(const char* name, const char* value) { _putenv_s(name, value); }
inline void UnsetEnv(const char* name) { _putenv_s(name, ""); }
#else
inline void SetEnv(const char* name, const char* value) { setenv(name, value, 1); }
inline void UnsetEnv(const char* name) { unsetenv(name); }
#endif

class ScopedEnv final {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (m_had) m_old = old;
        SetEnv(name, value.c_str());
    }
    ~ScopedEnv() {
        if (m_had)
            SetEnv(m_name.c_str(), m_old.c_str());
        else
            UnsetEnv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::string m_old;
    bool m_had = false;
};

}  // namespace lexivar::test
