/*
 * Serves scripted HTTP faults to download tests on a loopback port, where each path maps to a
 * FaultRoute that says which body to serve and which failures to inject. The single handler is
 * registered for GET, checks req.method for HEAD, records each request and then answers from a
 * copy of the route taken under the mutex: a status, a redirect, an endless or chunked stream, or
 * a ranged body. Counted faults are decremented through TakeOne. UseUp removes the drop, stall,
 * drip and corruption points a GET takes on, so a retry sees the route without them. A ranged body
 * is sent through a Plan fixed per request, which SendPiece consults piece by piece.
 */
#include "common/fault_server.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <charconv>

namespace lexivar::test {

namespace {

constexpr std::uint64_t kChunk = 64 * 1024;

// first and count select the bytes to send; partial selects 206 with Content-Range, and a range
// that is not satisfiable becomes 416.
struct ByteRange {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    bool partial = false;
    bool satisfiable = true;
};

// Only the single-range forms a download client sends: "bytes=a-b", "bytes=a-", "bytes=-n".
ByteRange ParseRange(const std::string& header, std::uint64_t size) {
    // Anything not understood falls back to the whole body with 200, just as if the Range header
    // were ignored.
    ByteRange whole{0, size, false, true};
    const std::string prefix = "bytes=";
    if (header.rfind(prefix, 0) != 0 || header.find(',') != std::string::npos) return whole;
    std::string bounds = header.substr(prefix.size());
    size_t dash = bounds.find('-');
    if (dash == std::string::npos) return whole;
    auto number = [](const std::string& text, std::uint64_t& out) {
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        // A bound must be non-empty and made only of digits, so "bytes=5x-" parses as having no
        // bounds and yields the whole body.
        return ec == std::errc() && ptr == text.data() + text.size() && !text.empty();
    };
    std::uint64_t a = 0, b = 0;
    bool hasA = number(bounds.substr(0, dash), a);
    bool hasB = number(bounds.substr(dash + 1), b);
    if (!hasA && hasB) {  // suffix: the last b bytes
        // With a size of 100, "bytes=-30" gives first 70 and count 30, "bytes=-500" is clamped to
        // all 100 bytes but stays partial, and "bytes=-0" is not satisfiable.
        b = std::min(b, size);
        return {size - b, b, true, b > 0};
    }
    if (!hasA) return whole;
    // A start at or past the end, such as "bytes=100-" on 100 bytes, cannot be served and yields
    // 416.
    if (a >= size) return {a, 0, true, false};
    // The end is clamped to the last byte: "bytes=10-999" on 100 bytes gives first 10 and count
    // 90. A reversed range such as "bytes=50-10" falls back to the whole body.
    std::uint64_t last = hasB ? std::min(b, size - 1) : size - 1;
    if (last < a) return whole;
    return {a, last - a + 1, true, true};
}

// What one response sends, fixed when the request arrives so that concurrent
// requests each use up their own faults.
struct Plan {
    std::shared_ptr<const std::string> body;
    std::uint64_t first = 0;
    // Absolute offsets into body; each is set only when it lies inside this response's range.
    std::optional<std::uint64_t> dropAt;
    std::optional<std::uint64_t> stallAt;
    std::chrono::milliseconds stallFor{0};
    std::optional<std::uint64_t> dripAt;
    // The drip stretch starts at dripAt and is dripPieces pieces of dripBytes each, with a wait of
    // dripEvery before each piece.
    std::uint64_t dripBytes = 1;
    int dripPieces = 0;
    std::chrono::milliseconds dripEvery{0};
    std::optional<std::uint64_t> corruptAt;
    // Shared with the server, so its destructor cuts stalls short and ends bodies that are still
    // being sent.
    std::shared_ptr<std::atomic<bool>> stopping;
};

// Sleeps in steps of 5 ms, so a server that is stopping ends a stall within about 5 ms instead of
// after its full duration.
void Stall(std::chrono::milliseconds duration, const std::atomic<bool>& stopping) {
    auto until = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < until && !stopping.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Sends the next piece of [first, first + count) starting at absolute `pos`.
bool SendPiece(Plan& plan, std::uint64_t pos, std::uint64_t remaining, httplib::DataSink& sink) {
    // Each piece is cut to end exactly at the next fault point, so the next call meets that point
    // at its start.
    std::uint64_t n = std::min(kChunk, remaining);
    if (plan.dropAt) {
        if (*plan.dropAt <= pos) return false;  // closing here leaves the body short
        n = std::min(n, *plan.dropAt - pos);
    }
    if (plan.dripAt) {
        const std::uint64_t dripEnd =
            *plan.dripAt + plan.dripBytes * static_cast<std::uint64_t>(plan.dripPieces);
        // Inside the drip stretch each call waits first and then sends up to the next dripBytes
        // boundary. With dripAt 1000, dripBytes 10 and 3 pieces, positions 1000, 1010 and 1020
        // each send 10 bytes, and from 1030 on pieces are full size again.
        if (pos < *plan.dripAt) {
            n = std::min(n, *plan.dripAt - pos);
        } else if (pos < dripEnd) {
            Stall(plan.dripEvery, *plan.stopping);
            n = std::min(n, plan.dripBytes - (pos - *plan.dripAt) % plan.dripBytes);
        }
    }
    if (plan.stallAt) {
        // The stall happens only once: resetting stallAt keeps later pieces of this response from
        // stopping again.
        if (*plan.stallAt == pos) {
            Stall(plan.stallFor, *plan.stopping);
            plan.stallAt.reset();
        } else if (*plan.stallAt > pos) {
            n = std::min(n, *plan.stallAt - pos);
        }
    }
    // Checked after the waits, so a server that stops during one of them ends the body short
    // instead of writing more.
    if (plan.stopping->load()) return false;
    const char* data = plan.body->data() + pos;
    if (plan.corruptAt && *plan.corruptAt >= pos && *plan.corruptAt < pos + n) {
        std::string copy(data, n);
        // The byte is flipped in a copy, so the shared body stays intact for other requests.
        copy[*plan.corruptAt - pos] ^= 0x5A;
        return sink.write(copy.data(), copy.size());
    }
    return sink.write(data, n);
}

}  // namespace

struct FaultServerHandler {
    static void Handle(FaultServer& self, const httplib::Request& req, httplib::Response& res);
};

void FaultServerHandler::Handle(FaultServer& self, const httplib::Request& req, httplib::Response& res) {
    // A local copy, so that a failed If-Range match can clear it without touching the request.
    std::string rangeHeader = req.get_header_value("Range");
    // Recorded before anything else, including requests for unknown paths and requests answered
    // with a fault.
    self.Record({req.method, req.path, rangeHeader, req.get_header_value("If-Range"),
                 std::chrono::steady_clock::now()});
    // Ranges are answered here, not by the library, so that ignoring them is possible.
    const_cast<httplib::Request&>(req).ranges.clear();

    // A copy: the counts read from route below are those at arrival, while the decrements go
    // through TakeOne on the stored route.
    std::optional<FaultRoute> route = self.Take(req.path);
    if (!route) {
        res.status = 404;
        res.set_content("no such route", "text/plain");
        return;
    }
    if (!route->location.empty()) {
        res.set_redirect(route->location, 302);
        return;
    }
    auto retryAfter = [&] {
        if (!route->retryAfter.empty()) res.set_header("Retry-After", route->retryAfter);
    };
    // Status routes answer every request alike and use up no counter.
    if (route->status != 200) {
        retryAfter();
        res.status = route->status;
        res.set_content("fault server status", "text/plain");
        return;
    }
    // failHeads and stallHeads count only HEAD requests; each one that hits them uses one up.
    if (req.method == "HEAD" && route->failHeads > 0 && self.TakeOne(req.path, &FaultRoute::failHeads)) {
        retryAfter();
        res.status = route->failStatus;
        res.set_content("fault server failure", "text/plain");
        return;
    }
    if (req.method == "HEAD" && route->stallHeads > 0 && self.TakeOne(req.path, &FaultRoute::stallHeads))
        Stall(route->stallFor, *self.m_stopping);
    const std::uint64_t size = route->body->size();
    // A HEAD can be answered with headEtag instead of etag, while If-Range is always compared with
    // etag.
    if (!route->etag.empty())
        res.set_header("ETag",
                       req.method == "HEAD" && !route->headEtag.empty() ? route->headEtag : route->etag);
    // An If-Range that differs from etag gets the whole body with 200, as for a resource that has
    // changed.
    if (req.has_header("If-Range") && req.get_header_value("If-Range") != route->etag) rangeHeader.clear();
    // headLength answers a HEAD with a Content-Length that need not match the body.
    if (req.method == "HEAD" && route->headLength) {
        res.status = 200;
        res.set_header("Content-Length", std::to_string(*route->headLength));
        return;
    }
    // An endless GET repeats the body from offset modulo its size and adds the bytes it sends to
    // m_endlessBytes. It ends only when the server stops, the body is empty or a write fails. For
    // a 100-byte body, offset 250 sends bytes 50 to 99.
    if (req.method == "GET" && route->endless) {
        res.status = 200;
        res.set_chunked_content_provider(
            "application/octet-stream",
            [body = route->body, stopping = self.m_stopping, count = self.m_endlessBytes](
                size_t offset, httplib::DataSink& sink) {
                if (stopping->load() || body->empty()) return false;
                const size_t at = offset % body->size();
                const size_t n = std::min<size_t>(kChunk, body->size() - at);
                if (!sink.write(body->data() + at, n)) return false;
                *count += n;
                return true;
            });
        return;
    }
    // A chunked GET is sent without a Content-Length and ignores both Range and every fault.
    if (req.method == "GET" && route->chunked) {
        res.status = 200;
        res.set_chunked_content_provider(
            "application/octet-stream", [body = route->body](size_t offset, httplib::DataSink& sink) {
                if (offset < body->size())
                    return sink.write(body->data() + offset, std::min<size_t>(kChunk, body->size() - offset));
                sink.done();
                return true;
            });
        return;
    }
    // ignoreRange answers with the whole body and 200 even when a Range header was sent.
    ByteRange range = route->ignoreRange ? ByteRange{0, size, false, true} : ParseRange(rangeHeader, size);
    if (!range.satisfiable) {
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        return;
    }
    std::optional<std::uint64_t> drop;
    // Only the first drop point inside the requested range applies; drop points outside it are
    // left for other requests.
    if (req.method == "GET")
        for (std::uint64_t at : route->dropAt)
            if (at >= range.first && at < range.first + range.count) {
                drop = at;
                break;
            }
    // A request that reaches a drop point drops; scripted failures hit the others.
    if (req.method == "GET" && !drop && route->failTimes > 0 &&
        self.TakeOne(req.path, &FaultRoute::failTimes)) {
        retryAfter();
        res.status = route->failStatus;
        res.set_content("fault server failure", "text/plain");
        return;
    }
    res.status = range.partial ? 206 : 200;
    res.set_header("Accept-Ranges", "bytes");
    if (range.partial)
        res.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                            std::to_string(range.first + range.count - 1) + "/" +
                                            std::to_string(size));
    // An empty body requested without a usable Range gets empty content, and the content provider
    // below is not set up.
    if (range.count == 0) {
        res.set_content("", "application/octet-stream");
        return;
    }
    auto plan = std::make_shared<Plan>();
    plan->body = route->body;
    plan->first = range.first;
    plan->stopping = self.m_stopping;
    // HEAD requests take on no fault, so their plan keeps none.
    if (req.method == "GET") {
        const std::uint64_t end = range.first + range.count;
        plan->dropAt = drop;
        // Stall and drip points are used only when they lie inside this range; otherwise they stay
        // for a request that does cover them.
        if (route->stallAt && *route->stallAt >= range.first && *route->stallAt < end) {
            plan->stallAt = route->stallAt;
            plan->stallFor = route->stallFor;
        }
        if (route->dripAt && *route->dripAt >= range.first && *route->dripAt < end && route->dripPieces > 0 &&
            route->dripBytes > 0) {
            plan->dripAt = route->dripAt;
            plan->dripBytes = route->dripBytes;
            plan->dripPieces = route->dripPieces;
            plan->dripEvery = route->dripEvery;
        }
        // corruptAt is not checked against the range, so a response whose range misses it still
        // uses up one of corruptTimes.
        if (route->corruptTimes > 0) plan->corruptAt = route->corruptAt;
        // Runs when the response is planned, not when it is sent, so a concurrent request already
        // sees the route without these faults.
        self.UseUp(req.path, plan->dropAt, plan->stallAt.has_value(), plan->dripAt.has_value(),
                   plan->corruptAt.has_value());
    }
    res.set_content_provider(range.count, "application/octet-stream",
                             [plan](size_t offset, size_t length, httplib::DataSink& sink) {
                                 // offset counts from the start of the response, and plan->first
                                 // turns it into a position in the body.
                                 return SendPiece(*plan, plan->first + offset, length, sink);
                             });
}

// These helpers build a FaultRoute with one field set and the rest left at their defaults; tests
// set further fault fields on the returned copy.
FaultRoute Serve(std::shared_ptr<const std::string> body) {
    FaultRoute route;
    route.body = std::move(body);
    return route;
}

FaultRoute Status(int status) {
    FaultRoute route;
    route.status = status;
    return route;
}

FaultRoute Redirect(std::string location) {
    FaultRoute route;
    route.location = std::move(location);
    return route;
}

// m_stopping and m_endlessBytes are shared pointers because the content providers hold them and
// run after Handle has returned.
FaultServer::FaultServer(int port)
    : m_server(std::make_unique<httplib::Server>()),
      m_stopping(std::make_shared<std::atomic<bool>>(false)),
      m_endlessBytes(std::make_shared<std::atomic<std::uint64_t>>(0)) {
    m_server->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        FaultServerHandler::Handle(*this, req, res);
    });
    if (port == 0)
        m_port = m_server->bind_to_any_port("127.0.0.1");
    else
        m_port = m_server->bind_to_port("127.0.0.1", port) ? port : 0;
    // Connections that arrive before the accept loop runs wait in the backlog.
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
}

