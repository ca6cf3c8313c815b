// Our platform layer against the system's own functions, table by table: the
// system's answers come from oracle_system (run under Wine on other systems,
// called in this process on Windows), ours from the same tables. Every answer must agree, except where
// the table lists a deliberate difference with its reason; such a case must
// still differ, so the list stays true.
#include "platform/oracle_tables.h"

#include "common/test_files.h"
#include "platform/CodePage.h"
#include "platform/CommandLineSplit.h"
#include "platform/PrivateProfile.h"

#if defined(_WIN32)
#include "platform/oracle_system.h"
#else
#include "common/child_process.h"
#endif

#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string_view>
#include <vector>

namespace {

// Forwards each oracle::Subject call to the platform layer, so RunTables drives our code exactly
// as it drives SystemSubject.
class LayerSubject final : public oracle::Subject {
public:
    std::vector<std::wstring> SplitCommandLine(const std::wstring& line) override {
        return Platform::SplitCommandLine(line);
    }
    std::wstring ReadProfile(const std::wstring& section, const std::wstring& key,
                             const std::wstring& fallback, size_t bufferChars,
                             const std::string& path) override {
        return Platform::GetPrivateProfileStringW(section, key, fallback, bufferChars, path);
    }
    // Both pointers pass through unchanged, so a null key or value reaches the layer as the table
    // gives it.
    bool WriteProfile(const std::wstring& section, const std::wstring* key, const std::wstring* value,
                      const std::string& path) override {
        return Platform::WritePrivateProfileStringW(section, key, value, path);
    }
    std::wstring ToWide(const std::string& bytes, unsigned int codePage) override {
        return Platform::MultiByteToWide(bytes, codePage);
    }
    std::string ToNarrow(const std::wstring& text, unsigned int codePage) override {
        return Platform::WideToMultiByte(text, codePage);
    }
};

// The system's answers by case name.
#if defined(_WIN32)
std::map<std::string, std::string> SystemAnswers() {
    // On Windows the tables run in this process against the real functions, with a
    // backslash-terminated folder.
    const std::filesystem::path scratch = lexivar::test::ScratchDir("oracle-system");
    oracle::SystemSubject system;
    std::map<std::string, std::string> answers;
    for (const oracle::Answer& answer : oracle::RunTables(system, scratch.string() + "\\"))
        answers[answer.name] = answer.text;
    std::filesystem::remove_all(scratch);
    return answers;
}
#else
std::map<std::string, std::string> SystemAnswers() {
    const std::filesystem::path scratch = lexivar::test::ScratchDir("oracle-system");
    std::string folder = scratch.string();
    // Wine's Z: drive maps the host's root, so "Z:" plus the backslashed folder names the same
    // scratch folder.
    std::replace(folder.begin(), folder.end(), '/', '\\');
    std::vector<std::string> command{LEXIVAR_WINE_RUN};
    // A 64-bit build asks the runner for a 64-bit prefix.
    if (std::string_view(LEXIVAR_WINE_ARCH) == "win64") command.push_back("--win64");
    command.insert(command.end(), {LEXIVAR_WINE_DIR, LEXIVAR_ORACLE_SYSTEM, "Z:" + folder});
    lexivar::test::ProcessResult run = lexivar::test::RunProcess(command);
    // EXPECT rather than ASSERT, because the function must return a map. A failed run leaves the
    // map empty, and each Compare then stops at its missing answer.
    EXPECT_EQ(run.exitCode, 0) << "oracle_system under Wine: " << run.err;
    std::filesystem::remove_all(scratch);  // the hostile files are large
    std::map<std::string, std::string> answers;
    std::istringstream lines(run.out);
    // Each output line is "name<TAB>text", split at the first tab so the text may hold more tabs.
    // Lines without a tab are skipped, and a repeated name keeps its last text.
    for (std::string line; std::getline(lines, line);) {
        auto tab = line.find('\t');
        if (tab != std::string::npos) answers[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return answers;
}
#endif

class Oracle : public ::testing::Test {
protected:
    // Compares the cases whose names start with `table`.
    static void Compare(const std::string& table) {
        // Both statics are built on the first Compare only, so the system tables and ours each run
        // once for all five tests.
        static const std::map<std::string, std::string> system = SystemAnswers();
        static const std::vector<oracle::Answer> ours = [] {
            LayerSubject layer;
            const std::filesystem::path scratch = lexivar::test::ScratchDir("oracle-layer");
            // Our layer gets a forward-slash folder, where the system gets backslashes.
            std::vector<oracle::Answer> answers = oracle::RunTables(layer, scratch.string() + "/");
            std::filesystem::remove_all(scratch);
            return answers;
        }();
        size_t compared = 0;
        for (const oracle::Answer& answer : ours) {
            // rfind from position 0 is a prefix test: "read/x" matches "read/", while "write/x"
            // does not.
            if (answer.name.rfind(table, 0) != 0) continue;
            ++compared;
            auto found = system.find(answer.name);
            // A case we answer but the system does not ends this table's comparison.
            ASSERT_NE(found, system.end()) << "the system gave no answer for " << answer.name;
            // `deliberate` holds the reason text; null means the answers must be equal.
            if (answer.deliberate == nullptr) {
                EXPECT_EQ(answer.text, found->second)
                    << answer.name << "\n  ours:   " << answer.text << "\n  system: " << found->second;
            } else {
                EXPECT_NE(answer.text, found->second)
                    << answer.name << " is listed as a deliberate difference but now agrees";
                // The reason is printed next to both answers, so each run's log shows every listed
                // difference.
                std::printf("deliberate %s\n  ours:   %s\n  system: %s\n  why:    %s\n", answer.name.c_str(),
                            answer.text.c_str(), found->second.c_str(), answer.deliberate);
            }
        }
        // A prefix that matches no case would otherwise pass with nothing compared.
        EXPECT_GT(compared, 0u) << table;
    }
};

TEST_F(Oracle, CommandLineSplitting) { Compare("split/"); }
TEST_F(Oracle, ProfileReads) { Compare("read/"); }
TEST_F(Oracle, ProfileWritesAndFileBytes) { Compare("write/"); }
TEST_F(Oracle, CodePageToWide) { Compare("to-wide/"); }
TEST_F(Oracle, CodePageToNarrow) { Compare("to-narrow/"); }

}  // namespace
