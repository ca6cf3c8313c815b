// Side-by-side throughput of the downloaders and the file digest against the
// usual tools, on a loopback nginx, median of five runs each:
//   lexivar-fetch --type=1   vs  curl -o
//   lexivar-fetch --type=3   vs  aria2c -x2 -s2
//   Utils::FileMd5           vs  md5sum
// plus the peak resident memory of lexivar-fetch.
//
// The single-stream downloader checks the package's MD5 as part of the
// download, and MD5 runs on one core at a fixed speed; two more rows show
// where that leaves it: the same download from an address without a digest
// against curl -o, and the checked download against curl -o followed by md5sum.
// The next row is the bound a checked download cannot pass: `openssl md5` over
// the same file, run right after each download (page cache warm). The last
// row is what the signature costs: the checked download (MD5 and the
// publisher's signature over the SHA-256) against the same download with
// --key=none (MD5 only), run one after the other in each round.
//
// Then the processor time each of them took (user + system seconds of the
// program alone, the server's own work not counted) per gibibyte: the signed
// download against `openssl md5` plus `openssl sha256` over the same file,
// the two digests it cannot do without, as the median of the ratios of the
// rounds. Processor time stays steady on a machine shared with other work,
// where wall time does not.
//
//   download_bench [size in MiB, default 1024]
//   download_bench --cpu [MiB]     only the processor-time rows, quicker
//   download_bench --serve [MiB]   stages the package, starts the server,
//                                  prints the addresses and keeps serving
//                                  until its standard input ends (to watch
//                                  a download under a profiler)

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/nginx_server.h"
#include "common/test_files.h"
#include "utils/Files.h"
#include "utils/Text.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace lexivar::test;

namespace {

constexpr int kRuns = 5;

struct Sample {
    double seconds = 0;
    double cpuSeconds = 0;  // user + system of the program and what it waited for
    long maxRssKiB = 0;
    bool ok = false;
};

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

Sample RunTool(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    Sample sample;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        sample.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        sample.maxRssKiB = usage.ru_maxrss;
        sample.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    }
    posix_spawn_file_actions_destroy(&actions);
    sample.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return sample;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Series {
    std::vector<double> seconds;
    std::vector<double> cpuSeconds;
    long peakRssKiB = 0;
    bool ok = true;
    void Add(const Sample& s) {
        seconds.push_back(s.seconds);
        cpuSeconds.push_back(s.cpuSeconds);
        peakRssKiB = std::max(peakRssKiB, s.maxRssKiB);
        ok = ok && s.ok;
    }
};

void Report(const char* ours, const Series& a, const char* peer, const Series& b, double mib) {
    const double oursRate = mib / Median(a.seconds);
    const double peerRate = mib / Median(b.seconds);
    std::printf("%-24s %8.1f MiB/s   %-18s %8.1f MiB/s   ratio %.2f%s\n", ours, oursRate, peer, peerRate,
                oursRate / peerRate, a.ok && b.ok ? "" : "   (a run failed)");
}

// Processor seconds per GiB of `ours` against `peer`, and the median of the
// ratios of the rounds (each pair ran back to back, under the same load).
void ReportCpu(const char* ours, const Series& a, const char* peer, const Series& b, double mib) {
    std::vector<double> ratios;
    for (size_t i = 0; i < a.cpuSeconds.size() && i < b.cpuSeconds.size(); ++i)
        ratios.push_back(b.cpuSeconds[i] > 0 ? a.cpuSeconds[i] / b.cpuSeconds[i] : 0.0);
    const double perGiB = 1024.0 / mib;
    std::printf("%-24s %6.2f CPU s/GiB   %-26s %6.2f CPU s/GiB   ratio %.2f%s\n", ours,
                Median(a.cpuSeconds) * perGiB, peer, Median(b.cpuSeconds) * perGiB, Median(ratios),
                a.ok && b.ok ? "" : "   (a run failed)");
}

// The two digest runs of one round as one sample: what hashing the file with
// both costs the tools made for it.
Sample Sum(const Sample& a, const Sample& b) {
    return {a.seconds + b.seconds, a.cpuSeconds + b.cpuSeconds, std::max(a.maxRssKiB, b.maxRssKiB),
            a.ok && b.ok};
}

}  // namespace

