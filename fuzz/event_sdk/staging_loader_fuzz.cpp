// Staging files are whatever the disk holds after the last run: any bytes.
// Whatever they hold, the records loaded from them must join into a batch the
// endpoint can read (one JSON array of objects), or a single bad line
// would hold up every later batch.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "event_sdk/batch_encoder.h"
#include "event_sdk/staging_file.h"
#include "utils/JsonText.h"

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
    // Read by the endpoint's rules: one array holding exactly these records, each an object.
    const auto batch = Utils::ParseJsonText(event_sdk::JoinBatch(records));
    if (!batch || !batch->is_array() || batch->size() != records.size()) std::abort();
    for (const auto& record : *batch)
        if (!record.is_object()) std::abort();
    return 0;
}
