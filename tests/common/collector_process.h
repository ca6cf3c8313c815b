#pragma once
// The statistics collector of the build (lexivar-collector) as a child of the
// test: on a loopback port it picks and announces itself, writing what it
// receives into a folder of the test's, stopped with its owner.

#include <filesystem>
#include <string>
#include <vector>

#include "common/child_process.h"

namespace lexivar::test {

class CollectorProcess final {
public:
    // Starts the collector writing into `folder` (records.jsonl, requests.jsonl)
    // with `extraArguments` after ours (a later "--out" wins) and waits until it
    // names its port; throws std::runtime_error when it does not start.
    explicit CollectorProcess(const std::filesystem::path& folder,
                              const std::vector<std::string>& extraArguments = {});
    ~CollectorProcess();
    CollectorProcess(const CollectorProcess&) = delete;
    CollectorProcess& operator=(const CollectorProcess&) = delete;

    // The statistics address to hand to the installer or the event SDK.
    std::string Url() const;
    // Every record received so far, one JSON text each, in arrival order.
    std::vector<std::string> Records() const;
    // One JSON text per request: status, records, cookie, user_agent, content_type.
    std::vector<std::string> Requests() const;

private:
    std::filesystem::path m_records;
    std::filesystem::path m_requests;
    ChildProcess m_child;
    int m_port = 0;
};

}  // namespace lexivar::test
