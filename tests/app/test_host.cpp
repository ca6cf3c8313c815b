// The installer as it ships, plus two switches that only tests may have; the
// shipped program reads neither.
//   LEXIVAR_TEST_HOLD_UNTIL=<file>  the window step only waits until the file
//                              exists (at most a minute), so a test can start
//                              a second instance against a first one that is
//                              still running and then let the first one end;
//   LEXIVAR_TEST_CRASH=1       the window step crashes, so a test can watch the
//                              crash report reach the statistics endpoint.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "app/Setup.h"
#include "platform/Clock.h"

namespace {

void AttachTestWindowStep(EntryHooks& hooks) {
    if (const char* crash = std::getenv("LEXIVAR_TEST_CRASH"); crash && std::string(crash) == "1") {
        hooks.WindowStart = []() -> std::shared_ptr<void> {
            std::raise(SIGSEGV);
            return nullptr;
        };
    } else if (const char* release = std::getenv("LEXIVAR_TEST_HOLD_UNTIL")) {
        const std::string path = release;
        hooks.WindowStart = [path]() -> std::shared_ptr<void> {
            for (int i = 0; i < 6000 && access(path.c_str(), F_OK) != 0; ++i) Platform::SleepMilliseconds(10);
            return nullptr;
        };
    }
}

}  // namespace

int main() {
    EntryHooks hooks;
    AttachTestWindowStep(hooks);
    return RunSetup(hooks);
}
