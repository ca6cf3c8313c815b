#pragma once
// The texts the windows' code shows (box texts and captions, progress
// wording, the folder dialog's title and hint) by their id in the skin's
// "language.json". Each keeps its built-in Simplified Chinese wording for a
// skin whose language file lacks it, so no text is ever shown empty.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct UiText {
    int id;
    const wchar_t* builtIn;
};

namespace ui_text {
inline constexpr UiText kInitialProgress{114, L"正在安装中:0%，请稍候..."};
inline constexpr UiText kTipCaption{201, L"温馨提示"};
inline constexpr UiText kRunningProduct{301, L"安装程序检测到Lexivar\r\n正在运行，请退出程序后再安装"};
inline constexpr UiText kMessageCaption{302, L"消息"};
inline constexpr UiText kInvalidFolder{303, L"无效路径"};
inline constexpr UiText kPoorNetwork{304, L"当前网络环境较差，请在网络通畅时进行安装"};
inline constexpr UiText kInstallFailed{305, L"安装失败"};
inline constexpr UiText kProgressPattern{306, L"正在安装中:%d%%，请稍候..."};
inline constexpr UiText kLongProgressPattern{307, L"正在安装中:%d%%，请耐心等待..."};
inline constexpr UiText kChooseFolder{308, L"选择一个文件夹"};
inline constexpr UiText kLowDiskSpace{104, L"磁盘空间不足，安装位置至少需要 1 GB 可用空间"};
inline constexpr UiText kFolderNotAbsolute{309, L"请输入安装文件夹的完整路径（以 / 或 ~/ 开头）"};
inline constexpr UiText kWaitingForProduct{310, L"正在等待Lexivar退出..."};
inline constexpr UiText kOldVersionNotRemoved{311, L"旧版本未能卸载，新版本已下载好，是否重新安装？"};
inline constexpr UiText kSignatureFailed{312, L"安装包签名校验失败"};
inline constexpr UiText kFolderTypedHint{313, L"没有可用的文件夹选择窗口，请在上方直接输入"};
// A folder name holding a character no installation folder may hold; the
// last one names the character by its code (one integer pattern).
inline constexpr UiText kFolderHasQuote{314, L"安装路径中含有双引号（\"），请选择其他文件夹"};
inline constexpr UiText kFolderHasLineBreak{315, L"安装路径中含有换行符，请选择其他文件夹"};
inline constexpr UiText kFolderHasTab{316, L"安装路径中含有制表符，请选择其他文件夹"};
inline constexpr UiText kFolderHasControl{317, L"安装路径中含有控制字符（代码 %d），请选择其他文件夹"};
// The server said it is busy; the download tries again in so many seconds.
inline constexpr UiText kServerBusy{318, L"服务器繁忙，%d 秒后重试..."};
// The server refused the package for good (an HTTP status such as 404).
inline constexpr UiText kServerRefused{319, L"服务器拒绝了下载请求（HTTP %d），请稍后再试或联系客服"};
inline constexpr UiText kOlderPackage{320,
                                      L"服务器提供的Lexivar版本比本机已安装的旧，未做任何安装。请稍后重试，或"
                                      L"从Lexivar官网下载最新的安装程序。"};
// Why a download failed, each with what the user can do about it. The first
// two name the package's folder ({folder}); the first also the package's
// size ({size}) and the space there is ({free}).
inline constexpr UiText kNoSpaceForPackage{
    321, L"{folder} 所在磁盘空间不足，无法下载安装包：需要 {size}，当前可用 {free}。请清理磁盘空间后重试。"};
inline constexpr UiText kPackageNotWritable{
    322, L"无法将安装包保存到 {folder}，请确认该文件夹可以写入且有可用空间后重试。"};
inline constexpr UiText kServerUnreachable{323, L"无法连接下载服务器，或服务器返回了错误，请稍后再试。"};
inline constexpr UiText kNoNetwork{324, L"无法连接网络（找不到下载服务器的地址），请检查网络连接后重试。"};
inline constexpr UiText kPackageDamaged{
    325, L"下载的安装包未通过校验，请重试；如果反复出现，说明下载内容在传输途中被篡改。"};
// The package installer ended without a final line: by an exit status (one
// integer pattern) or by a signal ({signal}, its name), or it said it failed
// without saying why.
inline constexpr UiText kPackageExitCode{326, L"安装包异常退出，退出码 %d"};
inline constexpr UiText kPackageSignal{327, L"安装包被信号 {signal} 终止"};
inline constexpr UiText kPackageFailed{328, L"安装包安装失败"};
// The boxes' window name, which the desktop shows in its task list.
inline constexpr UiText kBoxWindowName{329, L"消息框"};
// Asked when the user closes the window while the package downloads.
inline constexpr UiText kStopDownloadQuestion{330, L"确定要停止下载吗？"};
// The progress line of a download: the percentage, the size downloaded of the
// total, the speed and the time left; the second for a download whose size is
// not known; the third stands for a figure that is not known.
inline constexpr UiText kDownloadLine{331, L"正在下载：{percent}%（{done} / {total}，{speed}，剩余 {left}）"};
inline constexpr UiText kDownloadPercentOnly{332, L"正在下载：{percent}%"};
inline constexpr UiText kUnknownFigure{333, L"—"};
// Where the product goes ({folder}: the chosen folder with the product's
// folder appended), under the folder field; and where it went, on the
// finished page.
inline constexpr UiText kFinalFolder{334, L"将安装到：{folder}"};
inline constexpr UiText kInstalledIn{335, L"Lexivar 已安装到：{folder}"};
// The installer's own name: the title of its windows.
inline constexpr UiText kSetupTitle{360, L"Lexivar 安装程序"};
// The first page's line about the product: its version ({version}), or the
// server's current one when none is asked for, and its publisher.
inline constexpr UiText kProductVersion{361, L"版本 {version} · 发行商：ZeRinSoft"};
inline constexpr UiText kLatestVersion{362, L"最新版本 · 发行商：ZeRinSoft"};
// The boxes' next steps.
inline constexpr UiText kRetryButton{363, L"重试"};
inline constexpr UiText kCloseButton{364, L"关闭"};
inline constexpr UiText kChooseAnotherButton{365, L"选择其他文件夹"};
inline constexpr UiText kFolderNotWritable{366, L"没有权限写入 {folder}，请选择其他文件夹。"};
inline constexpr UiText kProductRunningWait{367,
                                            L"Lexivar 正在运行，请先退出 Lexivar，退出后安装将自动继续。"};
inline constexpr UiText kSignatureFailedRetry{
    368, L"安装包签名校验失败，请重试；如果反复出现，说明下载内容在传输途中被篡改。"};

// Every text above, for the checks that the language file has them all.
inline constexpr UiText kAll[] = {
    kInitialProgress,      kTipCaption,           kRunningProduct,      kMessageCaption,
    kInvalidFolder,        kPoorNetwork,          kInstallFailed,       kProgressPattern,
    kLongProgressPattern,  kChooseFolder,         kLowDiskSpace,        kFolderNotAbsolute,
    kWaitingForProduct,    kOldVersionNotRemoved, kSignatureFailed,     kFolderTypedHint,
    kFolderHasQuote,       kFolderHasLineBreak,   kFolderHasTab,        kFolderHasControl,
    kServerBusy,           kServerRefused,        kOlderPackage,        kNoSpaceForPackage,
    kPackageNotWritable,   kServerUnreachable,    kNoNetwork,           kPackageDamaged,
    kPackageExitCode,      kPackageSignal,        kPackageFailed,       kBoxWindowName,
    kStopDownloadQuestion, kDownloadLine,         kDownloadPercentOnly, kUnknownFigure,
    kFinalFolder,          kInstalledIn,          kSetupTitle,          kProductVersion,
    kLatestVersion,        kRetryButton,          kCloseButton,         kChooseAnotherButton,
    kFolderNotWritable,    kProductRunningWait,   kSignatureFailedRetry};
}  // namespace ui_text

// The text in the interface language, or the built-in wording when the
// loaded language has none (or an empty one) for the id.
std::wstring LocalText(const UiText& text);

// `pattern` with each "{name}" of `fields` replaced by its value, in one pass:
// a value (a folder name, say) is never read as a pattern itself.
std::wstring FillFields(std::wstring_view pattern,
                        const std::vector<std::pair<std::wstring_view, std::wstring>>& fields);

// A size for people: "512 KB", "4.0 MB", "1.2 GB" (decimal point, units the
// same in every language).
std::wstring SizeText(uint64_t bytes);
