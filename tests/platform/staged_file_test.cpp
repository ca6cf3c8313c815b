// The files downloads are made in: exclusive creation, resuming only a file
// of our own, and a file that stays the same file while names change.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/test_files.h"
#include "platform/StagedFile.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using Platform::StagedFile;

namespace {

std::string ReadAll(StagedFile& file) {
    std::string out;
    char buffer[4096];
    for (std::int64_t n; (n = file.Read(buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<size_t>(n));
    return out;
}

}  // namespace

TEST(StagedFile, IsMadeExclusivelyResumedAndKeptAcrossRenames) {
    const fs::path dir = lexivar::test::ScratchDir("staged-file");
    const std::string path = (dir / "package.part").string();
    {
        StagedFile file = StagedFile::Create(path, false);
        ASSERT_TRUE(file);
        ASSERT_TRUE(file.Write("abc", 3));
        // A second exclusive creation under the same name is refused.
        EXPECT_FALSE(StagedFile::Create(path, false));
    }
    StagedFile file = StagedFile::Create(path, true);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file.Write("def", 3));
    EXPECT_EQ(file.Size(), 6);
    const std::string target = (dir / "package.exe").string();
    ASSERT_TRUE(file.Rename(target));
    EXPECT_EQ(file.Path(), target);
    ASSERT_TRUE(file.Write("g", 1));
    StagedFile reader = file.IntoReader();
    ASSERT_TRUE(reader);
    EXPECT_FALSE(file);
    EXPECT_EQ(ReadAll(reader), "abcdefg");
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(StagedFile::OpenForReading((dir / "missing").string()));
    EXPECT_FALSE(StagedFile::Create((dir / "no folder" / "file").string(), true));
}

#if !defined(_WIN32)
// What another account may plant under the name is never written through,
// and nothing made is open to others whatever the umask.
TEST(StagedFile, RefusesWhatIsNotOurOwnPlainFile) {
    const fs::path dir = lexivar::test::ScratchDir("staged-file-planted");
    const fs::path victim = dir / "victim";
    lexivar::test::WriteFile(victim, "precious");
    ASSERT_EQ(symlink(victim.c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(link(victim.c_str(), (dir / "hard").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    for (const char* name : {"link", "hard", "fifo"}) {
        SCOPED_TRACE(name);
        for (const bool resume : {false, true}) {
            StagedFile file = StagedFile::Create((dir / name).string(), resume);
            EXPECT_FALSE(file);
            EXPECT_FALSE(file.Write("x", 1));
        }
        EXPECT_FALSE(StagedFile::OpenForReading((dir / name).string()));
    }
    EXPECT_EQ(lexivar::test::ReadFile(victim), "precious");

    const mode_t previous = umask(0);
    StagedFile file = StagedFile::Create((dir / "new").string(), false);
    umask(previous);
    ASSERT_TRUE(file);
    struct stat st {};
    ASSERT_EQ(stat((dir / "new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_TRUE(file.MakeRunnable());
    ASSERT_EQ(stat((dir / "new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}
#endif
