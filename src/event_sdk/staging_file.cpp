#include "event_sdk/staging_file.h"

#include <fstream>

#include "event_sdk/output.h"
#include "platform/FileSystem.h"
#include "utils/JsonText.h"

namespace event_sdk {
namespace {

// The endpoint reads a batch with ParseJsonText: one JSON array of objects,
// nested no deeper than kMaxJsonDepth. A line is walked by the same reader
// without building it (a file may hold many lines), and every element counts
// one level deeper than in the line alone, as it will inside the batch's brackets.
class RecordWalk final : public nlohmann::json_sax<nlohmann::json> {
public:
    bool null() override { return Element(); }
    bool boolean(bool) override { return Element(); }
    bool number_integer(number_integer_t) override { return Element(); }
    bool number_unsigned(number_unsigned_t) override { return Element(); }
    bool number_float(number_float_t, const string_t&) override { return Element(); }
    bool string(string_t&) override { return Element(); }
    bool binary(binary_t&) override { return Element(); }
    bool key(string_t&) override { return Element(); }
    bool start_object(std::size_t) override { return Open(); }
    bool start_array(std::size_t) override { return Open(); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    bool Element() const { return m_open + 1 <= Utils::kMaxJsonDepth; }
    bool Open() {
        if (!Element()) return false;
        ++m_open;
        return true;
    }
    bool Close() {
        --m_open;
        return true;
    }

    int m_open = 0;
};

// Most lines that are not records fail this cheap test already. A NUL byte
// has no place in JSON text, and the reader would take it for the text's end.
bool LooksLikeRecord(std::string_view line) {
    return line.front() == '{' && line.back() == '}' && line.find('\0') == std::string_view::npos;
}

// Beginning with '{', a line the walk accepts is one object.
bool IsRecord(std::string_view line) {
    RecordWalk walk;
    return nlohmann::json::sax_parse(line.begin(), line.end(), &walk);
}

}  // namespace

StagedRecords ReadStagingRecords(std::istream& in, size_t keep) {
    StagedRecords staged;
    if (keep == 0) return staged;
    // Only the newest lines that look like records are checked in full, from
    // the newest back, so a file of any length costs at most 2 * keep checks;
    // up to `keep` bad lines among them still leave room for `keep` records.
    const size_t window = 2 * keep;
    std::deque<std::string> candidates;
    std::string line;
    while (std::getline(in, line)) {
        // Files written on other systems may carry "\r\n" line ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (!LooksLikeRecord(line)) {
            ++staged.dropped;
            continue;
        }
        if (candidates.size() == window) candidates.pop_front();
        candidates.push_back(std::move(line));
    }
    for (auto it = candidates.rbegin(); it != candidates.rend() && staged.records.size() < keep; ++it) {
        if (IsRecord(*it))
            staged.records.push_front(std::move(*it));
        else
            ++staged.dropped;
    }
    return staged;
}

StagedRecords LoadStagingFile(const std::string& path, size_t keep) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    StagedRecords staged = ReadStagingRecords(in, keep);
    if (staged.dropped != 0)
        WriteError("Event SDK dropped " + std::to_string(staged.dropped) +
                   " staged lines that are not JSON objects: " + path);
    return staged;
}

bool WriteStagingFile(const std::string& path, const std::vector<std::string_view>& records) {
    size_t size = 0;
    for (const auto record : records) size += record.size() + 1;
    std::string content;
    content.reserve(size);
    for (const auto record : records) {
        content += record;
        content += '\n';
    }
    // Records carry the user's ids: the file is for this user's eyes only,
    // also when an older run left it readable by others.
    Platform::EnsurePrivateFile(path);
    if (Platform::ReplaceFileAtomically(path, content, 0600)) return true;
    WriteError("Event SDK could not write the staging file: " + path);
    return false;
}

}  // namespace event_sdk
