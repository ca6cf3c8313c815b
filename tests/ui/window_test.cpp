/*
 * Drives skinned windows, message boxes, the edit field and the message pump on the off-screen
 * backend. The layouts come from one skin archive that is registered once per process. Each test
 * queues input as Script steps before the blocking ShowModal or ShowModalBox call; the steps then
 * run one per idle moment of the loop that call starts, and what the steps posted is handled
 * before the next one runs. TestMainWnd records what reaches its hooks, and the assertions after
 * the loop read those records. A box is created inside the blocking call, so the steps find it
 * with NewestWindow.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/CodePage.h"
#include "toolkit/container.h"
#include "toolkit/edit.h"
#include "toolkit/option.h"
#include "toolkit/text.h"
#include "ui/CMessageBoxWnd.h"
#include "ui/CSkinFrame.h"
#include "ui/MessagePump.h"
#include "ui/ui_fixture.h"
#include "utils/System.h"

using namespace toolkit;
using uifixture::Click;
using uifixture::Script;

namespace {

// The second page's 100-pixel spacer puts backBtn below where goBtn sits, so goBtn's centre lands
// on no button once page 1 is shown.
const char* kMainLayout = R"(<Window size="400,300" caption="0,0,0,30">
  <VerticalLayout name="winCtn" bkcolor="#FFFFFFFF">
    <HorizontalLayout height="30"><Control/><Button name="closebtn" width="30"/></HorizontalLayout>
    <TabLayout name="mainTabLt">
      <VerticalLayout>
        <Button name="goBtn" height="40"/>
        <CheckBox name="treatyCb" height="20" selected="true"/>
        <Edit name="dirEdit" height="30" text="C:\"/>
      </VerticalLayout>
      <VerticalLayout><Control height="100"/><Button name="backBtn" height="40"/></VerticalLayout>
    </TabLayout>
  </VerticalLayout></Window>)";

// The caption and text passed to ShowModalBox are expected in captionLbl and textLbl. In the tests
// okBtn, cancelBtn and closebtn answer 0, 1 and 2, and Enter answers through cancelBtn because it
// is marked default.
const char* kBoxLayout = R"(<Window size="360,180" caption="0,0,0,30">
  <VerticalLayout bkcolor="#FFFFFFFF">
    <HorizontalLayout height="30"><Label name="captionLbl" text="CAPTION"/><Button name="closebtn" width="30"/></HorizontalLayout>
    <Label name="textLbl" text="TEXT" multiline="true"/>
    <HorizontalLayout height="40"><Button name="okBtn"/><Button name="cancelBtn" default="true"/></HorizontalLayout>
  </VerticalLayout></Window>)";

// Has neither captionLbl nor textLbl, so a box built from it has nowhere to put the texts it is
// given.
const char* kFixedBoxLayout = R"(<Window size="360,180">
  <VerticalLayout><Label name="fixed" text="当前网络环境较差"/><Button name="okBtn"/><Button name="cancelBtn"/>
  <Button name="closebtn"/></VerticalLayout></Window>)";

// The static local registers the archive on first use only, because a resource id cannot be
// registered twice in one process.
int SkinId() {
    // The tests ask for MainWnd.xml while the archive holds mainWnd.xml, so they rely on layout
    // names matching without regard to case; broken.xml is left unterminated on purpose.
    static int id = uifixture::RegisterSkin({{"mainWnd.xml", kMainLayout},
                                             {"MessageBox1Wnd.xml", kBoxLayout},
                                             {"NetworkTipWnd.xml", kFixedBoxLayout},
                                             {"broken.xml", "<Window><VerticalLayout>"}});
    return id;
}

// Every layout the tests open comes from the test archive, except in
// MissingArchiveLeavesTheWindowEmpty, which sets its own unregistered id.
WindowDescriptor Descriptor(const std::wstring& layout) {
    auto d = WindowDescriptor::ForLayout(layout);
    d.resourceId = SkinId();
    return d;
}

// A main window that records what reaches its hooks.
class TestMainWnd final : public CSkinFrame {
public:
    TestMainWnd() : CSkinFrame(Descriptor(L"MainWnd.xml")) {}
    // The type of every notification, in the order it arrived.
    std::vector<std::wstring> notes;
    // The sender name of each click that reached OnClick.
    std::vector<std::wstring> clicks;
    // The ids that reached OnCustomMessage, in arrival order.
    std::vector<uint32_t> messages;
    // The wParam of each "tabselect" notification, which the tests read as the new page index.
    std::vector<uintptr_t> tabIndexes;
    // Set when "checknet" arrives, so a test can compare it with the thread that ran the loop.
    std::thread::id notifyThread;
    // Optional per-test hook; it runs after the recording and before the frame's own handling.
    std::function<void(Notification&)> onNotify;

    // Records first and forwards last, so the frame's own handling still runs after the test has
    // seen the notification.
    void Notify(Notification& msg) override {
        notes.push_back(msg.type);
        if (msg.type == L"tabselect") tabIndexes.push_back(msg.wParam);
        if (msg.type == L"checknet") notifyThread = std::this_thread::get_id();
        if (onNotify) onNotify(msg);
        CSkinFrame::Notify(msg);
    }

protected:
    // Recorded before the base handler runs, so a click that closes the window is still counted.
    void OnClick(Notification& msg) override {
        clicks.push_back(msg.sender->GetName());
        CSkinFrame::OnClick(msg);
    }
    // Marks every custom message handled and answers 0, so the ids end here once they are
    // recorded.
    intptr_t OnCustomMessage(uint32_t id, uintptr_t, intptr_t, bool& handled) override {
        messages.push_back(id);
        handled = true;
        return 0;
    }
};

}  // namespace

TEST(Window, ClicksSelectionAndTabsReachTheHooks) {
    TestMainWnd wnd;
    // The window must exist before the controls can be looked up and before ShowModal runs its
    // loop.
    wnd.Create(0, L"Lexivar", ws::Visible | ws::OverlappedWindow, 0);
    ASSERT_TRUE(wnd.IsWindow());
    // The expected class name is the layout name without its .xml extension.
    EXPECT_EQ(wnd.GetWindowClassName(), L"MainWnd");
    auto* tab = static_cast<TabLayout*>(wnd.GetPaintManager().FindControl(L"mainTabLt"));
    auto* cb = static_cast<CheckBox*>(wnd.GetPaintManager().FindControl(L"treatyCb"));
    // Constructed after Create and before ShowModal, so the steps start only once the modal loop
    // idles. The tab page is switched by a direct SelectItem call, not by input, and that yields a
    // single tabselect with index 1.
    Script script;
    script.Then([&] { Click(wnd, L"goBtn"); })
        .Then([&] { Click(wnd, L"treatyCb"); })
        .Then([&] { tab->SelectItem(1); })
        .Then([&] { Click(wnd, L"backBtn"); })
        .Then([&] { Click(wnd, L"goBtn"); })  // on the hidden page now: nothing
        .Then([&] { Click(wnd, L"closebtn"); });
    // Clicking closebtn ends the modal loop with 1.
    EXPECT_EQ(wnd.ShowModal(), 1);
    EXPECT_FALSE(wnd.IsWindow());
    EXPECT_EQ(wnd.clicks, (std::vector<std::wstring>{L"goBtn", L"treatyCb", L"backBtn", L"closebtn"}));
    // treatyCb starts selected in the layout, so the one click leaves it cleared; the count below
    // checks that it also sent exactly one selectchanged.
    EXPECT_FALSE(cb->IsSelected());
    EXPECT_EQ(std::count(wnd.notes.begin(), wnd.notes.end(), L"selectchanged"), 1);
    EXPECT_EQ(wnd.tabIndexes, (std::vector<uintptr_t>{1}));
}

TEST(Window, PressReleasedOutsideIsNoClickAndEditTakesText) {
    TestMainWnd wnd;
    wnd.Create(0, L"Lexivar", ws::Visible, 0);
    auto& loop = MessageLoop::Instance();
    auto* edit = static_cast<Edit*>(wnd.GetPaintManager().FindControl(L"dirEdit"));
    Point go = uifixture::CentreOf(wnd, L"goBtn");
    Script script;
    script
        .Then([&] {
            // The press on goBtn is released 100 pixels lower, outside the button, which must not
            // count as a click.
            loop.Post(wnd.GetHWND(), wm::LButtonDown, 0, MakePointParam(go));
            loop.Post(wnd.GetHWND(), wm::MouseMove, 0, MakePointParam({go.x, go.y + 100}));
            loop.Post(wnd.GetHWND(), wm::LButtonUp, 0, MakePointParam({go.x, go.y + 100}));
        })
        .Then([&] { Click(wnd, L"dirEdit"); })
        .Then([&] {
            // The click on the field leaves the caret after the initial text. "C:\" plus "Apps"
            // gives "C:\Apps", Backspace gives "C:\App", Home moves the caret to 0, 'D' gives
            // "DC:\App", and Delete removes the 'C', leaving "D:\App".
            for (wchar_t c : std::wstring(L"Apps")) loop.Post(wnd.GetHWND(), wm::Char, c, 0);
            loop.Post(wnd.GetHWND(), wm::KeyDown, kKeyBack, 0);
            loop.Post(wnd.GetHWND(), wm::KeyDown, kKeyHome, 0);
            loop.Post(wnd.GetHWND(), wm::Char, L'D', 0);
            loop.Post(wnd.GetHWND(), wm::KeyDown, kKeyDelete, 0);
        })
        .Then([&] { wnd.Close(3); });
    // ShowModal returns the code given to Close.
    EXPECT_EQ(wnd.ShowModal(), 3);
    EXPECT_TRUE(wnd.clicks.empty());
    EXPECT_EQ(edit->GetText(), L"D:\\App");
}

TEST(Window, TimersArePerControlAndKeepTheirPeriod) {
    TestMainWnd wnd;
    wnd.Create(0, L"Lexivar", 0, 0);
    PaintManager& m = wnd.GetPaintManager();
    Control* root = m.GetRoot();
    Control* tab = m.FindControl(L"mainTabLt");
    std::vector<std::pair<Control*, uintptr_t>> fired;
    std::vector<uint64_t> rootTimes;
    wnd.onNotify = [&](Notification& n) {
        if (n.type != L"timer") return;
        fired.emplace_back(n.sender, n.wParam);
        if (n.sender == root) rootTimes.push_back(n.timestamp);
        // Closing after the fourth root tick ends the loop after three 100 ms gaps, which is long
        // before the tab's 1000 ms period elapses.
        if (rootTimes.size() == 4) wnd.Close(1);
    };
    ASSERT_TRUE(m.SetTimer(root, 10, 100));
    // The same id on another control is accepted as a separate timer.
    ASSERT_TRUE(m.SetTimer(tab, 10, 1000));   // same id, other control: its own timer
    // Returns true but leaves the period at 100, which the gaps below check.
    ASSERT_TRUE(m.SetTimer(root, 10, 5000));  // already running: keeps 100
    wnd.ShowModal();
    ASSERT_EQ(rootTimes.size(), 4u);
    // The timestamps come from the backend's clock, so the gaps must be exactly 100, not merely
    // about 100.
    for (size_t i = 1; i < rootTimes.size(); ++i) EXPECT_EQ(rootTimes[i] - rootTimes[i - 1], 100u);
    EXPECT_TRUE(m.KillTimer(tab, 10));
    // The first KillTimer removed the tab's timer, so a second one finds nothing and reports
    // false.
    EXPECT_FALSE(m.KillTimer(tab, 10));
    // Each timer notification carries the timer id in wParam.
    for (auto& [c, id] : fired) EXPECT_EQ(id, 10u);
}

TEST(Window, NotificationQueuedFromAnotherThreadArrivesOnTheWindowThread) {
    TestMainWnd wnd;
    wnd.Create(0, L"Lexivar", 0, 0);
    Control* root = wnd.GetPaintManager().GetRoot();
    wnd.onNotify = [&](Notification& n) {
        if (n.type == L"checknet") {
            EXPECT_EQ(n.wParam, 0x20003u);
            EXPECT_EQ(n.sender, root);
            wnd.Close(1);
        }
    };
    // The final true queues the notification instead of delivering it on the calling thread. The
    // worker can run before or during ShowModal either way, because delivery waits for the
    // window's loop.
    std::thread worker([&] { wnd.GetPaintManager().SendNotify(root, L"checknet", 0x20003, 0, true); });
    wnd.ShowModal();
    // Joined only after the loop ends; the queued notification was already handled by then.
    worker.join();
    // Notify must have run on this thread, the one that ran ShowModal, not on the worker.
    EXPECT_EQ(wnd.notifyThread, std::this_thread::get_id());
}

TEST(MessageBox, ResultsAndKeys) {
    // Each case opens a fresh box and answers it with one click, one key, or a quit.
    struct Case {
        // null: the key; "quit": the program quits while the box is up
        const wchar_t* button;
        // Alt+F4, Enter (the default button), Space (the focused one), Escape (as the close button)
        uint32_t key;
        // What ShowModalBox must return.
        int want;
    } cases[] = {{L"okBtn", 0, 0},         {L"cancelBtn", 0, 1},     {L"closebtn", 0, 2},
                 {nullptr, kKeyF4, 1},     {nullptr, kKeyReturn, 1}, {nullptr, kKeySpace, 1},
                 {nullptr, kKeyEscape, 2}, {L"quit", 0, 2}};
    // Each case has its own Script, so an unused step cannot leak into the next box.
    for (const auto& c : cases) {
        const std::wstring button = c.button ? c.button : L"";
        Window* box = nullptr;
        Script script;
        // Takes two steps because the box exists only after ShowModalBox has started, and its
        // loop's first idle moment finds it; the second step then acts on it.
        script.Then([&] { box = uifixture::NewestWindow(); }).Then([&] {
            ASSERT_TRUE(box->IsWindow());
            // With the Alt bit set only for F4, Key posts SysKeyDown, so Alt+F4 travels the
            // system-key path.
            if (button == L"quit")
                MessageLoop::Instance().PostQuit(0);
            else if (c.button)
                Click(*box, c.button);
            else
                uifixture::Key(box->GetHWND(), c.key, c.key == kKeyF4 ? unsigned{kStateAlt} : 0u);
        });
        // The box has no owner (0); on failure, the case is named by its button or its key code.
        EXPECT_EQ(CMessageBoxWnd::ShowModalBox(Descriptor(L"MessageBox1Wnd.xml"), 0, L"t", L"c"), c.want)
            << (c.button ? Platform::WideToUtf8(c.button) : "key " + std::to_string(c.key));
        // Done shows that both steps ran, so the answer came from them and not from anything else.
        EXPECT_TRUE(script.Done());
        // A quit is passed on to the loops outside the box: take it here.
        if (button == L"quit") {
            // GetMessage returns false for the quit the box passed on; taking it here stops it
            // from ending the next case's loop early.
            Message quit;
            EXPECT_FALSE(MessageLoop::Instance().GetMessage(quit));
        }
    }
}

TEST(MessageBox, SetsTextsAndKeepsTheOwnersMessagesFlowing) {
    TestMainWnd main;
    main.Create(0, L"Lexivar", ws::Visible, 0);
    CMessageBoxWnd* seen = nullptr;
    std::wstring text, caption;
    Script script;
    script.Then([&] {
        seen = static_cast<CMessageBoxWnd*>(uifixture::NewestWindow());
        auto& m = seen->GetPaintManager();
        text = m.FindControl(L"textLbl")->GetText();
        caption = m.FindControl(L"captionLbl")->GetText();
        // Posted to the owner while the box's loop runs. They must still reach OnCustomMessage, in
        // posting order.
        main.PostMessage(wm::User + 1000, 0, 0);
        main.PostMessage(wm::User + 200, 0, 0);
        main.PostMessage(wm::User + 1000, 0, 0);
        Click(main, L"goBtn");  // the owner is disabled: no click
    });
    script.Then([&] { Click(*seen, L"okBtn"); });
    // The owner is given, so the box disables it while it is up and enables it again afterwards.
    int result =
        CMessageBoxWnd::ShowModalBox(Descriptor(L"MessageBox1Wnd.xml"), main.GetHWND(),
                                     L"安装程序检测到Lexivar\r\n正在运行，请退出程序后再安装", L"温馨提示");
    // okBtn answers 0.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(text, L"安装程序检测到Lexivar\r\n正在运行，请退出程序后再安装");
    EXPECT_EQ(caption, L"温馨提示");
    // These are wm::User + 1000, + 200 and + 1000, so the expectation assumes wm::User is 1024.
    EXPECT_EQ(main.messages, (std::vector<uint32_t>{2024, 1224, 2024}));
    EXPECT_TRUE(main.clicks.empty());
    EXPECT_TRUE(main.IsEnabled());

    // A layout without text labels ignores the texts and still answers.
    Script second;
    // NewestWindow is evaluated inside the step, when the second box already exists.
    second.Then([&] { Click(*uifixture::NewestWindow(), L"cancelBtn"); });
    // Even without text labels, cancelBtn answers 1.
    EXPECT_EQ(CMessageBoxWnd::ShowModalBox(Descriptor(L"NetworkTipWnd.xml"), main.GetHWND(), L"x", L"y"), 1);
}

// A box keeps the keyboard while it is up, wherever the desktop sends the
// keys: typed at its disabled owner they reach the box (Tab moves the box's
// focus, not the owner's; Escape answers it). A second box of the same owner
// keeps the owner disabled until the first is answered too.
TEST(MessageBox, KeepsTheKeyboardWhileItIsUp) {
    TestMainWnd main;
    main.Create(0, L"Lexivar", ws::Visible, 0);
    auto focus = [](Window& w) {
        Control* c = w.GetPaintManager().GetFocus();
        return c ? c->GetName() : L"<none>";
    };
    // Taken before any box opens, to check at the end that the owner's focus comes back unchanged.
    const std::wstring ownerFocus = focus(main);
    std::wstring boxFocus, nestedAnswer;
    bool ownerEnabledBetween = true;
    int nested = -1;
    Script script;
    // Tab and both Escapes are posted to the owner's handle, not to a box. They must reach the
    // newest box.
    script.Then([&] { uifixture::Key(main.GetHWND(), kKeyTab); })
        .Then([&] {
            // Read after the Tab step, while the first box is the newest window.
            boxFocus = focus(*uifixture::NewestWindow());
            // A second box over the first; the next step answers it.
            nested =
                CMessageBoxWnd::ShowModalBox(Descriptor(L"MessageBox1Wnd.xml"), main.GetHWND(), L"2", L"");
            // The nested call blocks this step; the script's next step (the first Escape) runs in
            // the nested box's loop and answers it. This line then runs with the first box still
            // up, and the last step's Escape answers that first box.
            ownerEnabledBetween = main.IsEnabled();
        })
        .Then([&] { uifixture::Key(main.GetHWND(), kKeyEscape); })
        .Then([&] { uifixture::Key(main.GetHWND(), kKeyEscape); });
    const int result =
        CMessageBoxWnd::ShowModalBox(Descriptor(L"MessageBox1Wnd.xml"), main.GetHWND(), L"1", L"");
    // All four steps must have run.
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(result, 2);  // Escape: the close button's answer
    EXPECT_EQ(nested, 2);
    EXPECT_FALSE(ownerEnabledBetween);
    EXPECT_TRUE(main.IsEnabled());
    // Answering both boxes must give the owner back the focus it had before.
    EXPECT_EQ(focus(main), ownerFocus);
    // From the box's default button ("cancelBtn", the last in reading order) round to the first.
    EXPECT_EQ(boxFocus, L"closebtn");
    EXPECT_TRUE(main.clicks.empty());
}

// The threadsafe style starts a new copy of the test binary for each death statement instead of
// forking this process, which other tests may have given threads. Each statement calls Backend()
// first, so the window is created on the off-screen backend.
TEST(SkinFailure, UnbuildableLayoutEndsTheProcessWithCode1) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The expected text is a regular expression that is matched against what the child writes to
    // stderr.
    EXPECT_EXIT(
        {
            uifixture::Backend();
            CSkinFrame wnd(Descriptor(L"broken.xml"));
            wnd.Create(0, L"x", 0, 0);
        },
        ::testing::ExitedWithCode(1), "Skin: 加载资源文件失败");
    // A layout name that is absent from a registered archive also ends the process with code 1.
    EXPECT_EXIT(
        {
            uifixture::Backend();
            CSkinFrame wnd(Descriptor(L"missing.xml"));
            wnd.Create(0, L"x", 0, 0);
        },
        ::testing::ExitedWithCode(1), "加载资源文件失败");
}

TEST(SkinFailure, MissingArchiveLeavesTheWindowEmpty) {
    WindowDescriptor d = WindowDescriptor::ForLayout(L"MainWnd.xml");
    // With no archive under the id, Create still succeeds but builds no controls, so the root and
    // every lookup stay null.
    d.resourceId = 4242;  // nothing registered
    CSkinFrame wnd(d);
    wnd.Create(0, L"x", 0, 0);
    EXPECT_TRUE(wnd.IsWindow());
    EXPECT_EQ(wnd.GetPaintManager().GetRoot(), nullptr);
    EXPECT_EQ(wnd.GetPaintManager().FindControl(L"closebtn"), nullptr);
}

TEST(Window, UtilsPumpRunsTheWindowLoopForAbout100ms) {
    // Connects Utils::PumpMessages to the toolkit loop; it is detached at the end of the test so
    // later tests run without it.
    AttachMessagePump();
    TestMainWnd wnd;
    wnd.Create(0, L"Lexivar", 0, 0);
    PaintManager& m = wnd.GetPaintManager();
    int ticks = 0;
    wnd.onNotify = [&](Notification& n) { ticks += n.type == L"timer"; };
    // With a 30 ms period, a pump of about 100 ms sees ticks at 30, 60 and 90, so exactly 3.
    m.SetTimer(m.GetRoot(), 11, 30);
    uint64_t start = MessageLoop::Instance().Now();
    EXPECT_TRUE(Utils::PumpMessages(&wnd));
    uint64_t spent = MessageLoop::Instance().Now() - start;
    EXPECT_GE(spent, 100u);
    EXPECT_LT(spent, 200u);
    EXPECT_EQ(ticks, 3);
    // With nothing to do the pump still ends when its time is up, instead of
    // waiting for whatever input comes next.
    m.KillTimer(m.GetRoot(), 11);
    start = MessageLoop::Instance().Now();
    EXPECT_TRUE(Utils::PumpMessages(&wnd));
    // With no pending input or timers, the backend's clock lands exactly on the pump's 100 ms
    // limit.
    EXPECT_EQ(MessageLoop::Instance().Now() - start, 100u);
    wnd.Close(1);
    // One more pump handles the pending close and then reports false because the window is gone;
    // later calls report false as well.
    EXPECT_FALSE(Utils::PumpMessages(&wnd));  // the close is handled, then the window is gone
    EXPECT_FALSE(Utils::PumpMessages(&wnd));
    Utils::SetMessagePump({});
}

TEST(Edit, PastedTextIsTheFirstLineOfValidTextWithinTheLimit) {
    // Each case gives a clipboard text, the room left in the field, and what must be kept. "中文目录"
    // with room 2 keeps its first two characters, and 1000 'a' with room 255 keeps 255. A leading
    // newline keeps nothing, because only the first line is taken.
    const struct {
        std::wstring text;
        size_t room;
        std::wstring taken;
    } cases[] = {
        {L"/tmp/x\ny", 255, L"/tmp/x"},
        {L"/tmp/x\r\ny", 255, L"/tmp/x"},
        {L"a\tb\x7F\x85\xFFFD"
         L"c",
         255, L"abc"},  // controls and undecodable bytes
        {std::wstring(1000, L'a'), 255, std::wstring(255, L'a')},
        {L"中文目录", 2, L"中文"},
        {L"\nlater lines", 255, L""},
    };
    // The failure message shows the input as UTF-8 because the text is wide.
    for (const auto& c : cases)
        EXPECT_EQ(PastableText(c.text, c.room), c.taken) << Platform::WideToUtf8(c.text);
}

// The folder field from keyboard and mouse: selections, the clipboard, the
// length limit, and text an input method composes.
TEST(Edit, SelectionClipboardAndComposition) {
    TestMainWnd wnd;
    wnd.Create(0, L"Lexivar", ws::Visible, 0);
    auto& loop = MessageLoop::Instance();
    auto& backend = uifixture::Backend();
    auto* edit = static_cast<Edit*>(wnd.GetPaintManager().FindControl(L"dirEdit"));
    const WindowHandle h = wnd.GetHWND();
    // Key sends SysKeyDown only with Alt; none of the keys here use Alt, so they all arrive as
    // KeyDown.
    auto key = [&](uint32_t k, unsigned state = 0) { uifixture::Key(h, k, state); };
    auto selected = [&] {
        auto [start, end] = edit->GetSelection();
        return edit->GetText().substr(start, end - start);
    };
    // Averages the caret stops on either side of character index to get the x of that character's
    // centre. The stops vector must hold index + 2 entries.
    auto xOf = [&](size_t index) {
        const auto stops =
            Painter::CaretStops(edit->GetText(), wnd.GetPaintManager().GetFontInfo(edit->GetFont()));
        return edit->GetPos().left + edit->GetTextPadding().left + (stops[index] + stops[index + 1]) / 2;
    };
    std::vector<std::wstring> seen;
    const int y = uifixture::CentreOf(wnd, L"dirEdit").y;
    Script script;
    // The click gives the field the keyboard before any keys are posted.
    script.Then([&] { Click(wnd, L"dirEdit"); })
        .Then([&] {
            // SetText replaces the text directly; Home and three Shift+Right then select "/ho",
            // and Ctrl+C copies it.
            edit->SetText(L"/home/me/my apps");
            key(kKeyHome);
            key(kKeyRight, kStateShift);
            key(kKeyRight, kStateShift);
            key(kKeyRight, kStateShift);  // "/ho"
            key(kKeyC, kStateControl);
        })
        .Then([&] {
            seen.push_back(backend.Clipboard());
            // Right collapses the selection at 3; Shift+End then selects "me/me/my apps", and
            // Ctrl+X cuts it, leaving "/ho".
            key(kKeyRight);  // ends the selection at its end
            key(kKeyEnd, kStateShift);
            key(kKeyX, kStateControl);  // cuts all but the start
        })
        .Then([&] {
            seen.push_back(edit->GetText());
            seen.push_back(backend.Clipboard());
            backend.Clipboard() = L"/opt/new\nsecond line";
            key(kKeyA, kStateControl);
            // The clipboard holds two lines, so only "/opt/new" replaces the selected text.
            key(kKeyV, kStateControl);
        })
        .Then([&] {
            seen.push_back(edit->GetText());
            // Advancing the clock keeps the double click below from counting as a continuation of
            // the earlier click on the field.
            backend.Advance(1000);  // long after the click that gave the field the keyboard
            // A double click selects the word under the pointer.
            for (int i = 0; i < 2; ++i) {
                // In "/opt/new", index 6 is the 'e', so the double click selects "new".
                loop.Post(h, wm::LButtonDown, 0, MakePointParam({xOf(6), y}));
                loop.Post(h, wm::LButtonUp, 0, MakePointParam({xOf(6), y}));
            }
        })
        .Then([&] {
            seen.push_back(selected());
            // Left collapses the selection at 5; Shift+Left selects the '/' at 4, and 'X' replaces
            // it, giving "/optXnew".
            key(kKeyLeft);  // ends the selection at its start
            key(kKeyLeft, kStateShift);
            loop.Post(h, wm::Char, L'X', 0);  // replaces the selection
        })
        .Then([&] {
            seen.push_back(edit->GetText());
            // Dragging selects from the press to where the button is released.
            loop.Post(h, wm::LButtonDown, 0, MakePointParam({xOf(0) - 2, y}));
            // The press starts just left of the first character; the drag selects "/op".
            loop.Post(h, wm::MouseMove, 0, MakePointParam({xOf(2), y}));
            loop.Post(h, wm::LButtonUp, 0, MakePointParam({xOf(2), y}));
        })
        .Then([&] {
            seen.push_back(selected());
            backend.Clipboard() = std::wstring(300, L'z');
            key(kKeyA, kStateControl);
            key(kKeyV, kStateControl);
        })
        .Then([&] {
            // Pasting 300 characters over the selected text leaves 255, the field's length limit.
            seen.push_back(std::to_wstring(edit->GetText().size()));
            // Composed text shows at the caret until the method commits it.
            edit->SetText(L"/opt/");
            // The composition string is not added to GetText, so the text still reads "/opt/".
            wnd.GetPaintManager().OnComposition(L"zhong", 5);
            seen.push_back(edit->GetText());
            // The empty composition ends composing, and the committed character then arrives as an
            // ordinary Char.
            wnd.GetPaintManager().OnComposition(L"", 0);
            loop.Post(h, wm::Char, L'中', 0);
        })
        .Then([&] {
            seen.push_back(edit->GetText());
            wnd.Close(1);
        });
    wnd.ShowModal();
    // The expectations follow the order of the pushes in the steps above: clipboard, text,
    // clipboard, then one text or selection per step.
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"/ho", L"/ho", L"me/me/my apps", L"/opt/new", L"new",
                                               L"/optXnew", L"/op", L"255", L"/opt/", L"/opt/中"}));
}
