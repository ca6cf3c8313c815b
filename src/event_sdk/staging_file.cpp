#include "event_sdk/staging_file.h"

#include <json/json.h>

#include <fstream>
#include <memory>

#include "event_sdk/output.h"
#include "platform/FileSystem.h"

namespace event_sdk {
namespace {

// The endpoint reads a batch as one strict JSON array, so a line is checked
// the same way as a batch of its own: a record nested at the reader's depth
// limit would be refused once it sits inside the batch's brackets.
class RecordCheck final {
public:
    RecordCheck() {
        Json::CharReaderBuilder builder;
        Json::CharReaderBuilder::strictMode(&builder.settings_);
        m_reader.reset(builder.newCharReader());
    }

    bool operator()(std::string_view line) {
        // The cheap test first: most lines that are not records fail it.
        if (line.empty() || line.front() != '{' || line.back() != '}') return false;
        m_batch.assign(1, '[');
        m_batch.append(line);
        m_batch.push_back(']');
        Json::Value batch;
        std::string errors;
        try {
            return m_reader->parse(m_batch.data(), m_batch.data() + m_batch.size(), &batch, &errors) &&
                   batch.size() == 1 && batch[0].isObject();
        } catch (const Json::Exception&) {
            return false;  // nesting beyond the reader's depth limit throws
        }
    }

private:
    std::unique_ptr<Json::CharReader> m_reader;
    std::string m_batch;
};

}  // namespace

StagedRecords ReadStagingRecords(std::istream& in, size_t keep) {
    StagedRecords staged;
    if (keep == 0) return staged;
    RecordCheck isRecord;
    std::string line;
    while (std::getline(in, line)) {
        // Files written on other systems may carry "\r\n" line ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (!isRecord(line)) {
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
