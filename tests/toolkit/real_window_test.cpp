// The same layout rendered off-screen and shown in a real window must look
// the same, and a click on the screen must reach the window's controls.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>
#include <vector>

#include "common/child_process.h"
#include "common/png_compare.h"
#include "platform/CodePage.h"
#include "toolkit/image.h"
#include "toolkit/layout_builder.h"
#include "toolkit/paint_manager.h"
#include "toolkit/skin_archive.h"
#include "toolkit/startup.h"
#include "toolkit/text.h"
#include "toolkit/x11_backend.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;
using lexivar::test::RunProcess;

const std::string kBuild = LEXIVAR_BUILD_DIR;

// The previewer, running in the background: it prints "click NAME" per click
// and ends when its window closes.
lexivar::test::ChildProcess StartPreviewer(const std::string& layout, const std::string& out) {
    return lexivar::test::ChildProcess(
        {kBuild + "/lexivar-skin-render", layout, out, "--archive", kBuild + "/skin/skin.7z", "--window"});
}
constexpr std::chrono::seconds kPreviewerEnd{10};

std::string Xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/bin/xdotool");
    return RunProcess(args).out;
}

struct Geometry {
    int x = 0, y = 0, w = 0, h = 0;
};

std::optional<Geometry> WaitForWindow(const std::string& name) {
    for (int i = 0; i < 100; ++i) {
        std::string id = Xdotool({"search", "--onlyvisible", "--name", "^" + name + "$"});
        if (!id.empty()) {
            std::string shell = Xdotool({"getwindowgeometry", "--shell", id.substr(0, id.find('\n'))});
            Geometry g;
            if (std::sscanf(shell.c_str(), "WINDOW=%*d\nX=%d\nY=%d\nWIDTH=%d\nHEIGHT=%d", &g.x, &g.y, &g.w,
                            &g.h) == 4)
                return g;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::nullopt;
}

// These windows are drawn at the scale the display asks for; none is asked
// for unless a test says so.
const bool kScaleOne = (unsetenv("GDK_SCALE"), true);

toolkit::Rect ControlRect(const std::string& layout, const wchar_t* name) {
    std::ifstream in(kBuild + "/skin/skin.7z", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto archive = toolkit::SkinArchive::FromMemory(std::as_bytes(std::span(bytes)));
    toolkit::PaintManager manager;
    auto root = toolkit::BuildLayout(*archive->ReadLayout(Platform::Utf8ToWide(layout)), manager, {});
    manager.AttachRoot(std::move(root));
    toolkit::Control* c = manager.FindControl(name);
    return c ? c->GetPos() : toolkit::Rect{};
}

}  // namespace

TEST(RealWindow, ScreenMatchesRenderingAndClicksArrive) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display || !fs::exists("/usr/bin/xdotool") || !fs::exists("/usr/bin/import"))
        GTEST_SKIP() << "needs a display, xdotool and ImageMagick";
    fs::path dir = fs::temp_directory_path() / ("lexivar-real-window-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string layout = "exitTipWnd.xml";
    // The display outlives earlier tests: a pointer they left where the window
    // opens would put a button in its hover state.
    Xdotool({"mousemove", "0", "0"});
    auto preview = StartPreviewer(layout, (dir / "render.png").string());
    auto g = WaitForWindow(layout);
    ASSERT_TRUE(g) << "window never appeared";
    EXPECT_EQ(g->w, 360);
    EXPECT_EQ(g->h, 180);

    double diff = 1.0;
    std::string shot = (dir / "screen.png").string();
    // The first frame may be late on a busy machine: look again for up to about 5 s.
    for (int i = 0; i < 50 && diff > 0.01; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        char crop[64];
        std::snprintf(crop, sizeof crop, "%dx%d+%d+%d", g->w, g->h, g->x, g->y);
        RunProcess({"/usr/bin/import", "-window", "root", "-crop", crop, "+repage", shot});
        diff = lexivar::test::PngDifference(dir / "render.png", shot);
    }
    EXPECT_LT(diff, 0.01);

    for (const wchar_t* name : {L"okBtn", L"closebtn"}) {
        toolkit::Rect r = ControlRect(layout, name);
        ASSERT_FALSE(r.Empty());
        Xdotool({"mousemove", std::to_string(g->x + (r.left + r.right) / 2),
                 std::to_string(g->y + (r.top + r.bottom) / 2), "click", "1"});
        // Each click arrives before the next is made.
        EXPECT_EQ(preview.ReadLine(kPreviewerEnd), "click " + Platform::WideToUtf8(name));
    }
    const lexivar::test::ProcessResult ended = preview.Finish(kPreviewerEnd);
    EXPECT_EQ(ended.out, "");
    EXPECT_EQ(ended.exitCode, 0) << ended.err;
    fs::remove_all(dir);
}

// The toolkit's own last-resort box (the skin cannot be read): a real window
// with the text, waiting until its OK button is clicked.
TEST(RealWindow, ErrorBoxWaitsForItsButton) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display || !fs::exists("/usr/bin/xdotool"))
        GTEST_SKIP() << "needs a display and xdotool";
    auto backend = toolkit::X11Backend::Open();
    ASSERT_TRUE(backend);
    std::promise<void> closed;
    std::future<void> done = closed.get_future();
    std::thread box([&] {
        backend->ShowErrorBox(L"The skin cannot be read.", L"lexivar-error-box");
        closed.set_value();
    });
    auto g = WaitForWindow("lexivar-error-box");
    EXPECT_TRUE(g) << "no box";
    EXPECT_EQ(done.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout) << "did not wait";
    if (g)
        Xdotool(
            {"mousemove", std::to_string(g->x + g->w - 58), std::to_string(g->y + g->h - 29), "click", "1"});
    const bool answered = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(answered) << "the click on OK did not close it";
    if (!answered) {
        // Let the thread go rather than hang the run.
        std::string id = Xdotool({"search", "--name", "^lexivar-error-box$"});
        Xdotool({"key", "--window", id.substr(0, id.find('\n')), "Escape"});
    }
    box.join();
}

