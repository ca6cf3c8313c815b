/*
 * Tests small system helpers: the flags CheckNetwork returns and the one line it logs,
 * InstanceMutex's one-holder rule, the pluggable message pump and Stopwatch's reset on Stop.
 */
#include "utils/System.h"
#include "utils/InstanceMutex.h"
#include "utils/Stopwatch.h"

#include "common/test_files.h"
#include "platform/DebugOutput.h"
#include "utils/scoped_env.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(CheckNetwork, FlagsAndVerdict) {
    std::vector<std::string> lines;
    Platform::SetDebugOutputSink([&](std::string_view line) { lines.emplace_back(line); });
    struct Case {
        Platform::Connectivity state;
        uint32_t result;
        const char* logged;
    } cases[] = {
        {{false, 0, false}, 0x0, nullptr},
        {{true, 0x0, false}, 0x10000, "GetConnectivity 0"},
        {{true, 0x20, false}, 0x20020, "get_IsConnectedToInternet:0"},
        {{true, 0x40, true}, 0x40, nullptr},
    };
    // Cases without a connection or with full internet are silent. The two connected cases without
    // internet return more bits than the flags passed in and log one line each.
    for (const Case& c : cases) {
        lines.clear();
        EXPECT_EQ(Utils::CheckNetwork(c.state), c.result);
        if (c.logged == nullptr) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find("(Utils::CheckNetwork)"), std::string::npos);
            // Only the tail is compared, as the prefix holds ids and time.
            EXPECT_EQ(lines[0].substr(lines[0].size() - std::string(c.logged).size()), c.logged);
        }
    }
    Platform::SetDebugOutputSink({});
}

TEST(InstanceMutex, SecondHolderIsRefused) {
    // ScopedEnv puts the old XDG_RUNTIME_DIR back when the test ends.
    lexivar::test::ScopedEnv env("XDG_RUNTIME_DIR", lexivar::test::ScratchDir("InstanceMutex").string());
    Utils::InstanceMutex first(L"Installer_Lexivar"), second(L"Installer_Lexivar");
    EXPECT_EQ(first.FullName(), L"D1A547DB89C0BC61_Installer_Lexivar");
    first.Acquire();
    // Acquiring again from the holder is allowed and keeps it held.
    first.Acquire();
    // Refused while first holds the same name, even in this process.
    second.Acquire();
    EXPECT_TRUE(first.IsHeld());
    EXPECT_FALSE(second.IsHeld());
    first.Release();
    // Once released, the name can be taken by the other object.
    second.Acquire();
    EXPECT_TRUE(second.IsHeld());
}

TEST(PumpMessages, UsesThePluggedLoop) {
    int windowObject = 0;
    void* seen = nullptr;
    Utils::SetMessagePump([&](void* window) {
        seen = window;
        // This return value is what PumpMessages passes back.
        return false;
    });
    EXPECT_FALSE(Utils::PumpMessages(&windowObject));
    EXPECT_EQ(seen, &windowObject);
    Utils::SetMessagePump({});
    // With no pump plugged in, PumpMessages returns true.
    EXPECT_TRUE(Utils::PumpMessages(nullptr));  // the stand-in only lets the time pass
}

TEST(Stopwatch, ZeroUnlessRunning) {
    Utils::Stopwatch watch;
    EXPECT_EQ(watch.Elapsed(), 0.0f);
    watch.Start();
    EXPECT_GE(watch.Elapsed(), 0.0f);
    EXPECT_LT(watch.Elapsed(), 5.0f);
    watch.Stop();
    // Stop resets the reading to zero rather than freezing it.
    EXPECT_EQ(watch.Elapsed(), 0.0f);
}
