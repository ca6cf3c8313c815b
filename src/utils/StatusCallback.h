#pragma once
// How a job reports to its owner: the callback every downloader and child-process
// runner takes, and the codes of a download run. The package installer's and the
// uninstaller's codes continue the same numbering.

#include <cstdint>
#include <functional>

// code, value, text: the text is never null and is valid only during the call.
using StatusCallback = std::function<void(std::int32_t code, double value, const wchar_t* text)>;

enum DownloadCode : std::int32_t {
    DL_CODE_START = 1001,
    DL_CODE_PROGRESS = 1002,
    DL_CODE_SUCCESS = 1003,
    DL_CODE_FAIL = 1004,
    DL_CODE_RETRY = 1005,
    DL_CODE_MESSAGE = 1006,
    // The server is busy: the next attempt follows in `value` seconds. The run goes on.
    DL_CODE_WAITING = 1007,
};
