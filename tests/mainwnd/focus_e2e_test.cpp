// Where the keyboard is, seen on the real window: the focus ring from the
// start, following Tab in reading order, and a box that keeps the keyboard
// while it is up.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <string>

#include "common/png_compare.h"
#include "mainwnd/e2e_support.h"

using namespace mainwnd_e2e;

namespace {

// A control's place in the window, as the layout puts it at 1x (a right of
// -1: as wide as its words, which the window measures); `face`: a button
// whose ring has the white inner part (which shows on the blue).
struct Spot {
    const char* name;
    int left, top, right, bottom;
    bool face;
};
constexpr Spot kInstallPage0{"defaultInstallBtn", 190, 235, 410, 283, true};
constexpr Spot kInstallPage1{"customeInstallBtn", 190, 312, 410, 360, true};
constexpr Spot kBack{"backBtn", 0, 0, -1, 35, true};
constexpr Spot kMin{"minbtn", 530, 3, 560, 33, true};
constexpr Spot kClose{"closebtn", 562, 3, 592, 33, true};
constexpr Spot kFolderField{"installDirEdit", 60, 165, 440, 201, false};

constexpr uint32_t kRingBlue = 0x0E63E0;
constexpr uint32_t kWhite = 0xFFFFFF;

struct Shot {
    toolkit::SurfacePtr surface;
    explicit Shot(const fs::path& png) : surface(lexivar::test::ReadPng(png)) {}
    bool Ok() const { return surface != nullptr; }
    uint32_t At(int x, int y) const {
        if (!Ok() || x < 0 || y < 0 || x >= surface->PixelWidth() || y >= surface->PixelHeight())
            return 0xFF000000;  // no colour of the ring
        return surface->Pixel(x, y) & 0xFFFFFF;
    }
};

bool Near(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 8)
            return false;
    return true;
}

// The ring along both sides of the control, halfway down.
bool HasRing(const Shot& shot, const Spot& s) {
    const int y = (s.top + s.bottom) / 2;
    return Near(shot.At(s.left + 1, y), kRingBlue) &&
           (s.right < 0 || Near(shot.At(s.right - 2, y), kRingBlue)) &&
           (!s.face || Near(shot.At(s.left + 3, y), kWhite));
}

// Whether, within about 5 s, the window shows the ring on `on` and not on `off`.
bool WaitForRing(const std::string& window, const Spot& on, const Spot* off, const fs::path& png) {
    for (int i = 0; i < 50 * lexivar::test::kSlowdown; ++i) {
        Screenshot(window, png);
        Shot shot(png);
        if (shot.Ok() && HasRing(shot, on) && (!off || !HasRing(shot, *off))) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

bool HaveTools() { return HaveDisplay() && fs::exists("/usr/bin/import"); }

pid_t StartPlain(const char* name, fs::path& log) {
    UseScratchHome((std::string(name) + "-home").c_str());
    UsePrivateRuntimeDir((std::string(name) + "-run").c_str());
    UseLocale("en_US.UTF-8");
    log = ScratchDir(name) / "stderr.txt";
    return StartInstallerLogged({kSetup, "-isenableappsensors=false", "-ischecknet=false"}, log);
}

}  // namespace

// The install button shows the ring before any key is pressed; on the custom
// page Tab goes from Install round to Back, then the window's buttons, then
// the folder field, which shows the ring as a whole.
TEST(FocusE2E, RingShowsFromTheStartAndFollowsTabInReadingOrder) {
    if (!HaveTools()) GTEST_SKIP() << "needs a display, xdotool and ImageMagick";
    fs::path log;
    const pid_t pid = StartPlain("e2e-focus", log);
    ASSERT_GT(pid, 0);
    ChildGuard guard{pid};
    const std::string window = WaitForMainWindow(pid);
    ASSERT_FALSE(window.empty()) << ReadFile(log);
    const fs::path shots = ScratchDir("e2e-focus-shots");
    EXPECT_TRUE(WaitForRing(window, kInstallPage0, nullptr, shots / "start.png"));

    ClickAt(window, kCustomeBtn);
    ASSERT_TRUE(WaitForLogLine(log, "page 1", 10)) << ReadFile(log);
    EXPECT_TRUE(WaitForRing(window, kInstallPage1, nullptr, shots / "page1.png"));
    const Spot* previous = &kInstallPage1;
    for (const Spot* next : {&kBack, &kMin, &kClose, &kFolderField}) {
        SCOPED_TRACE(next->name);
        PressKeys(window, {"Tab"});
        EXPECT_TRUE(WaitForRing(window, *next, previous, shots / (std::string(next->name) + ".png")));
        previous = next;
    }
    kill(pid, SIGTERM);
    if (WaitExit(pid, 10) != -2) guard.pid = -1;
}

// Keys typed while the main window has the desktop's keyboard focus (the
// user clicked it, or nothing moved the focus to the box) reach the box that
// is up: Escape answers it, and the window stays.
TEST(FocusE2E, BoxKeepsTheKeyboardWhileItIsUp) {
    if (!HaveDisplay()) GTEST_SKIP() << "no display";
    fs::path log;
    const pid_t pid = StartPlain("e2e-box-keys", log);
    ASSERT_GT(pid, 0);
    ChildGuard guard{pid};
    const std::string window = WaitForMainWindow(pid);
    ASSERT_FALSE(window.empty()) << ReadFile(log);
    ClickAt(window, kMainCloseBtn);
    const std::string box = WaitForOtherWindow({window}, pid);
    ASSERT_FALSE(box.empty()) << ReadFile(log);
    PressKeys(window, {"Tab", "Escape"});
    EXPECT_TRUE(WaitGone(box, pid)) << "the keys went to the window behind the box";
    EXPECT_FALSE(WaitForMainWindow(pid).empty()) << "the window went with the box";
    kill(pid, SIGTERM);
    const int code = WaitExit(pid, 10);
    if (code != -2) guard.pid = -1;
    EXPECT_EQ(code, 0);
}
