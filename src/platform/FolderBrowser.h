#pragma once
// The desktop's folder chooser. Asks, in this order, the desktop portal's file
// chooser on the session bus, then zenity, then kdialog; the first one that
// can show a dialog answers. Blocks until the user answers, so callers run it
// on a worker thread.
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace Platform {

// What the chooser is asked.
struct FolderQuestion {
    std::string title;
    // Where the dialog opens: this folder, or the nearest one above it that
    // exists; empty (or not absolute) leaves it to the chooser.
    std::string startFolder;
    // The X window the dialog belongs to (kept above it by the desktop); 0 for none.
    unsigned long parentWindow = 0;
};

// What a chooser made of the question.
struct ChooserAnswer {
    bool shown = false;  // false: no chooser could be asked at all
    std::optional<std::string> folder;
};

// `folder` is the chosen folder (UTF-8, absolute); nothing when the user
// cancelled, when no chooser is available, or when `stop` was requested (the
// open dialog is closed then, and the call returns within a fraction of a
// second).
ChooserAnswer BrowseForFolder(const FolderQuestion& question, std::stop_token stop);

// The folder itself when it exists, else the nearest folder above it that
// does; empty for a path that is not absolute.
std::string NearestExistingFolder(std::string path);

// The local path of a "file://" URI, percent-decoded; nothing for any other
// scheme, a remote host or a malformed escape.
std::optional<std::string> FileUriToPath(std::string_view uri);

}  // namespace Platform
