#!/usr/bin/python3
"""Runs a Windows test program of the event SDK's sender under Wine against a
statistics collector on this machine's loopback, which Wine's programs share.

    collector_under_wine.py --log DIR -- WINE_RUN... PROGRAM [ARGS...]

The collector takes batches as the real one does (POST, "data_list=" +
percent-encoded Base64 of gzip of a JSON array, "&gzip=1") and answers 200
for a batch it kept. The first path segment names a scenario of the test's
own choosing; its leading word says how the collector behaves:

    ok-...        every batch is kept
    fail500-...   the first batch is answered 500 (and not kept), later ones kept
    stall-...     no answer at all for 30 s, then the connection drops
    garbage-...   an answer that is not HTTP

Each request is appended to DIR/<scenario>.jsonl as one JSON object:
{"status": N, "records": [...], "cookie": "...", "user_agent": "..."}.
The program gets the collector's address in LEXIVAR_TEST_COLLECTOR
("http://127.0.0.1:PORT") and the folder in LEXIVAR_TEST_COLLECTOR_LOG (as a
Windows path); its exit status is ours.
"""
import base64
import gzip
import http.server
import json
import os
import subprocess
import sys
import threading
import time
import urllib.parse

RUN_BOUND_S = 600
STALL_S = 30


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, log_dir):
        super().__init__(("127.0.0.1", 0), Handler)
        self.log_dir = log_dir
        self.lock = threading.Lock()
        self.seen = {}  # scenario -> requests so far

    def record(self, scenario, entry):
        with self.lock:
            self.seen[scenario] = self.seen.get(scenario, 0) + 1
            with open(os.path.join(self.log_dir, scenario + ".jsonl"), "a", encoding="utf-8") as log:
                log.write(json.dumps(entry, ensure_ascii=False) + "\n")

    def count(self, scenario):
        with self.lock:
            return self.seen.get(scenario, 0)


def decode(body):
    """The records of one batch, or None when the body is not one."""
    try:
        form = urllib.parse.parse_qs(body.decode("ascii"), strict_parsing=True)
        if form.get("gzip") != ["1"] or len(form.get("data_list", [])) != 1:
            return None
        records = json.loads(gzip.decompress(base64.b64decode(form["data_list"][0], validate=True)))
        if not isinstance(records, list):
            return None
        return [json.dumps(r, separators=(",", ":"), ensure_ascii=False) for r in records]
    except (ValueError, OSError, UnicodeDecodeError):
        return None


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_POST(self):
        parts = self.path.split("/")  # "", scenario, "collect?project=pc"
        scenario = parts[1] if len(parts) == 3 and parts[2].startswith("collect") else ""
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length)
        kind = scenario.split("-")[0]
        if kind == "stall":
            time.sleep(STALL_S)
            self.close_connection = True
            return
        if kind == "garbage":
            self.wfile.write(b"\x00\xffnot an answer\r\n\r\n")
            self.close_connection = True
            return
        records = decode(body)
        status = 200 if records is not None and scenario else 400
        if kind == "fail500" and self.server.count(scenario) == 0:
            status = 500
        if scenario:
            self.server.record(scenario, {
                "status": status,
                "records": records if status == 200 else [],
                "cookie": self.headers.get("Cookie", ""),
                "user_agent": self.headers.get("User-Agent", ""),
                "content_type": self.headers.get("Content-Type", ""),
            })
        answer = b'{"code":0}' if status == 200 else b'{"code":1}'
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def main():
    args = sys.argv[1:]
    split = args.index("--")
    options = dict(zip(args[0:split:2], args[1:split:2]))
    command = args[split + 1 :]
    log_dir = options["--log"]
    os.makedirs(log_dir, exist_ok=True)
    for stale in os.listdir(log_dir):
        os.remove(os.path.join(log_dir, stale))

    server = Server(log_dir)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    env = dict(os.environ)
    env["LEXIVAR_TEST_COLLECTOR"] = "http://127.0.0.1:%d" % server.server_address[1]
    env["LEXIVAR_TEST_COLLECTOR_LOG"] = windows_path(log_dir)
    try:
        done = subprocess.run(command, env=env, timeout=RUN_BOUND_S)
    except subprocess.TimeoutExpired:
        print("collector_under_wine: the test program did not end within %d s" % RUN_BOUND_S)
        return 1
    finally:
        server.shutdown()
    return done.returncode


if __name__ == "__main__":
    sys.exit(main())
