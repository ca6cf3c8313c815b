/*
 * Runs the installation in order: find the appended payload, pick and create the target folder,
 * extract into it, write settings and shortcuts, and save a record of everything created. Each
 * outcome and each progress step goes to the console as a named line, ending in State Success or
 * Fail. The manifest collects the created folder levels, the extracted files and folders, the
 * settings files, the icon and the desktop entries, merged with any earlier record in the folder.
 */
#include "setup.h"

#include <cstdlib>

#include "console.h"
#include "ini_file.h"
#include "manifest.h"
#include "options.h"
#include "payload.h"
#include "shortcuts.h"

namespace lexivar::package {
namespace fs = std::filesystem;
namespace {

fs::path TargetFolder(const Options& opts) {
    // The folder after /D= wins over -instdir=. With neither, a folder under the user's home is
    // used, or under /tmp when HOME is unset.
    std::string folder = opts.m_hasTailFolder ? opts.m_tailFolder : opts.Get("instdir");
    if (folder.empty()) {
        const char* home = std::getenv("HOME");
        folder = std::string(home ? home : "/tmp") + "/.local/opt/Lexivar";
    }
    std::error_code ec;
    // A relative folder is resolved from the current folder and normalised, so foo/../bar run from
    // /home/u gives /home/u/bar. If that fails, the text is only normalised.
    fs::path abs = fs::absolute(folder, ec);
    return (ec ? fs::path(folder) : abs).lexically_normal();
}

// Creates folder, noting each level that did not exist so the uninstaller
// removes only what the installation added.
bool CreateFolder(const fs::path& folder, Manifest& manifest) {
    std::vector<fs::path> missing;
    // Stops at the first existing level or at the root; for /home/u/.local/opt/Lexivar with opt
    // missing, it collects the Lexivar and opt levels.
    for (fs::path p = folder; !p.empty() && !fs::exists(p); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder)) return false;
    // Levels are recorded only after the folder was really made.
    for (const auto& p : missing) manifest.m_dirs.insert(p.string());
    return true;
}

// Each failure prints its message, then the final State line, and gives exit code 1.
int Fail(const Console& console, const std::string& message) {
    console.Line("Error", message);
    console.Line("State", "Fail");
    return 1;
}

void WriteSettings(const fs::path& folder, const Options& opts, Manifest& manifest) {
    std::string lang = opts.Get("inslang");
    IniWrite(folder / "config.ini", "Install", "Language", lang.empty() ? "en-US" : lang);
    // A product that was told to keep its data leaves "false" here; keep it.
    const fs::path set = folder / "set.ini";
    // IsOverride is read back and rewritten, so an existing value survives and a missing one
    // becomes true.
    IniWrite(set, "Uninstall", "IsOverride", IniRead(set, "Uninstall", "IsOverride", "true"));
    manifest.m_files.insert((folder / "config.ini").string());
    manifest.m_files.insert(set.string());
}

// The entries name the icon by its theme name; it goes where the theme finds it.
void InstallIcon(const fs::path& folder, Manifest& manifest) {
    const fs::path dir = IconThemeFolder();
    if (dir.empty()) return;
    std::error_code ec;
    fs::create_directories(dir, ec);
    const fs::path icon = dir / (std::string(kIconName) + ".png");
    // The icon is recorded only when the copy succeeded, and an empty theme folder skips it
    // entirely.
    if (fs::copy_file(folder / kIconInPackage, icon, fs::copy_options::overwrite_existing, ec))
        manifest.m_files.insert(icon.string());
}

void WriteShortcuts(const fs::path& folder, const Options& opts, Manifest& manifest) {
    // The icon is needed only when at least one desktop entry is asked for.
    if (opts.Flag("dsc") || opts.Flag("ssc")) InstallIcon(folder, manifest);
    fs::path written;
    if (opts.Flag("dsc") && WriteDesktopEntry(DesktopFolder(), folder, written))
        manifest.m_files.insert(written.string());
    if (opts.Flag("ssc") && WriteDesktopEntry(ApplicationMenuFolder(), folder, written))
        manifest.m_files.insert(written.string());
}

}  // namespace

int RunSetup(const fs::path& package, const std::vector<std::string>& args) {
    const Options opts = ParseOptions(args, "/D=");
    const Console console(opts.m_console);
    console.Line("Encode", "UTF8");
    console.Progress(0.0);

    PayloadRegion region;
    // The payload is checked before anything is created, so a package without a valid trailer
    // leaves the disk untouched.
    if (!FindPayload(package, region)) return Fail(console, "安装包已损坏");
    const fs::path folder = TargetFolder(opts);
    Manifest created;
    if (!CreateFolder(folder, created)) return Fail(console, "无法写入安装目录: " + folder.string());

    double shown = 0.0;
    auto result = ExtractPayload(package, region, folder, [&](double share) {
        // Extraction gets the 0.05 to 0.85 band of the progress bar, so a share of 0.5 shows as
        // 0.45.
        if (share - shown < 0.05) return;  // a line per 5% keeps the reader's work small
        shown = share;
        console.Progress(0.05 + 0.8 * share);
    });
    if (!result.m_ok) {
        // Undo the folder levels we made, leaving anything that existed before.
        std::error_code ec;
        // ExtractPayload has already removed its own output. The reverse set order visits deeper
        // paths before their parents, so each created level is empty by the time it is removed.
        for (auto it = created.m_dirs.rbegin(); it != created.m_dirs.rend(); ++it) fs::remove(*it, ec);
        return Fail(console, "无法写入安装目录: " + folder.string() + " (" + result.m_error + ")");
    }
    // An installation over an earlier one keeps the earlier record's entries.
    Manifest manifest = created;
    // When there is no earlier record, as on a first installation, the load fails and only the new
    // entries remain.
    Manifest::Load(folder, manifest);
    manifest.m_files.insert(result.m_files.begin(), result.m_files.end());
    manifest.m_dirs.insert(result.m_dirs.begin(), result.m_dirs.end());

    WriteSettings(folder, opts, manifest);
    WriteShortcuts(folder, opts, manifest);
    // The record is saved last so it also lists the settings files, the icon and the desktop
    // entries.
    if (!manifest.Save(folder)) return Fail(console, "无法写入安装目录: " + folder.string());

    console.Progress(0.95);
    console.Line("InstallVersion", kProductVersion);
    console.Line("InstPath", folder.string());
    console.Line("ExePath", (folder / "lexivar.exe").string());
    console.Line("UninstEp", (folder / "uninst.ep").string());
    console.Line("StartupStyle", "UserStartup");
    console.Progress(1.0);
    console.Line("State", "Success");
    return 0;
}

}  // namespace lexivar::package
