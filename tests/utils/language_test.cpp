// The language file below the windows: a host that holds the file and
// records the texts, so this runs wherever Utils builds.
#include "utils/Language.h"

#include <gtest/gtest.h>
#include <map>

namespace {

class FileHost final : public Utils::LanguageHost {
public:
    explicit FileHost(std::string file) : m_file(std::move(file)) {}
    std::optional<size_t> ItemSize(std::string_view) override { return m_file.size(); }
    std::optional<std::string> ExtractItem(std::string_view) override { return m_file; }
    void RegisterText(const std::wstring& id, const std::wstring& text) override { m_texts[id] = text; }

    std::map<std::wstring, std::wstring> m_texts;

private:
    std::string m_file;
};

// Characters no single ANSI page holds all of: whatever the system's page,
// every locale's text arrives whole.
TEST(Language, TextsArriveWholeWhateverTheAnsiPage) {
    FileHost host(R"([{"id": 7, "en-US": "Caf\u00e9 \u2615", "zh-CN": "安装 한글 😀", "zh-TW": "安裝 ñ"}])");
    Utils::SetLanguageHost(&host);
    const std::wstring expected[] = {L"Café ☕", L"安装 한글 😀", L"安裝 ñ"};
    const wchar_t* names[] = {L"en-US", L"zh-CN", L"zh-TW"};
    for (int index = 0; index < 3; ++index) {
        EXPECT_EQ(Utils::LoadLanguage(0, names[index]), index);
        EXPECT_EQ(host.m_texts[L"7"], expected[index]) << index;
    }
    EXPECT_EQ(Utils::LoadLanguage(2, L"fr-FR"), 2);  // an unknown name keeps the default
    Utils::SetLanguageHost(nullptr);
}

}  // namespace
