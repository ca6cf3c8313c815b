#include "utils/Files.h"

#include "platform/DiskSpace.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "utils/Guid.h"
#include "utils/Log.h"
#include "utils/Md5.h"
#include "utils/Text.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

namespace Utils {
namespace {

constexpr char kTempFolderName[] = "~ZeRinTemp.92482B06FB471E17";
constexpr size_t kMd5BlockBytes = 1u << 20;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

bool MakeFolderIfMissing(const std::string& prefix) {
    return Platform::PathExists(prefix) || Platform::MakeDirectory(prefix) || Platform::IsDirectory(prefix);
}

}  // namespace

std::wstring GetTempFolder() {
    std::string path =
        Platform::GetKnownFolder(Platform::KnownFolder::Temp) + Platform::kPathSeparator + kTempFolderName;
    // Where the temporary folder is shared by every account, one name for all
    // would have the first user's folder refused to every other user: the
    // name carries the user. When another account has made it first (user ids
    // are no secret), a folder of unguessable name serves this run instead,
    // the same one for every later call.
    const std::string tag = Platform::TempFolderUserTag();
    if (!tag.empty()) path += "." + tag;
    static std::mutex lock;
    static std::string replacement;
    const std::lock_guard<std::mutex> guard(lock);
    if (path.size() + 1 > kMaxPathChars) return {};
    if (!Platform::EnsurePrivateDirectory(path)) {
        if (tag.empty()) return {};  // the user's own folder: nobody else planted that
        if (replacement.rfind(path + ".", 0) != 0 || !Platform::EnsurePrivateDirectory(replacement)) {
            const std::wstring unique = CreateGuidString();
            replacement = path + "." + ToNarrow(unique, kCodePageUtf8);
            if (unique.empty() || replacement.size() + 1 > kMaxPathChars ||
                !Platform::EnsurePrivateDirectory(replacement)) {
                replacement.clear();
                return {};
            }
        }
        path = replacement;
    }
    return ToWide(path + Platform::kPathSeparator, kCodePageUtf8);
}

bool IsFile(const std::wstring& path) { return Platform::IsRegularFile(Narrow(path)); }

bool CreateDirectories(const std::wstring& path) {
    if (path.empty() || path.size() > kMaxPathChars) return false;
    std::string narrow = ToNarrow(path, kCodePageUtf8);
    for (size_t i = 1; i < narrow.size(); ++i) {
        if (Platform::IsPathSeparator(narrow[i]) && !MakeFolderIfMissing(narrow.substr(0, i + 1)))
            return false;
    }
    if (!Platform::IsPathSeparator(narrow.back()) && !MakeFolderIfMissing(narrow)) return false;
    return Platform::IsDirectory(narrow);
}

std::string FileMd5(const std::string& path) {
    if (path.empty()) return {};
    std::unique_ptr<std::FILE, FileCloser> file(Platform::OpenForReading(path));
    if (!file) return {};
    std::setvbuf(file.get(), nullptr, _IONBF, 0);  // large reads go straight to the kernel
    std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[kMd5BlockBytes]);
    if (!block) return {};
    Md5Stream md5;
    for (;;) {
        size_t n = std::fread(block.get(), 1, kMd5BlockBytes, file.get());
        md5.Update(block.get(), n);
        if (n < kMd5BlockBytes) break;
    }
    if (std::ferror(file.get())) return {};
    return md5.Finish();
}

bool HardDiskManager::CheckFreeSpace(const std::wstring& directory) {
    Platform::DiskSpace space;
    int code = Platform::QueryDiskSpace(ToNarrow(directory, kCodePageUtf8), space);
    if (code != 0) {
        LEXIVAR_LOG(L"HardDiskManager::CheckFreeSpace FAIL code=%ld\r\n", static_cast<long>(code));
        return false;
    }
    m_FreeBytesForCaller = space.freeBytesForCaller;
    m_TotalBytes = space.totalBytes;
    m_TotalFreeBytes = space.totalFreeBytes;
    return true;
}

}  // namespace Utils
