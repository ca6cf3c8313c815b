/*
 * Tests Utils::Thread. A thread is created suspended, runs its callback once with its argument
 * after Resume, and logs a begin and an end line from CallBack. The system knows it by the given
 * name, or "t" plus its id when the name is empty. Join clears the id, and a thread destroyed
 * without Resume never runs.
 */
#include "utils/Thread.h"

#include "platform/DebugOutput.h"

#include "utils/process_probe.h"

#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace {

#if defined(_WIN32)
constexpr const char* kWorkerName = "downloader-worker";
#else
constexpr const char* kWorkerName = "downloader-work";  // the kernel keeps 15 bytes
#endif

}  // namespace

TEST(Thread, RunsOnlyAfterResumeAndLogsBeginEnd) {
    std::mutex m;
    std::vector<std::string> lines;
    // The worker thread writes to this sink, so pushes are locked.
    Platform::SetDebugOutputSink([&](std::string_view line) {
        std::lock_guard<std::mutex> lock(m);
        lines.emplace_back(line);
    });
    std::atomic<int> runs{0};
    int value = 41;
    std::string seenName;
    {
        Utils::Thread thread(&value, L"downloader-worker", [&](void* arg) {
            ++*static_cast<int*>(arg);
            ++runs;
        });
        ASSERT_TRUE(thread.IsValid());
        ASSERT_NE(thread.GetThreadId(), 0u);
        // Read while still suspended, so the name is set at creation.
        seenName = lexivar::test::ThreadName(thread.GetThreadId());
        EXPECT_EQ(runs.load(), 0);  // created suspended
        thread.Resume();
        thread.Join();
        // After Join the id reads 0xFFFFFFFF.
        EXPECT_EQ(thread.GetThreadId(), 0xFFFFFFFFu);
    }
    Platform::SetDebugOutputSink({});
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(seenName, kWorkerName);
    // Exactly two lines, begin then end.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("(Utils::Thread::CallBack)"), std::string::npos);
    EXPECT_NE(lines[0].find("THREAD BEGIN\r\n"), std::string::npos);
    EXPECT_NE(lines[1].find("THREAD END\r\n"), std::string::npos);
}

TEST(Thread, EmptyNameAndNeverResumed) {
    std::atomic<bool> ran{false};
    {
        Utils::Thread thread(nullptr, L"", [&](void*) { ran = true; });
        // An empty name becomes "t" followed by the thread id.
        EXPECT_EQ(lexivar::test::ThreadName(thread.GetThreadId()),
                  "t" + std::to_string(thread.GetThreadId()));
    }  // destroyed without Resume: must not hang, must not run
    EXPECT_FALSE(ran.load());

    // A null callback still lets Resume and Join return.
    Utils::Thread noWork(nullptr, L"x", nullptr);
    noWork.Resume();
    noWork.Join();
}
