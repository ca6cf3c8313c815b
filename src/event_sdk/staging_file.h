#pragma once

#include <cstddef>
#include <deque>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace event_sdk {

// A staging line is a record only when it is one JSON object and nothing
// else. A line that merely looks like one would make every batch it joins
// undecodable at the endpoint, and so hold up all later sending.
struct StagedRecords {
    std::deque<std::string> records;  // the last `keep` records, in file order
    size_t dropped = 0;               // lines with text found not to be records
};

// The last `keep` records of the stream, found among its last 2 * keep lines
// that begin with '{' and end with '}'. Memory and work stay bounded by those
// lines however long the file is.
StagedRecords ReadStagingRecords(std::istream& in, size_t keep);

// Reads the staging file (missing or unreadable: nothing) and leaves it as it
// is: its records stay on disk until they are delivered or written back.
StagedRecords LoadStagingFile(const std::string& path, size_t keep);

// Replaces the file with one record per line, oldest first. The text goes to a
// temporary file beside it that is then renamed over the old one, so a crash
// midway leaves either the old file or the new one, never half of one.
bool WriteStagingFile(const std::string& path, const std::vector<std::string_view>& records);

}  // namespace event_sdk
