#include "utils/Language.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "platform/FileSystem.h"
#include "platform/PrivateProfile.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "utils/Text.h"

namespace Utils {

namespace {

std::atomic<LanguageHost*> g_host{nullptr};

// The file is UTF-8, and so is every text in it, whatever the locale. Passed
// through the ANSI page on the way, as narrow texts elsewhere are, a text
// would lose every character that page lacks: all of the Chinese on a system
// with a Western page, the accents of the English on a Chinese one.
std::wstring EntryText(const nlohmann::json& entry, int index) {
    const auto& table = LocaleTable();
    auto locale = table.find(index);
    if (locale == table.end()) return {};
    auto member = entry.find(locale->second);
    if (member == entry.end()) return {};
    std::string text;
    if (member->is_string())
        text = member->get<std::string>();
    else if (member->is_number() || member->is_boolean())
        text = member->dump();  // a number or truth value reads as it is written
    else
        return {};
    return ToWide(text, kCodePageUtf8);
}

std::optional<int> EntryId(const nlohmann::json& entry) {
    auto id = entry.find("id");
    if (id == entry.end() || id->is_null()) return 0;
    if (!id->is_number()) return std::nullopt;
    // Fractions are cut towards zero; what does not fit an int names no id.
    const double value = id->get<double>();
    if (value < static_cast<double>(INT_MIN) || value > static_cast<double>(INT_MAX)) return std::nullopt;
    if (id->is_number_integer()) return static_cast<int>(id->get<int64_t>());
    if (id->is_number_unsigned()) return static_cast<int>(id->get<uint64_t>());
    return static_cast<int>(value);
}

int ChooseIndex(int defaultIndex, const std::wstring& localeName) {
    const auto& table = LocaleTable();
    if (localeName.empty()) return table.count(defaultIndex) ? defaultIndex : 0;
    const std::string name = ToNarrow(localeName, kCodePageAnsi);
    for (const auto& [index, locale] : table)
        if (locale == name) return index;
    return defaultIndex;
}

}  // namespace

void SetLanguageHost(LanguageHost* host) { g_host.store(host); }

const std::map<int, std::string>& LocaleTable() {
    static const std::map<int, std::string> table{{0, "en-US"}, {1, "zh-CN"}, {2, "zh-TW"}};
    return table;
}

std::optional<std::vector<std::pair<std::wstring, std::wstring>>> ParseLanguageTexts(std::string_view json,
                                                                                     int index) {
    // People editing the file by hand write comments in it.
    const std::optional<nlohmann::json> root = ParseJsonText(json, /*allowComments=*/true);
    if (!root) return std::nullopt;

    std::vector<std::pair<std::wstring, std::wstring>> texts;
    if (!root->is_array() && !root->is_object()) return texts;
    for (const nlohmann::json& entry : *root) {
        // A stray number or list among the entries says nothing about any id.
        if (!entry.is_object()) continue;
        const std::optional<int> id = EntryId(entry);
        if (!id) continue;
        texts.emplace_back(std::to_wstring(*id), EntryText(entry, index));
    }
    return texts;
}

int LoadLanguage(int defaultIndex, const std::wstring& localeName) {
    LanguageHost* host = g_host.load();
    if (!host) return 0;
    const std::optional<size_t> size = host->ItemSize(kLanguageFileName);
    if (!size || *size == 0 || *size > kMaxLanguageFileBytes) return 0;
    const std::optional<std::string> bytes = host->ExtractItem(kLanguageFileName);
    if (!bytes) return 0;

    const int index = ChooseIndex(defaultIndex, localeName);
    // Text ends at the first zero byte, as a zero-terminated copy would.
    const std::string_view text(bytes->c_str());
    auto texts = ParseLanguageTexts(text, index);
    if (!texts) {
        LEXIVAR_LOG(L"language file is not valid JSON\r\n");
        return index;
    }
    for (const auto& [id, value] : *texts) host->RegisterText(id, value);
    return index;
}

namespace {

// "Language" of section "Install" in the product's config.ini; empty when
// the file is missing.
std::wstring ConfiguredLocale(const std::wstring& directory) {
    const std::string path = ToNarrow(directory + L"/config.ini", kCodePageUtf8);
    if (!Platform::PathExists(path)) return {};
    return Platform::GetPrivateProfileStringW(L"Install", L"Language", L"en-US", 260, path);
}

}  // namespace

int LoadLanguageFromConfig(const std::wstring& directory, LanguageView* window) {
    const int index = LoadLanguage(0, ConfiguredLocale(directory));
    if (window) window->RefreshLanguageLayout();
    return index;
}

int LocaleLanguageIndex(std::string_view localeName) {
    // Language and territory end where the encoding or a modifier begins.
    const std::string_view territory = localeName.substr(0, localeName.find_first_of(".@"));
    if (territory == "zh_CN" || territory == "zh_SG") return 1;
    if (territory == "zh_TW" || territory == "zh_HK" || territory == "zh_MO") return 2;
    return 0;
}

std::string DesktopLocaleName() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value) return value;
    return {};
}

int ChooseLanguageIndex(std::optional<int> option, const std::wstring& installedDir,
                        std::string_view desktopLocale) {
    const auto& table = LocaleTable();
    if (option && table.count(*option)) return *option;
    if (!installedDir.empty()) {
        const std::string configured = ToNarrow(ConfiguredLocale(installedDir), kCodePageUtf8);
        for (const auto& [index, locale] : table)
            if (locale == configured) return index;
    }
    return LocaleLanguageIndex(desktopLocale);
}

}  // namespace Utils
