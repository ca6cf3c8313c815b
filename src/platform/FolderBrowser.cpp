#include "platform/FolderBrowser.h"

#include "platform/FileSystem.h"
#include "platform/FolderPortal.h"
#include "platform/Paths.h"
#include "platform/Process.h"

#include <vector>

namespace Platform {
namespace {

constexpr int kChildPollMs = 100;
constexpr size_t kMaxOutput = 64 * 1024;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Runs one chooser program and reads the folder it prints. Exit 0 is an
// answer, exit 1 the user's cancel; anything else (no display, a broken
// installation) means it could not ask and the next chooser may.
ChooserAnswer AskProgram(const std::vector<std::string>& arguments, std::stop_token stop) {
    Handle readEnd = kNullHandle, writeEnd = kNullHandle;
    if (!CreatePipe(readEnd, writeEnd)) return {};
    ChildProcess child;
    const int rc = Spawn(arguments, kNullHandle, writeEnd, kNullHandle, "", child);
    CloseHandle(writeEnd);
    if (rc != 0) {
        CloseHandle(readEnd);
        return {};
    }
    std::string output;
    bool stopped = false;
    char buffer[4096];
    for (;;) {
        if (stop.stop_requested()) {
            stopped = true;
            Terminate(child);
            break;
        }
        if (!WaitReadable(readEnd, kChildPollMs)) continue;
        size_t n = 0;
        if (!ReadFile(readEnd, buffer, sizeof buffer, n)) break;
        if (output.size() < kMaxOutput) output.append(buffer, n);
    }
    CloseHandle(readEnd);
    WaitForExit(child);
    if (stopped) return {true, std::nullopt};
    if (child.exitCode == 1) return {true, std::nullopt};
    if (child.exitCode != 0) return {};
    std::string folder = FirstLine(output);
    if (folder.empty() || folder[0] != '/') return {true, std::nullopt};
    return {true, folder};
}

}  // namespace

std::optional<std::string> FileUriToPath(std::string_view uri) {
    constexpr std::string_view kScheme = "file://";
    if (uri.substr(0, kScheme.size()) != kScheme) return std::nullopt;
    uri.remove_prefix(kScheme.size());
    // Only this machine's files: an empty host or "localhost".
    if (uri.substr(0, 9) == "localhost") uri.remove_prefix(9);
    if (uri.empty() || uri[0] != '/') return std::nullopt;
    std::string path;
    for (size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] != '%') {
            path += uri[i];
            continue;
        }
        const int high = i + 2 < uri.size() ? HexValue(uri[i + 1]) : -1;
        const int low = i + 2 < uri.size() ? HexValue(uri[i + 2]) : -1;
        if (high < 0 || low < 0) return std::nullopt;
        const char decoded = static_cast<char>(high * 16 + low);
        // A path cannot carry a NUL; a decoded one would cut it short.
        if (decoded == '\0') return std::nullopt;
        path += decoded;
        i += 2;
    }
    return path;
}

std::string NearestExistingFolder(std::string path) {
    if (path.empty() || path[0] != '/') return {};
    while (path != "/" && !IsDirectory(path)) path = DirectoryPart(path);
    return path;
}

ChooserAnswer BrowseForFolder(const FolderQuestion& question, std::stop_token stop) {
    FolderQuestion asked = question;
    asked.startFolder = NearestExistingFolder(question.startFolder);
    // A stopped question was asked; only its answer no longer counts.
    const ChooserAnswer stopped{true, std::nullopt};
    ChooserAnswer answer = AskPortal(asked, stop);
    if (stop.stop_requested()) return stopped;
    if (answer.shown) return answer;

    const std::string& start = asked.startFolder;
    const std::string parent = asked.parentWindow ? std::to_string(asked.parentWindow) : std::string();
    std::vector<std::string> zenity = {"zenity", "--file-selection", "--directory", "--title=" + asked.title};
    // A trailing "/" makes zenity open the folder itself rather than select it in its parent.
    if (!start.empty()) zenity.push_back("--filename=" + (start == "/" ? start : start + "/"));
    std::vector<std::string> kdialog = {"kdialog", "--title", asked.title};
    if (!parent.empty()) kdialog.insert(kdialog.end(), {"--attach", parent});
    kdialog.push_back("--getexistingdirectory");
    if (!start.empty()) kdialog.push_back(start);

    std::vector<std::vector<std::string>> programs;
    if (!parent.empty()) {
        // A zenity too old to know --attach refuses the whole command line;
        // it is asked again without it.
        programs.push_back(zenity);
        programs.back().push_back("--attach=" + parent);
    }
    programs.push_back(zenity);
    programs.push_back(kdialog);
    for (const auto& arguments : programs) {
        answer = AskProgram(arguments, stop);
        if (stop.stop_requested()) return stopped;
        if (answer.shown) return answer;
    }
    return {};
}

}  // namespace Platform
