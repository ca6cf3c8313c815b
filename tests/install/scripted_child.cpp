// A stand-in for the package installer and the uninstaller in tests. It
// records the arguments it got in "<program>.args" (each ended by a NUL, as
// an argument may hold a line break) and then
// follows "<program>.script":
//   out TEXT    write TEXT to standard output (\n, \r, \\ and \xNN escapes) and flush
//   err N       write N bytes to standard error
//   sleep MS    pause
//   wait PATH   pause until PATH exists (at most a minute), so a test decides
//               when the script goes on
//   exit CODE   end with that code
//   mark        create "<program>.done", so a test sees the script got that far
//   signal N    end by signal N (11: as a crash would)
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        if (c == 'n')
            out += '\n';
        else if (c == 'r')
            out += '\r';
        else if (c == 'x' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else
            out += c;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string self = argv[0];
    {
        std::ofstream args(self + ".args", std::ios::trunc);
        for (int i = 1; i < argc; ++i) args << argv[i] << '\0';
    }
    std::ifstream script(self + ".script");
    for (std::string line; std::getline(script, line);) {
        const size_t space = line.find(' ');
        const std::string verb = line.substr(0, space);
        const std::string arg = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (verb == "out") {
            const std::string text = Unescape(arg);
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fflush(stdout);
        } else if (verb == "err") {
            const std::string noise(std::stoul(arg), 'e');
            std::fwrite(noise.data(), 1, noise.size(), stderr);
            std::fflush(stderr);
        } else if (verb == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(arg)));
        } else if (verb == "wait") {
            for (int i = 0; i < 6000 && !std::ifstream(arg); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } else if (verb == "exit") {
            return std::stoi(arg);
        } else if (verb == "mark") {
            std::ofstream(self + ".done") << "done\n";
        } else if (verb == "signal") {
            // No core file for a crash on purpose.
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            std::signal(std::stoi(arg), SIG_DFL);
            std::raise(std::stoi(arg));
        }
    }
    return 0;
}
