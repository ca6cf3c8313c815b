#include "event_sdk/staging_file.h"

#include <fstream>

#include "event_sdk/output.h"
#include "platform/FileSystem.h"
#include "utils/JsonText.h"

namespace event_sdk {
namespace {

// The endpoint reads a batch as one JSON array of objects, by the rules of
// ParseJsonText, so a line is checked the same way as a batch of its own: a
// record nested at the depth limit would be refused once it sits inside the
// batch's brackets.
bool IsRecord(std::string_view line, std::string& batch) {
    // The cheap test first: most lines that are not records fail it.
    if (line.empty() || line.front() != '{' || line.back() != '}') return false;
    batch.assign(1, '[');
    batch.append(line);
    batch.push_back(']');
    const auto parsed = Utils::ParseJsonText(batch);
    return parsed && parsed->size() == 1 && parsed->front().is_object();
}

}  // namespace

StagedRecords ReadStagingRecords(std::istream& in, size_t keep) {
    StagedRecords staged;
    if (keep == 0) return staged;
    std::string line;
    std::string batch;
    while (std::getline(in, line)) {
        // Files written on other systems may carry "\r\n" line ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (!IsRecord(line, batch)) {
            ++staged.dropped;
            continue;
        }
        if (staged.records.size() == keep) staged.records.pop_front();
        staged.records.push_back(std::move(line));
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
