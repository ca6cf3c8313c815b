// Renders one window layout without a display:
//   lexivar-skin-render LAYOUT OUT.png [--page N] [--archive SKIN.7z]
//                       [--language en-US|zh-CN|zh-TW] [--scale 1..4]
//                       [--text NAME=ID ...] [--window]
// Without --archive, LAYOUT is a file and its folder stands in for the skin
// archive; with it, LAYOUT names an entry of the archive. --language shows
// the texts of that language from the skin's language file (without it, the
// texts written in the layout). --scale draws it that many times larger, as
// on a desktop of that scale (its pictures from their "@2x" versions).
// --text gives the control NAME one of the texts the installer's code shows
// (by its id in the language file), as the installer fills a box with its
// message. --window (which
// needs --archive) also shows the layout in a real window titled with the
// layout's name, prints "click NAME" for every click and ends when the
// window closes: a way to compare the screen with the rendering.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/Resources.h"
#include "toolkit/container.h"
#include "toolkit/layout_builder.h"
#include "toolkit/offscreen.h"
#include "toolkit/paint_manager.h"
#include "toolkit/skin_archive.h"
#include "toolkit/startup.h"
#include "toolkit/text.h"
#include "ui/CSkinFrame.h"
#include "ui/SequenceControls.h"
#include "ui/SkinLanguageHost.h"
#include "ui/UiTexts.h"
#include "utils/Language.h"

namespace {

struct Args {
    std::string layout;
    std::string out;
    std::string archive;
    std::string language;
    int page = -1;
    int scale = 1;
    bool window = false;
    std::vector<std::pair<std::wstring, const UiText*>> texts;  // control name, text
};

// "NAME=ID" of a text the windows' code shows; false for any other.
bool ParseText(const std::string& given, std::pair<std::wstring, const UiText*>& text) {
    const size_t eq = given.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    const int id = toolkit::ToInt(Platform::Utf8ToWide(given.substr(eq + 1)));
    for (const UiText& known : ui_text::kAll) {
        if (known.id != id) continue;
        text = {Platform::Utf8ToWide(given.substr(0, eq)), &known};
        return true;
    }
    return false;
}

bool ParseArgs(int argc, char** argv, Args& args) {
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--page" && i + 1 < argc)
            args.page = toolkit::ToInt(Platform::Utf8ToWide(argv[++i]));
        else if (a == "--archive" && i + 1 < argc)
            args.archive = argv[++i];
        else if (a == "--language" && i + 1 < argc)
            args.language = argv[++i];
        else if (a == "--scale" && i + 1 < argc)
            args.scale = toolkit::ToInt(Platform::Utf8ToWide(argv[++i]));
        else if (a == "--text" && i + 1 < argc) {
            std::pair<std::wstring, const UiText*> text;
            if (!ParseText(argv[++i], text)) return false;
            args.texts.push_back(std::move(text));
        } else if (a == "--window")
            args.window = true;
        else
            positional.push_back(a);
    }
    if (positional.size() != 2 || args.scale < 1 || args.scale > 4) return false;
    if (!args.language.empty()) {
        bool known = false;
        for (const auto& [index, locale] : Utils::LocaleTable()) known = known || locale == args.language;
        if (!known) return false;
    }
    args.layout = positional[0];
    args.out = positional[1];
    return true;
}

// The page of the window's main tab, or of the first tab when it has none.
void SelectPage(toolkit::PaintManager& manager, int page) {
    auto* tab = static_cast<toolkit::TabLayout*>(
        manager.FindControl(L"mainTabLt") ? manager.FindControl(L"mainTabLt")->GetInterface(L"TabLayout")
                                          : nullptr);
    if (!tab && manager.GetRoot())
        tab = static_cast<toolkit::TabLayout*>(manager.GetRoot()->FindControl(
            [](toolkit::Control* c) { return c->GetInterface(L"TabLayout"); }));
    if (tab) tab->SelectItem(page);
}

