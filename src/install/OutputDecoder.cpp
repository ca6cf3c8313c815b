#include "install/OutputDecoder.h"

#include <algorithm>
#include <string>

#include "utils/Text.h"

namespace Install {
namespace {

// Byte position just after the line that starts at `from`.
size_t NextLine(std::string_view bytes, size_t from) {
    const size_t end = bytes.find('\n', from);
    return end == std::string_view::npos ? bytes.size() : end + 1;
}

// The run of lines decoded at once, with as many line ends as the bytes
// have. A converter may take a line's "\n" as the second byte of a
// character cut short at the line's end (Windows' double-byte pages do),
// which would join that line and the next; such a run is decoded line by
// line instead, so each line keeps its own end.
std::wstring DecodeRun(std::string_view run, unsigned int page) {
    std::wstring wide = Utils::ToWide(run, page);
    const auto breaks = std::count(run.begin(), run.end(), '\n');
    if (std::count(wide.begin(), wide.end(), L'\n') == breaks) return wide;
    wide.clear();
    for (size_t from = 0; from < run.size();) {
        const size_t end = NextLine(run, from);
        const bool ended = run[end - 1] == '\n';
        wide += Utils::ToWide(run.substr(from, end - from - (ended ? 1 : 0)), page);
        if (ended) wide += L'\n';
        from = end;
    }
    return wide;
}

}  // namespace

bool DecodeLines(std::string_view lines, const unsigned int& codePage, const WideLineReader& reader) {
    size_t pos = 0;
    while (pos < lines.size()) {
        // Decode up to the next zero byte: the converter would stop there anyway.
        const size_t zero = lines.find('\0', pos);
        const size_t chunkEnd = zero == std::string_view::npos ? lines.size() : zero;
        const unsigned int page = codePage;
        const std::wstring wide = DecodeRun(lines.substr(pos, chunkEnd - pos), page);
        std::wstring_view rest(wide);
        size_t raw = pos;
        bool switched = false;
        while (!rest.empty() && !switched) {
            const size_t end = rest.find(L'\n');
            if (reader(rest.substr(0, end))) return true;
            raw = NextLine(lines, raw);
            switched = codePage != page;
            rest = end == std::wstring_view::npos ? std::wstring_view() : rest.substr(end + 1);
        }
        if (switched && raw < chunkEnd) {
            pos = raw;
            continue;
        }
        // After a zero byte the rest of that line is dropped.
        pos = zero == std::string_view::npos ? lines.size() : NextLine(lines, zero);
    }
    return false;
}

}  // namespace Install
