// The package installer: this program with its payload appended.
#include <filesystem>

#include "setup.h"

int main(int argc, char** argv) {
    // The payload is read from the running image itself: /proc/self/exe opens
    // the very file that was started, whatever its name means by now (the
    // installer starts a package from the file it verified, not by name).
    std::error_code ec;
    const bool procMounted = std::filesystem::exists("/proc/self/exe", ec);
    std::vector<std::string> args(argv + 1, argv + argc);
    return lexivar::package::RunSetup(
        procMounted ? std::filesystem::path("/proc/self/exe") : std::filesystem::path(argv[0]), args);
}
