#pragma once
// What a download's failures say: the reason a package's length could not be
// learned, and the cause of a failure for the words the user gets.

#include <string>
#include <string_view>

namespace download_report {

// "1.获取文件大小的状态码为=<code>；", at most 200 characters; the
// downloaders tell it to DownloadOptions::reportFailureReason.
std::wstring LengthStatusReason(long httpCode);

// An attempt that failed on this machine's side: the package's file could not
// be opened or written (a full disk, a folder that takes no files). Another
// attempt would meet the same disk, so none is made, and the window tells the
// user about the disk rather than the network. Besides libcurl's write error
// (23), the single-stream side file that cannot be opened and the system-style
// service's "access denied".
bool IsWriteFailure(double result);

// The message (1006) a downloader sends right before the 1004 of a write
// failure; its value is the package's length in bytes, 0 when not known.
inline constexpr wchar_t kWriteFailureMessage[] = L"安装包写入磁盘失败";
bool IsWriteFailureMessage(std::wstring_view text);

// The message (1006) of a finished package whose MD5 differs from the one its
// address names, whichever downloader got it.
bool IsDigestMismatchMessage(std::wstring_view text);

// What the value of a final failure (1004) says about its cause, for the
// words the user gets. Answers no retry changes (404 and the like) and
// refused signatures are told apart before this.
enum class FailureCause {
    WriteFailed,  // see IsWriteFailure
    NoNetwork,    // the server's name did not resolve: no network, or no name server
    Server,       // the server could not be reached, stalled or answered with an error
    Unknown,      // the downloader could not run at all
};
FailureCause CauseOfFailure(double value);

}  // namespace download_report
