#pragma once
// A folder dialog on a worker thread. The dialog may stay open for as long as
// the user likes (or forever, when the chooser hangs), so the window thread
// never waits for it: the worker tells the window when the answer is there.
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "utils/Thread.h"

class FolderBrowse final {
public:
    struct Question {
        std::wstring title;
        std::wstring startFolder;        // where the dialog opens (or the nearest folder above it)
        unsigned long parentWindow = 0;  // the desktop's id of the window the dialog belongs to
    };
    struct Answer {
        bool shown = false;  // false: no folder dialog exists on this desktop
        std::optional<std::wstring> folder;
    };
    // Shows the dialog and blocks until the user answers or `stop` is requested.
    using Browser = std::function<Answer(const Question& question, std::stop_token stop)>;

    // Starts the worker at once; `answered` runs on the worker after the
    // answer is stored (also after a stop), and must only hand over a signal.
    FolderBrowse(Browser browser, Question question, std::function<void()> answered);
    // Closes a dialog still open and waits for the worker.
    ~FolderBrowse();
    FolderBrowse(const FolderBrowse&) = delete;
    FolderBrowse& operator=(const FolderBrowse&) = delete;

    // The answer, once there; no folder for a cancel, or while the dialog is still open.
    Answer TakeAnswer();

private:
    Browser m_browser;
    Question m_question;
    std::function<void()> m_answered;
    std::stop_source m_stop;
    std::mutex m_mutex;
    Answer m_answer;
    Utils::Thread m_thread;
};