// The stop flag is set before stop(), so that stalls and endless streams in handler threads end
// and join can return.
FaultServer::~FaultServer() {
    m_stopping->store(true);
    m_server->stop();
    m_thread.join();
}

void FaultServer::Route(const std::string& path, FaultRoute route) {
    std::lock_guard lock(m_mutex);
    // Assigning a route replaces its counters and fault points with the new route's.
    m_routes[path] = std::move(route);
}

std::string FaultServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::optional<FaultRoute> FaultServer::Take(const std::string& path) {
    std::lock_guard lock(m_mutex);
    auto it = m_routes.find(path);
    if (it == m_routes.end()) return std::nullopt;
    return it->second;
}

bool FaultServer::TakeOne(const std::string& path, int FaultRoute::*counter) {
    std::lock_guard lock(m_mutex);
    auto it = m_routes.find(path);
    // The check and the decrement happen under one lock, so two concurrent requests cannot both
    // take the last failure.
    if (it == m_routes.end() || it->second.*counter <= 0) return false;
    --(it->second.*counter);
    return true;
}

// The faults a GET has taken on do not hit the next request again.
void FaultServer::UseUp(const std::string& path, std::optional<std::uint64_t> drop, bool stalled,
                        bool dripped, bool corrupted) {
    std::lock_guard lock(m_mutex);
    auto it = m_routes.find(path);
    if (it == m_routes.end()) return;
    FaultRoute& route = it->second;
    // std::erase removes every equal entry, so a drop point listed twice is used up at once.
    if (drop) std::erase(route.dropAt, *drop);
    if (stalled) route.stallAt.reset();
    if (dripped) route.dripAt.reset();
    if (corrupted) --route.corruptTimes;
}

void FaultServer::Record(SeenRequest request) {
    std::lock_guard lock(m_mutex);
    m_requests.push_back(std::move(request));
}

std::vector<SeenRequest> FaultServer::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

// Filters a copy taken under the lock: Requests("GET", "/file") lists only the GETs of that path,
// in the order they were recorded.
std::vector<SeenRequest> FaultServer::Requests(const std::string& method, const std::string& path) const {
    std::vector<SeenRequest> out;
    for (SeenRequest& r : Requests())
        if (r.method == method && r.path == path) out.push_back(r);
    return out;
}

}  // namespace lexivar::test