std::shared_ptr<toolkit::SkinArchive> OpenSkin(const Args& args, std::wstring& layoutName) {
    if (args.archive.empty()) {
        std::filesystem::path path(args.layout);
        layoutName = Platform::Utf8ToWide(path.filename().string());
        return toolkit::SkinArchive::FromDirectory(path.has_parent_path() ? path.parent_path() : ".");
    }
    // Read in one piece: the time the previewer takes to its first frame is
    // what the window benchmark measures. Opened as the shared skin, so the
    // window reuses this opening instead of reading the archive again.
    static std::string bytes;  // registered as the linked skin, so it lives on
    auto whole = Platform::ReadWholeFile(args.archive, 256u << 20);
    if (!whole) return nullptr;
    bytes = std::move(*whole);
    Platform::RegisterResource("ZIPRES", 147, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    layoutName = Platform::Utf8ToWide(args.layout);
    return toolkit::OpenSharedSkinArchive(std::as_bytes(std::span(bytes)));
}

class PreviewWindow final : public CSkinFrame {
public:
    PreviewWindow(const std::wstring& layout, int page)
        : CSkinFrame(WindowDescriptor::ForLayout(layout)), m_page(page) {}
    void Notify(toolkit::Notification& msg) override {
        if (msg.type == L"click" && msg.sender) {
            std::printf("click %s\n", Platform::WideToUtf8(msg.sender->GetName()).c_str());
            std::fflush(stdout);
        }
        CSkinFrame::Notify(msg);
    }

protected:
    void OnWindowReady() override {
        CSkinFrame::OnWindowReady();
        if (m_page >= 0) SelectPage(GetPaintManager(), m_page);
    }
    std::unique_ptr<toolkit::Control> CreateControl(std::wstring_view cls) override {
        return CreateSequenceControl(cls);
    }

private:
    int m_page;
};

int ShowWindow(const std::wstring& layout, int page) {
    if (!toolkit::Startup(toolkit::BackendKind::Display)) {
        std::fputs("no display\n", stderr);
        return 1;
    }
    PreviewWindow window(layout, page);
    window.Create(0, layout, toolkit::ws::Visible | toolkit::ws::OverlappedWindow, 0);
    window.CenterWindow();
    window.ShowModal();
    toolkit::Shutdown();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Args args;
    if (!ParseArgs(argc, argv, args)) {
        std::fputs(
            "usage: lexivar-skin-render LAYOUT OUT.png [--page N] [--archive SKIN.7z] "
            "[--language en-US|zh-CN|zh-TW] [--scale 1..4] [--text NAME=ID ...] [--window]\n",
            stderr);
        return 2;
    }
    std::wstring layoutName;
    auto archive = OpenSkin(args, layoutName);
    auto xml = archive ? archive->ReadLayout(layoutName) : std::nullopt;
    if (!xml) {
        std::fprintf(stderr, "cannot read layout %s\n", args.layout.c_str());
        return 1;
    }
    if (!args.language.empty()) {
        toolkit::SetCurrentSkinArchive(archive);
        SkinLanguageHost::Attach();
        Utils::LoadLanguage(0, Platform::Utf8ToWide(args.language));
    }
    toolkit::PaintManager manager;
    manager.SetArchive(archive);
    toolkit::BuildOptions options;
    options.factory = CreateSequenceControl;
    options.loader = [&](std::wstring_view name) { return archive->ReadLayout(name); };
    std::string error;
    auto root = toolkit::BuildLayout(*xml, manager, options, &error);
    if (!root) {
        std::fprintf(stderr, "cannot build layout %s: %s\n", args.layout.c_str(), error.c_str());
        return 1;
    }
    manager.AttachRoot(std::move(root));
    for (const auto& [name, text] : args.texts) {
        toolkit::Control* control = manager.FindControl(name);
        if (!control) {
            std::fprintf(stderr, "no control %s in %s\n", Platform::WideToUtf8(name).c_str(),
                         args.layout.c_str());
            return 1;
        }
        control->SetText(LocalText(*text));
    }
    if (args.page >= 0) SelectPage(manager, args.page);
    // As a window shows it: its default button has the keyboard and the ring.
    manager.FocusDefaultButton();
    auto surface = toolkit::RenderWindow(manager, args.scale);
    if (!toolkit::WritePng(surface.get(), args.out)) {
        std::fprintf(stderr, "cannot write %s\n", args.out.c_str());
        return 1;
    }
    if (args.window && !args.archive.empty()) return ShowWindow(layoutName, args.page);
    return 0;
}