namespace {

// A window's depth and whether it says how far its shadow reaches.
struct XInfo {
    int depth = 0;
    bool frameExtents = false;
};

XInfo Inspect(const std::string& name) {
    const std::string id = Xdotool({"search", "--onlyvisible", "--name", "^" + name + "$"});
    const std::string first = id.substr(0, id.find('\n'));
    XInfo info;
    const std::string wininfo = RunProcess({"/usr/bin/xwininfo", "-id", first}).out;
    if (auto at = wininfo.find("Depth: "); at != std::string::npos)
        info.depth = std::atoi(wininfo.c_str() + at + 7);
    info.frameExtents = RunProcess({"/usr/bin/xprop", "-id", first, "_GTK_FRAME_EXTENTS"}).out.find(" = ") !=
                        std::string::npos;
    return info;
}

// The grey level of one pixel of the screen.
int ScreenGrey(int x, int y, const fs::path& dir) {
    const fs::path pixel = dir / "pixel.png";
    char crop[64];
    std::snprintf(crop, sizeof crop, "1x1+%d+%d", x, y);
    RunProcess({"/usr/bin/import", "-window", "root", "-crop", crop, "+repage", pixel.string()});
    std::ifstream in(pixel, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const toolkit::SurfacePtr s = toolkit::DecodePng(bytes);
    if (!s) return -1;
    const uint32_t p = s->Pixel(0, 0);
    return static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
}

// Whether a compositing manager owns the screen's compositing selection,
// waiting for one to claim it for up to 10 s.
bool CompositorRuns() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.c_str(), False);
    bool owned = false;
    for (int i = 0; i < 100 && !owned; ++i) {
        owned = XGetSelectionOwner(display, selection) != None;
        if (!owned) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    XCloseDisplay(display);
    return owned;
}

}  // namespace

