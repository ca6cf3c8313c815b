#pragma once
// Where downloads are made. The package, its side file and its part files
// live in a folder of the download's own inside the user's private temporary
// folder (0700, refused when another account made it), never in the
// installation folder, which may be shared with other accounts. This is the
// one place that decides that layout.

#include <string>

namespace package_staging {

// The package's name in its folder, as the package installer is told it.
inline constexpr wchar_t kPackageName[] = L"__Package_Lexivar.exe";

// Makes a fresh folder (mode 0700, an unguessable name) inside
// `privateFolder`, the user's private temporary folder (ending in a
// separator). Empty when none can be made.
std::wstring MakeFolder(const std::wstring& privateFolder);

// Removes `folder` once nothing is left in it; anything still there stays.
void RemoveFolderIfEmpty(const std::wstring& folder);

}  // namespace package_staging
