/*
 * Exercises NativeTrackLogger on real files in a temporary folder. Opening creates an empty file,
 * and reopening the same path keeps what is there. Reading splits each line on tabs. A path whose
 * folder does not exist leaves the logger closed and reads nothing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "analytics/NativeTrackLogger.h"
#include "support/temp_dir.h"

namespace zerin::analytics {
namespace {

TEST(NativeTrackLogger, OpenCreatesAnEmptyFileOnce) {
    test::TempDir dir;
    const std::string path = (dir.path() / "app_ZRSLog.txt").string();
    NativeTrackLogger logger;
    logger.open(path);
    ASSERT_TRUE(logger.isOpen());
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);

    // This tab-separated line is written outside the logger, so the read below shows that the
    // reopen left the file alone.
    std::ofstream(path, std::ios::app | std::ios::binary) << "a\tb\n";
    logger.open(path);  // same path: nothing changes, the content stays
    std::vector<TrackLogger::Line> lines;
    logger.read(lines, 0, -1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], (TrackLogger::Line{"a", "b"}));

    logger.clear();
    logger.close();
    EXPECT_EQ(std::filesystem::file_size(path), 1u);  // one empty line
}

TEST(NativeTrackLogger, UnopenableFileLeavesTheStreamClosed) {
    test::TempDir dir;
    NativeTrackLogger logger;
    logger.open((dir.path() / "missing" / "log.txt").string());
    EXPECT_FALSE(logger.isOpen());
    std::vector<TrackLogger::Line> lines;
    logger.read(lines, 0, -1);
    EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace zerin::analytics