// The desktop's scale (GDK_SCALE, then Xft.dpi) makes the window that many
// times larger, drawn at that size, with clicks landing on the same controls;
// a desktop that composites gets the layout's shadow and see-through corners,
// one that does not the rounded window region.
TEST(RealWindow, ScaleAndShadowFollowTheDesktop) {
    const char* display = std::getenv("DISPLAY");
    for (const char* tool : {"/usr/bin/xdotool", "/usr/bin/import", "/usr/bin/xrdb", "/usr/bin/xcompmgr",
                             "/usr/bin/xsetroot", "/usr/bin/xwininfo", "/usr/bin/xprop"})
        if (!display || !*display || !fs::exists(tool)) GTEST_SKIP() << "needs a display and " << tool;
    const fs::path dir = fs::temp_directory_path() / ("lexivar-scale-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string layout = "exitTipWnd.xml";
    RunProcess({"/usr/bin/xsetroot", "-solid", "#808080"});  // a plain desk to look through the corners at
    Xdotool({"mousemove", "0", "0"});
    const struct {
        const char* what;
        const char* gdkScale;  // nullptr: not set
        const char* resources;
        bool compositor;
        int scale;
    } cases[] = {
        {"GDK_SCALE=2", "2", "", false, 2},
        {"Xft.dpi 192", nullptr, "Xft.dpi: 192\n", false, 2},
        {"Xft.dpi 0", nullptr, "Xft.dpi: 0\n", false, 1},
        {"GDK_SCALE=50", "50", "", false, 4},
        {"a compositing desktop", nullptr, "", true, 1},
        {"a compositing desktop at 2x", "2", "", true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.gdkScale)
            setenv("GDK_SCALE", c.gdkScale, 1);
        else
            unsetenv("GDK_SCALE");
        const fs::path resources = dir / "resources";
        std::ofstream(resources) << c.resources;
        RunProcess({"/usr/bin/xrdb", "-nocpp", "-load", resources.string()});
        pid_t compositor = -1;
        if (c.compositor) {
            compositor = lexivar::test::StartProcess({"/usr/bin/xcompmgr"});
            ASSERT_TRUE(CompositorRuns()) << "xcompmgr never claimed the compositing selection";
        }
        const std::string scale = std::to_string(c.scale);
        RunProcess({kBuild + "/lexivar-skin-render", layout, (dir / "render.png").string(), "--archive",
                    kBuild + "/skin/skin.7z", "--scale", scale});
        {
            auto preview = StartPreviewer(layout, (dir / "unused.png").string());
            auto g = WaitForWindow(layout);
            ASSERT_TRUE(g) << "window never appeared";
            const XInfo info = Inspect(layout);
            // The shadow's margins: 6 pixels, moved by 1 down and right.
            const toolkit::Rect m = c.compositor ? toolkit::Rect{5, 5, 7, 7} : toolkit::Rect{};
            EXPECT_EQ(g->w, (360 + m.left + m.right) * c.scale);
            EXPECT_EQ(g->h, (180 + m.top + m.bottom) * c.scale);
            EXPECT_EQ(info.depth, c.compositor ? 32 : 24);
            EXPECT_EQ(info.frameExtents, c.compositor);
            const int x = g->x + m.left * c.scale,
                      y = g->y + m.top * c.scale;  // the window without its shadow
            // At 4x the window outgrows the test screen: its size is the point.
            if (c.scale > 2) continue;
            double diff = 1.0;
            for (int i = 0; i < 50 && diff > 0.01; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                char crop[64];
                std::snprintf(crop, sizeof crop, "%dx%d+%d+%d", 360 * c.scale, 180 * c.scale, x, y);
                RunProcess({"/usr/bin/import", "-window", "root", "-crop", crop, "+repage",
                            (dir / "screen.png").string()});
                diff = lexivar::test::PngDifference(dir / "render.png", dir / "screen.png");
            }
            EXPECT_LT(diff, 0.01);
            // The very corner is not the window's near-white: the desk's grey
            // shows through it (darkened by the shadow where there is one),
            // and just outside the bottom edge the shadow darkens the desk.
            const int corner = ScreenGrey(x, y, dir);
            const int below = ScreenGrey(x + 180 * c.scale, y + 180 * c.scale + c.scale, dir);
            if (c.compositor) {
                EXPECT_LT(corner, 235);
                EXPECT_LT(below, 120);
            } else {
                EXPECT_NEAR(corner, 128, 2);
                EXPECT_NEAR(below, 128, 2);
            }
            // A click on the layout's button, in screen pixels.
            const toolkit::Rect ok = ControlRect(layout, L"okBtn");
            Xdotool({"mousemove", std::to_string(x + (ok.left + ok.right) / 2 * c.scale),
                     std::to_string(y + (ok.top + ok.bottom) / 2 * c.scale), "click", "1"});
            EXPECT_EQ(preview.ReadLine(kPreviewerEnd), "click okBtn");
            const toolkit::Rect close = ControlRect(layout, L"closebtn");
            Xdotool({"mousemove", std::to_string(x + (close.left + close.right) / 2 * c.scale),
                     std::to_string(y + (close.top + close.bottom) / 2 * c.scale), "click", "1"});
            EXPECT_EQ(preview.ReadLine(kPreviewerEnd), "click closebtn");
            EXPECT_EQ(preview.Finish(kPreviewerEnd).out, "");
            Xdotool({"mousemove", "0", "0"});
        }
        if (compositor > 0) {
            kill(compositor, SIGTERM);
            waitpid(compositor, nullptr, 0);
        }
    }
    unsetenv("GDK_SCALE");
    RunProcess({"/usr/bin/xrdb", "-nocpp", "-load", "/dev/null"});
    fs::remove_all(dir);
}

// Looking for another installer's window survives a window that is gone by
// the time it is looked at: the desktop's list names one that no longer
// exists, which X answers with an error whose default handling would end the
// process.
TEST(RealWindow, RaisingAnotherProcessSurvivesAListedWindowThatIsGone) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "needs a display";
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const ::Window root = DefaultRootWindow(d);
    ::Window gone = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(d, gone);
    const Atom list = XInternAtom(d, "_NET_CLIENT_LIST", False);
    XChangeProperty(d, root, list, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&gone),
                    1);
    XSync(d, False);
    EXPECT_FALSE(toolkit::X11Backend::RaiseWindowOfOtherProcess(
        toolkit::kWindowResName, toolkit::kWindowResClass, "", std::chrono::seconds(5)));
    XDeleteProperty(d, root, list);
    XCloseDisplay(d);
}
