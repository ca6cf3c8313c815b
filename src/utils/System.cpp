/*
 * Turns the platform's connectivity state into one packed code, wraps account queries with text
 * conversion, and holds a replaceable message pump. The pump lives behind a mutex; PumpMessages
 * copies it under the lock and calls the copy after releasing it, so a pump that calls
 * SetMessagePump does not lock the mutex twice.
 */
#include "utils/System.h"

#include "platform/Accounts.h"
#include "platform/Clock.h"
#include "utils/Log.h"
#include "utils/Text.h"

#include <mutex>

namespace Utils {
namespace {

constexpr uint32_t kPumpMilliseconds = 100;

std::mutex& PumpMutex() {
    static std::mutex m;
    return m;
}

MessagePump& Pump() {
    static MessagePump pump;
    return pump;
}

}  // namespace

uint32_t CheckNetwork(const Platform::Connectivity& state) {
    // Without a connectivity manager the result is 0, whatever the flags.
    if (!state.managerAvailable) return 0;
    uint32_t verdict = 0;
    if (state.flags == Platform::kConnectivityDisconnected) {
        LEXIVAR_LOG(L"GetConnectivity %d", static_cast<int>(state.flags));
        verdict = 1;
    } else if (!state.connectedToInternet) {
        LEXIVAR_LOG(L"get_IsConnectedToInternet:%d", 0);
        verdict = 2;
    }
    // The flags stay in the low bits and the verdict goes above them: flags 4 (when not the
    // disconnected value) with no internet give 0x20004.
    return state.flags | (verdict << 16);
}

uint32_t CheckNetwork() { return CheckNetwork(Platform::GetConnectivity()); }

bool IsProcessAdmin() { return Platform::IsProcessAdmin(); }

bool IsAdminAccount(const std::wstring& userName) {
    return Platform::IsAdminAccount(ToNarrow(userName, kCodePageUtf8));
}

bool GetConsoleUserName(std::wstring& userName) {
    std::string name;
    if (!Platform::GetConsoleUserName(name)) return false;
    userName = ToWide(name, kCodePageUtf8);
    return true;
}

bool PumpMessages(void* window) {
    MessagePump pump;
    {
        std::lock_guard<std::mutex> lock(PumpMutex());
        pump = Pump();
    }
    if (pump) return pump(window);
    // Without a pump the call still waits 100 ms and reports true, so a loop polling it keeps its
    // pace.
    Platform::SleepMilliseconds(kPumpMilliseconds);
    return true;
}

void SetMessagePump(MessagePump pump) {
    std::lock_guard<std::mutex> lock(PumpMutex());
    Pump() = std::move(pump);
}

}  // namespace Utils
