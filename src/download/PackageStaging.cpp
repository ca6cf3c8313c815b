/*
 * Makes and removes the folder a single download is staged in. MakeFolder adds a separator when
 * one is missing, then a fresh GUID-based name, creates that folder as a private directory and
 * returns it ending in '/'. RemoveFolderIfEmpty deletes the folder afterwards only when nothing is
 * left in it.
 */
#include "download/PackageStaging.h"

#include <filesystem>
#include <system_error>

#include "platform/FileSystem.h"
#include "utils/Guid.h"
#include "utils/Text.h"

namespace package_staging {

std::wstring MakeFolder(const std::wstring& privateFolder) {
    if (privateFolder.empty()) return {};
    std::wstring folder = privateFolder;
    if (folder.back() != L'/' && folder.back() != L'\\') folder += L'/';
    const std::wstring unique = Utils::CreateGuidString();
    if (unique.empty()) return {};
    folder += L"download." + unique;
    // A folder that cannot be ensured gives an empty result, never a path.
    if (!Platform::EnsurePrivateDirectory(Utils::ToNarrow(folder, Utils::kCodePageUtf8))) return {};
    return folder + L"/";
}

void RemoveFolderIfEmpty(const std::wstring& folder) {
    if (folder.empty()) return;
    std::error_code error;
    // Removes nothing but an empty folder.
    std::filesystem::remove(std::filesystem::path(Utils::ToNarrow(folder, Utils::kCodePageUtf8)), error);
}

}  // namespace package_staging
