#include "platform/PrivateProfile.h"

#include <vector>

// The text rules of profile files, shared by the file functions, the settings
// reader and the fuzz target; nothing here touches a file.
namespace Platform {
namespace {

constexpr std::string_view kBlanks = " \t\r\v\f";

std::string_view LeftTrimView(std::string_view text) {
    auto first = text.find_first_not_of(kBlanks);
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view TrimView(std::string_view text) {
    auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    return true;
}

struct Line {
    size_t begin = 0;       // offset of the line in the content
    size_t end = 0;         // offset after its line break
    std::string_view text;  // without the line break
};

// The text of a file ends at its first zero byte, as it does for the system,
// and the line the zero interrupts is not read either.
std::vector<Line> SplitLines(std::string_view content) {
    if (auto zero = content.find('\0'); zero != std::string_view::npos) {
        auto lineStart = content.rfind('\n', zero);
        content = content.substr(0, lineStart == std::string_view::npos ? 0 : lineStart + 1);
    }
    std::vector<Line> lines;
    size_t pos = 0;
    if (content.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;
    while (pos < content.size()) {
        auto nl = content.find('\n', pos);
        size_t stop = nl == std::string_view::npos ? content.size() : nl;
        size_t next = nl == std::string_view::npos ? content.size() : nl + 1;
        std::string_view text = content.substr(pos, stop - pos);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        lines.push_back({pos, next, text});
        pos = next;
    }
    return lines;
}

// "[name]" -> name, whatever follows the "]"; nothing for other lines. A line
// without its "]" is no header, so it does not end the section above it.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = TrimView(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    line.remove_prefix(1);
    auto close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return TrimView(line.substr(0, close));
}

struct KeyValue {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyValue> KeyLine(std::string_view line) {
    std::string_view trimmed = TrimView(line);
    // A ";" line is no comment for the system: ";key=value" is the key ";key".
    if (trimmed.empty() || SectionName(trimmed)) return std::nullopt;
    auto eq = trimmed.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return KeyValue{TrimView(trimmed.substr(0, eq)), TrimView(trimmed.substr(eq + 1))};
}

std::string_view StripQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// Position of a section: its header line index and one past its last line.
struct SectionSpan {
    size_t header = 0;
    size_t end = 0;
};

std::optional<SectionSpan> FindSection(const std::vector<Line>& lines, std::string_view section) {
    for (size_t i = 0; i < lines.size(); ++i) {
        auto name = SectionName(lines[i].text);
        if (!name || !EqualsNoCase(*name, section)) continue;
        size_t end = i + 1;
        while (end < lines.size() && !SectionName(lines[end].text)) ++end;
        return SectionSpan{i, end};
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> FindProfileValue(std::string_view content, std::string_view section,
                                            std::string_view key) {
    section = TrimView(section);
    key = TrimView(key);
    if (section.empty()) return std::nullopt;  // "[]" names no section anyone can ask for
    std::vector<Line> lines = SplitLines(content);
    // Only the first section of a name counts; a repeated one is never read.
    auto span = FindSection(lines, section);
    if (!span) return std::nullopt;
    for (size_t i = span->header + 1; i < span->end; ++i) {
        auto entry = KeyLine(lines[i].text);
        if (entry && EqualsNoCase(entry->key, key)) return std::string(StripQuotes(entry->value));
    }
    return std::nullopt;
}

std::optional<std::string> SetProfileValue(std::string_view content, std::string_view section,
                                           const std::string* key, const std::string* value) {
    section = TrimView(section);
    if (section.empty() || HasLineBreak(section) || section.find(']') != std::string_view::npos)
        return std::nullopt;
    if (key && (TrimView(*key).empty() || HasLineBreak(*key) || key->find('=') != std::string::npos))
        return std::nullopt;
    if (value && HasLineBreak(*value)) return std::nullopt;
    // Nothing after a zero byte can be read, so nothing written there would
    // read back: a file with one is left alone.
    if (content.find('\0') != std::string_view::npos) return std::nullopt;
    // Leading blanks of the key and the value are not written; trailing ones are.
    const std::string keyText = key ? std::string(LeftTrimView(*key)) : std::string();
    const std::string valueText = value ? std::string(LeftTrimView(*value)) : std::string();

    // New lines follow the file's own line ends; a new file gets the system's.
    const bool lfOnly = !content.empty() && content.find("\r\n") == std::string_view::npos &&
                        content.find('\n') != std::string_view::npos;
    const std::string eol = lfOnly ? "\n" : "\r\n";
    std::vector<Line> lines = SplitLines(content);
    auto span = FindSection(lines, section);
    std::string out(content);

    if (!span) {
        if (!key || !value) return out;  // nothing to delete
        if (!out.empty() && out.back() != '\n') out += eol;
        out += "[" + std::string(section) + "]" + eol + keyText + "=" + valueText + eol;
        return out;
    }
    if (!key) {  // delete the whole section
        size_t from = lines[span->header].begin;
        size_t to = span->end < lines.size() ? lines[span->end].begin : content.size();
        return out.erase(from, to - from);
    }
    for (size_t i = span->header + 1; i < span->end; ++i) {
        auto entry = KeyLine(lines[i].text);
        if (!entry || !EqualsNoCase(entry->key, TrimView(*key))) continue;
        // The key keeps the spelling it has in the file.
        std::string replacement = value ? std::string(entry->key) + "=" + valueText + eol : std::string();
        size_t from = lines[i].begin;
        std::string_view tail = content.substr(lines[i].end);
        out = std::string(content.substr(0, from)) + replacement + std::string(tail);
        return out;
    }
    if (!value) return out;  // key absent: nothing to delete
    // Append after the section's last non-blank line so blank separators stay below it.
    size_t last = span->header;
    for (size_t i = span->header + 1; i < span->end; ++i)
        if (!TrimView(lines[i].text).empty()) last = i;
    size_t at = lines[last].end;
    std::string prefix(content.substr(0, at));
    if (!prefix.empty() && prefix.back() != '\n') prefix += eol;
    return prefix + keyText + "=" + valueText + eol + std::string(content.substr(at));
}

}  // namespace Platform
