/*
 * Starts the build's collector as a ChildProcess writing to two JSON-lines files in the test's
 * folder, learns its port from its first line of output, and reads those files back on demand. The
 * two paths are declared before m_child, so they already hold their values when the arguments for
 * the child are built from them. A collector that names no port within ten seconds is killed, and
 * its standard error becomes the exception text. The destructor asks it to stop with SIGTERM and
 * lets Finish kill it if it is still running after ten seconds.
 */
#include "common/collector_process.h"

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace lexivar::test {
namespace {

// Empty lines are skipped, so a trailing newline adds no entry. A file that does not exist yet
// gives an empty list, because the first getline already fails.
std::vector<std::string> Lines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

std::vector<std::string> Arguments(const std::filesystem::path& records,
                                   const std::filesystem::path& requests,
                                   const std::vector<std::string>& extra) {
    // With port 0 the collector picks a free port itself and prints it, so tests that run in
    // parallel do not collide.
    std::vector<std::string> argv = {std::string(LEXIVAR_BUILD_DIR) + "/lexivar-collector",
                                     "--port",
                                     "0",
                                     "--out",
                                     records.string(),
                                     "--log",
                                     requests.string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
}

}  // namespace

CollectorProcess::CollectorProcess(const std::filesystem::path& folder,
                                   const std::vector<std::string>& extraArguments)
    : m_records(folder / "records.jsonl"),
      m_requests(folder / "requests.jsonl"),
      m_child(Arguments(m_records, m_requests, extraArguments)) {
    // Its first line names the port it listens on: "listening on 127.0.0.1:PORT".
    const std::optional<std::string> line = m_child.ReadLine(std::chrono::seconds(10));
    const size_t colon = line ? line->rfind(':') : std::string::npos;
    if (colon != std::string::npos) m_port = std::atoi(line->c_str() + colon + 1);
    if (m_port <= 0) {
        // Killed first so that Finish returns with whatever the child wrote to standard error
        // instead of waiting out its five seconds.
        m_child.Signal(SIGKILL);
        throw std::runtime_error("lexivar-collector did not start: " +
                                 m_child.Finish(std::chrono::seconds(5)).err);
    }
}

CollectorProcess::~CollectorProcess() {
    m_child.Signal(SIGTERM);
    m_child.Finish(std::chrono::seconds(10));
}

std::string CollectorProcess::Url() const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/collect?project=pc";
}

std::vector<std::string> CollectorProcess::Records() const { return Lines(m_records); }

std::vector<std::string> CollectorProcess::Requests() const { return Lines(m_requests); }

}  // namespace lexivar::test
