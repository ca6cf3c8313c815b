#pragma once
// Opening what a user would double-click: addresses go to the desktop's
// handler (xdg-open), programs are started detached in their working folder.
#include <string>
#include <vector>

#include "platform/Process.h"

namespace Platform {

// True when the handler or program could be started.
bool OpenUrl(const std::string& url);
inline bool StartDetached(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& workingFolder) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return SpawnDetached(argv, workingFolder) == 0;
}

}  // namespace Platform