int main(int argc, char** argv) {
    int next = 1;
    const std::string_view mode = argc > 1 && argv[1][0] == '-' ? argv[next++] : "";
    if (!mode.empty() && mode != "--cpu" && mode != "--serve") {
        std::fprintf(stderr, "usage: download_bench [--cpu|--serve] [MiB]\n");
        return 2;
    }
    const std::uint64_t mib = argc > next ? std::strtoull(argv[next], nullptr, 10) : 1024;
    const fs::path dir = ScratchDir("download-bench");
    const StagedPackage package = StagePackage(dir / "www", mib << 20);
    NginxServer nginx({dir / "www", dir / "nginx", {{kPackageRoute, package.path}}});
    const std::string url = nginx.Url(kPackageRoute);
    // The same bytes at an address with no 32-character segment: nothing to check.
    fs::create_directories(dir / "www/plain");
    fs::create_hard_link(dir / "www" / package.path.substr(1), dir / "www/plain/LexivarSetup.exe");
    fs::create_hard_link(dir / "www" / (package.path.substr(1) + ".sig"),
                         dir / "www/plain/LexivarSetup.exe.sig");
    const std::string plainUrl = nginx.Url("/plain/LexivarSetup.exe");
    const std::string fetch = std::string(LEXIVAR_BUILD_DIR) + "/lexivar-fetch";
    const fs::path out = dir / "out";
    fs::create_directories(out);
    const std::string target = (out / "package.exe").string();

    const std::string staged = (dir / "www" / package.path.substr(1)).string();
    if (mode == "--serve") {
        std::printf("checked and signed: %s\nno digest: %s\nthe file: %s\nserving until the input ends\n",
                    url.c_str(), plainUrl.c_str(), staged.c_str());
        std::fflush(stdout);
        std::string line;
        while (std::getline(std::cin, line)) {
        }
        fs::remove_all(dir);
        return 0;
    }
    if (mode == "--cpu") {
        Series signed_, md5Only, digests;
        for (int run = 0; run < kRuns; ++run) {
            signed_.Add(RunTool({fetch, "--type=1", url, target}));
            fs::remove(target);
            md5Only.Add(RunTool({fetch, "--type=1", "--key=none", url, target}));
            fs::remove(target);
            digests.Add(Sum(RunTool({"openssl", "md5", staged}), RunTool({"openssl", "sha256", staged})));
        }
        std::printf("%llu MiB over loopback nginx, median of %d runs\n", static_cast<unsigned long long>(mib),
                    kRuns);
        ReportCpu("--type=1, signed", signed_, "openssl md5 + openssl sha256", digests,
                  static_cast<double>(mib));
        ReportCpu("--type=1 --key=none", md5Only, "openssl md5 + openssl sha256", digests,
                  static_cast<double>(mib));
        fs::remove_all(dir);
        return 0;
    }
    Series single, curl, multi, aria, digest, md5sum, plain, curlThenMd5, opensslMd5, opensslBoth, unsigned_;
    for (int run = 0; run < kRuns; ++run) {
        single.Add(RunTool({fetch, "--type=1", url, target}));
        fs::remove(target);
        unsigned_.Add(RunTool({fetch, "--type=1", "--key=none", url, target}));
        fs::remove(target);
        const Sample md5 = RunTool({"openssl", "md5", staged});
        opensslMd5.Add(md5);
        opensslBoth.Add(Sum(md5, RunTool({"openssl", "sha256", staged})));
        plain.Add(RunTool({fetch, "--type=1", plainUrl, target}));
        fs::remove(target);
        const Sample fetched = RunTool({"curl", "-s", "-L", "-o", target, url});
        curl.Add(fetched);
        Sample checked = RunTool({"md5sum", target});
        checked.seconds += fetched.seconds;
        checked.ok = checked.ok && fetched.ok;
        curlThenMd5.Add(checked);
        fs::remove(target);
        multi.Add(RunTool({fetch, "--type=3", url, target}));
        fs::remove(target);
        aria.Add(RunTool({"aria2c", "-q", "-x2", "-s2", "--allow-overwrite=true",
                          "--auto-file-renaming=false", "-d", out.string(), "-o", "package.exe", url}));
        fs::remove(target);
    }
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const bool same = Utils::FileMd5(staged) == package.md5;
        digest.Add(
            {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0, same});
        md5sum.Add(RunTool({"md5sum", staged}));
    }

    std::printf("%llu MiB over loopback nginx, median of %d runs\n", static_cast<unsigned long long>(mib),
                kRuns);
    Report("lexivar-fetch --type=1", single, "curl -o", curl, static_cast<double>(mib));
    Report("lexivar-fetch --type=3", multi, "aria2c -x2 -s2", aria, static_cast<double>(mib));
    Report("Utils::FileMd5", digest, "md5sum", md5sum, static_cast<double>(mib));
    Report("--type=1, no digest", plain, "curl -o", curl, static_cast<double>(mib));
    Report("lexivar-fetch --type=1", single, "curl -o; md5sum", curlThenMd5, static_cast<double>(mib));
    Report("lexivar-fetch --type=1", single, "openssl md5", opensslMd5, static_cast<double>(mib));
    Report("--type=1, signed", single, "--type=1 --key=none", unsigned_, static_cast<double>(mib));
    ReportCpu("--type=1, signed", single, "openssl md5 + openssl sha256", opensslBoth,
              static_cast<double>(mib));
    ReportCpu("--type=1 --key=none", unsigned_, "openssl md5 + openssl sha256", opensslBoth,
              static_cast<double>(mib));
    ReportCpu("--type=1, no digest", plain, "curl -o", curl, static_cast<double>(mib));
    std::printf("peak RSS of lexivar-fetch: --type=1 %.1f MiB, --type=3 %.1f MiB\n",
                single.peakRssKiB / 1024.0, multi.peakRssKiB / 1024.0);
    fs::remove_all(dir);
    return 0;
}
