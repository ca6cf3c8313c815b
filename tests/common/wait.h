#pragma once
// Waiting for something another thread or process brings about: looked at
// often and given up after a bound, so a fault fails the test instead of
// hanging it, and a busy machine only makes it slower.
#include <chrono>
#include <thread>

namespace lexivar::test {

template <typename Condition>
bool WaitUntil(Condition&& done, std::chrono::milliseconds bound = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace lexivar::test
