// Staging files are whatever the disk holds after the last run: any bytes.
// Whatever they hold, the records loaded from them must join into a batch the
// endpoint can read (one strict JSON array of objects), or a single bad line
// would hold up every later batch.
#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "event_sdk/batch_encoder.h"
#include "event_sdk/staging_file.h"

namespace {

bool IsArrayOfObjects(const std::string& text, size_t count) {
    static const std::unique_ptr<Json::CharReader> reader = [] {
        Json::CharReaderBuilder builder;
        Json::CharReaderBuilder::strictMode(&builder.settings_);
        return std::unique_ptr<Json::CharReader>(builder.newCharReader());
    }();
    Json::Value batch;
    std::string errors;
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &batch, &errors)) return false;
    } catch (const Json::Exception&) {
        return false;
    }
    if (!batch.isArray() || batch.size() != count) return false;
    for (const auto& record : batch)
        if (!record.isObject()) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks how much room the queue has left.
    const size_t keep = data[0] % 8 == 0 ? 1024 : data[0] % 8;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    const auto staged = event_sdk::ReadStagingRecords(in, keep);
    if (staged.records.size() > keep) std::abort();
    size_t total = 0;
    for (const auto& record : staged.records) {
        if (record.empty() || record.find('\n') != std::string::npos) std::abort();
        total += record.size();
    }
    if (total + staged.dropped > size) std::abort();
    const std::vector<std::string> records(staged.records.begin(), staged.records.end());
    if (!IsArrayOfObjects(event_sdk::JoinBatch(records), records.size())) std::abort();
    return 0;
}
