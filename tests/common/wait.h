#pragma once
// Waiting for something another thread or process brings about: looked at
// often and given up after a bound, so a fault fails the test instead of
// hanging it, and a busy machine only makes it slower.
#include <chrono>
#include <thread>

namespace lexivar::test {

// Sanitized builds run several times slower: a bound a test puts on the
// program's own timing grows with them (the program's bounds do not).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int kSlowdown = 3;
#else
inline constexpr int kSlowdown = 1;
#endif

template <typename Condition>
bool WaitUntil(Condition&& done, std::chrono::milliseconds bound = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + bound * kSlowdown;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace lexivar::test
