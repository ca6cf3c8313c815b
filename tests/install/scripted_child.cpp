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
//   signal N    end by signal N (11: as a crash would); on Windows, which
//               has no signals, end by an access violation whatever N is
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#else
#include <sys/resource.h>

#include <csignal>
#endif

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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

std::filesystem::path Utf8Path(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

#if defined(_WIN32)
std::string Utf8(const wchar_t* text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

// The program's own file and its arguments as the system split them, in
// UTF-8: the C runtime's narrow ones go through the ANSI page, and argv[0]
// is only what the command line called the program.
std::filesystem::path Self() {
    std::vector<wchar_t> name(32768);
    const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    return std::filesystem::path(std::wstring(name.data(), n));
}

std::vector<std::string> Arguments(int, char**) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) args.push_back(Utf8(wide[i]));
    LocalFree(wide);
    return args;
}
#else
std::filesystem::path Self(const char* argv0) { return argv0; }

std::vector<std::string> Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}
#endif

void Crash([[maybe_unused]] int signal) {
#if defined(_WIN32)
    // No error box, no debugger: the process ends with the exception's code.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
#else
    // No core file for a crash on purpose.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
#endif
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
    // What the script writes arrives byte for byte: no "\r" before each "\n".
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    const std::filesystem::path self = Self();
#else
    const std::filesystem::path self = Self(argv[0]);
#endif
    const auto beside = [&self](const char* suffix) {
        std::filesystem::path path = self;
        return path += suffix;
    };
    {
        std::ofstream args(beside(".args"), std::ios::binary | std::ios::trunc);
        for (const std::string& arg : Arguments(argc, argv)) args << arg << '\0';
    }
    std::ifstream script(beside(".script"));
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
            for (int i = 0; i < 6000 && !std::ifstream(Utf8Path(arg)); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } else if (verb == "exit") {
            return std::stoi(arg);
        } else if (verb == "mark") {
            std::ofstream(beside(".done")) << "done\n";
        } else if (verb == "signal") {
            Crash(std::stoi(arg));
        }
    }
    return 0;
}
