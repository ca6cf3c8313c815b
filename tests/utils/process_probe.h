#pragma once
// What the system itself says about this process, so tests do not take the
// code under test's word for it.
#include <cstdint>
#include <string>

namespace lexivar::test {

// How many file descriptors (on Windows: handles) are open.
int OpenHandles();

// The name the system keeps for one of this process's threads (UTF-8).
std::string ThreadName(uint32_t threadId);

}  // namespace lexivar::test
