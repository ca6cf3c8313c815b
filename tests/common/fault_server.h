#pragma once
// An HTTP server inside the test process whose answers can be made to fail in
// chosen ways: drop the connection at a byte, stall, drip, answer an error
// status, redirect, ignore Range, lie about or hide the length or send the
// wrong bytes.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace lexivar::test {

struct FaultRoute {
    // What a GET of the whole resource returns; HEAD reports its size.
    std::shared_ptr<const std::string> body = std::make_shared<const std::string>();
    int status = 200;      // anything other than 200 answers with this status and a short text
    std::string location;  // non-empty: answer 302 with this Location
    // Absolute offsets: a GET that would send the byte at the first of them sends
    // everything before it, then closes the connection; that offset is used up.
    std::vector<std::uint64_t> dropAt;
    // Pause once for `stallFor` just before sending the byte at `stallAt`.
    std::optional<std::uint64_t> stallAt;
    std::chrono::milliseconds stallFor{0};
    // The next `stallHeads` HEAD requests wait `stallFor` before answering at all.
    int stallHeads = 0;
    // Once, from the byte at `dripAt` on: `dripPieces` pieces of `dripBytes`
    // bytes, each after a pause of `dripEvery`; then the rest at once.
    std::optional<std::uint64_t> dripAt;
    std::uint64_t dripBytes = 1;
    int dripPieces = 0;
    std::chrono::milliseconds dripEvery{0};
    bool ignoreRange = false;                 // always answer 200 with the whole body
    bool chunked = false;                     // GET answers 200 in chunks, announcing no length
    std::optional<std::uint64_t> headLength;  // HEAD claims this Content-Length instead
    // Flip the byte at this offset in the next `corruptTimes` GETs.
    std::optional<std::uint64_t> corruptAt;
    int corruptTimes = 1 << 30;
    // The next `failTimes` GETs that reach no drop point, and the next
    // `failHeads` HEAD requests, answer `failStatus`.
    int failTimes = 0;
    int failHeads = 0;
    int failStatus = 500;
    // Sent as Retry-After with every error answer (`status` and the failures above).
    std::string retryAfter;
    // GET answers 200 in chunks that never end, announcing no length (HEAD still
    // reports the body's size, or `headLength`).
    bool endless = false;
    // Names the body's version: sent as ETag with every answer about it, and a
    // GET whose If-Range differs from it gets the whole body (200).
    std::string etag;
    // What HEAD requests give as ETag instead, as a server whose file changes
    // between the HEAD and the GET does.
    std::string headEtag;
};

// Shorthands for the common routes; set further fields on the result.
FaultRoute Serve(std::shared_ptr<const std::string> body);
FaultRoute Status(int status);
FaultRoute Redirect(std::string location);

struct SeenRequest {
    std::string method;
    std::string path;
    std::string range;  // the Range header as sent, empty when none
    std::string ifRange;
    std::chrono::steady_clock::time_point at;
};

class FaultServer final {
public:
    // Listens on 127.0.0.1 until destroyed, at `port` or, by default, at a
    // free one; Port() is 0 when it could not bind.
    explicit FaultServer(int port = 0);
    ~FaultServer();
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;

    void Route(const std::string& path, FaultRoute route);
    int Port() const { return m_port; }
    std::string Url(const std::string& path) const;

    std::vector<SeenRequest> Requests() const;
    std::vector<SeenRequest> Requests(const std::string& method, const std::string& path) const;
    // Body bytes sent by endless answers so far.
    std::uint64_t EndlessBytes() const { return m_endlessBytes->load(); }

private:
    std::optional<FaultRoute> Take(const std::string& path);
    // Uses up one of the route's `counter` faults; false when none is left.
    bool TakeOne(const std::string& path, int FaultRoute::*counter);
    void UseUp(const std::string& path, std::optional<std::uint64_t> drop, bool stalled, bool dripped,
               bool corrupted);
    void Record(SeenRequest request);

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::map<std::string, FaultRoute> m_routes;
    std::vector<SeenRequest> m_requests;
    std::shared_ptr<std::atomic<bool>> m_stopping;
    std::shared_ptr<std::atomic<std::uint64_t>> m_endlessBytes;
    friend struct FaultServerHandler;
};

}  // namespace lexivar::test
