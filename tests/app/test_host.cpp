// The installer as it ships, plus two switches that only tests may have; the
// shipped program reads neither.
//   LEXIVAR_TEST_HOLD_MS=<ms>  the window step only waits that long, so a test
//                              can start a second instance against a first one
//                              that is still running;
//   LEXIVAR_TEST_CRASH=1       the window step crashes, so a test can watch the
//                              crash report reach the statistics endpoint.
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
    } else if (const char* hold = std::getenv("LEXIVAR_TEST_HOLD_MS")) {
        const long ms = std::strtol(hold, nullptr, 10);
        if (ms <= 0) return;
        hooks.WindowStart = [ms]() -> std::shared_ptr<void> {
            Platform::SleepMilliseconds(static_cast<uint32_t>(ms));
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
