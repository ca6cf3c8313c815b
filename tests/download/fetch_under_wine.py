#!/usr/bin/python3
"""The three downloaders of the Windows build, run as lexivar-fetch.exe under
Wine against a local HTTP server that misbehaves on purpose.

    fetch_under_wine.py --exe FETCH_EXE --scratch DIR -- WINE_RUN...

Wine's programs share the host's loopback, so the server is an ordinary one
here. Every case ends with the program's exit code (0 after 1003, 1 after
1004) and, for a success, the file's MD5; the server's request log shows how
the downloader got there. Fails, saying which case, on the first mismatch.
"""
import hashlib
import http.server
import os
import subprocess
import sys
import threading

SIZE = (2 << 20) + 12345  # above the single-stream downloader's 1 MiB floor
BODY = bytes((i * 7 + (i >> 11)) & 0xFF for i in range(SIZE))
MD5 = hashlib.md5(BODY).hexdigest()
DAMAGED = BODY[:1000] + bytes([BODY[1000] ^ 0xFF]) + BODY[1001:]
RUN_BOUND_S = 180


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self):
        super().__init__(("127.0.0.1", 0), Handler)
        self.lock = threading.Lock()
        self.log = []  # (method, scenario, range header)
        self.seen = {}  # scenario -> requests so far

    def count(self, method, scenario, byte_range):
        with self.lock:
            self.log.append((method, scenario, byte_range))
            self.seen[scenario] = self.seen.get(scenario, 0) + 1
            return self.seen[scenario]

    def requests(self, scenario):
        with self.lock:
            return [entry for entry in self.log if entry[1] == scenario]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_HEAD(self):
        self.answer(head=True)

    def do_GET(self):
        self.answer(head=False)

    def answer(self, head):
        parts = self.path.split("/")  # "", scenario, md5, file name
        if len(parts) != 4:
            return self.status(404)
        scenario = parts[1]
        byte_range = self.headers.get("Range")
        nth = self.server.count(self.command, scenario, byte_range)
        if scenario == "gone":
            return self.status(404)
        if scenario == "busy" and nth == 1:
            return self.status(503, {"Retry-After": "1"})
        body = DAMAGED if scenario == "damaged" else BODY
        start, end = 0, len(body) - 1
        if byte_range and byte_range.startswith("bytes="):
            first, _, last = byte_range[6:].partition("-")
            start = int(first) if first else 0
            end = min(int(last), end) if last else end
        code = 206 if byte_range else 200
        headers = {"Content-Length": str(end - start + 1), "Accept-Ranges": "bytes"}
        if byte_range:
            headers["Content-Range"] = "bytes %d-%d/%d" % (start, end, len(body))
        self.send_response(code)
        for name, value in headers.items():
            self.send_header(name, value)
        self.end_headers()
        if head:
            return
        chunk = body[start : end + 1]
        # The first body of "cut" stops halfway and the connection drops.
        if scenario == "cut" and self.server.seen.get("cut-bodies", 0) == 0:
            with self.server.lock:
                self.server.seen["cut-bodies"] = 1
            self.wfile.write(chunk[: len(chunk) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        self.wfile.write(chunk)

    def status(self, code, headers=None):
        self.send_response(code)
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        self.send_header("Content-Length", "0")
        self.end_headers()


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def fetch(wine, exe, download_type, url, target):
    command = wine + [exe, "--type=%d" % download_type, "--key=none", url, windows_path(target)]
    done = subprocess.run(command, capture_output=True, text=True, timeout=RUN_BOUND_S)
    return done.returncode, done.stdout + done.stderr


def main():
    args = sys.argv[1:]
    split = args.index("--")
    options = dict(zip(args[0:split:2], args[1:split:2]))
    wine = args[split + 1 :]
    exe, scratch = options["--exe"], options["--scratch"]
    os.makedirs(scratch, exist_ok=True)

    server = Server()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d" % server.server_address[1]
    failures = []

    # (scenario, exit code, whether the file is the package afterwards)
    cases = [
        ("fine", 0, True),
        ("busy", 0, True),  # 503 with Retry-After: retried
        ("gone", 1, False),  # 404: ended after the one request, no retry
        ("cut", 0, True),  # the connection drops halfway: retried (resumed where it can be)
        ("damaged", 1, False),  # the MD5 differs: retried once, then refused and deleted
    ]
    for download_type in (1, 2, 3):
        for scenario, want_code, want_package in cases:
            name = "%s-type%d" % (scenario, download_type)
            with server.lock:
                server.log = [e for e in server.log if e[1] != scenario]
                server.seen = {}
            target = os.path.join(scratch, name + ".exe")
            for stale in (target, target + ".part"):
                if os.path.exists(stale):
                    os.remove(stale)
            url = "%s/%s/%s/setup.exe" % (base, scenario, MD5)
            code, output = fetch(wine, exe, download_type, url, target)
            requests = server.requests(scenario)
            problems = []
            if code != want_code:
                problems.append("exit code %d, wanted %d" % (code, want_code))
            have_package = os.path.exists(target) and hashlib.md5(open(target, "rb").read()).hexdigest() == MD5
            if have_package != want_package:
                problems.append("the package is %s" % ("there" if have_package else "not there"))
            if scenario == "gone" and len(requests) != 1:
                problems.append("%d requests for a 404, wanted 1" % len(requests))
            if scenario == "busy" and len(requests) < 2:
                problems.append("the 503 was not retried")
            if scenario == "cut" and download_type == 1 and not any(r[2] and not r[2].startswith("bytes=0-") for r in requests):
                problems.append("the single-stream retry did not resume with a Range")
            if scenario == "damaged" and os.path.exists(target):
                problems.append("the damaged package was left behind")
            status = "ok" if not problems else "FAILED: " + "; ".join(problems)
            print("%-14s %s (%d requests)" % (name, status, len(requests)), flush=True)
            if problems or os.environ.get("FETCH_VERBOSE"):
                print("  requests: %s\n  output:\n%s" % (requests, output), flush=True)
            if problems:
                failures.append(name)
    server.shutdown()
    if failures:
        print("failed: " + ", ".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
