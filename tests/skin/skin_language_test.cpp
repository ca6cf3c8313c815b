// The skin's interface texts: every text a layout or the windows' code shows
// exists in the three languages, keeps its Chinese wording, fits its control,
// and a damaged language file never leaves a label empty.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/test_files.h"
#include "platform/CodePage.h"
#include "platform/Resources.h"
#include "toolkit/container.h"
#include "toolkit/label.h"
#include "toolkit/language_texts.h"
#include "toolkit/layout_builder.h"
#include "toolkit/paint_manager.h"
#include "toolkit/skin_archive.h"
#include "toolkit/text.h"
#include "ui/SequenceControls.h"
#include "ui/SkinLanguageHost.h"
#include "ui/UiTexts.h"
#include "utils/JsonText.h"
#include "utils/Language.h"

namespace {

using toolkit::Control;
using toolkit::Label;

// These are the six windows' layouts that each text check builds. A layout left out of this list
// goes unchecked.
const char* const kLayouts[] = {"mainWnd.xml",    "MessageBox1Wnd.xml",      "MessageBox2Wnd.xml",
                                "exitTipWnd.xml", "InstalledPathTipWnd.xml", "NetworkTipWnd.xml"};
// Each name serves both as a member key of every language-file entry and as the language passed to
// Utils::LoadLanguage.
const char* const kLocales[] = {"en-US", "zh-CN", "zh-TW"};

// The skin is opened from the linked resource bytes. A null result fails the first test's
// ASSERT_TRUE.
std::shared_ptr<toolkit::SkinArchive> LinkedSkin() {
    auto bytes = Platform::FindResourceBytes("ZIPRES", 147);
    return toolkit::SkinArchive::FromMemory(std::as_bytes(bytes));
}

// Returns the entry's raw bytes as a string. A missing entry gives an empty string instead of
// dereferencing null.
std::string Entry(const toolkit::SkinArchive& skin, const char* name) {
    const auto* entry = skin.Find(Platform::Utf8ToWide(name));
    return entry ? std::string(entry->bytes.begin(), entry->bytes.end()) : std::string();
}

// One layout built as a window builds it, every control shown (hidden rows
// and tips still have to fit) and laid out at the window's size.
struct BuiltLayout {
    toolkit::PaintManager manager;
    // ReadLayout's result is dereferenced unchecked, so the layout must be in the skin.
    BuiltLayout(const toolkit::SkinArchive& skin, const char* layout) {
        toolkit::BuildOptions options;
        options.factory = CreateSequenceControl;
        auto root = toolkit::BuildLayout(*skin.ReadLayout(Platform::Utf8ToWide(layout)), manager, options);
        EXPECT_TRUE(root) << layout;
        manager.AttachRoot(std::move(root));
        // Every control is shown before TakeDirty, so the layout pass gives hidden ones a real
        // position too. Fits measures against that position.
        ForEach([](Control* c) { c->SetVisible(true); });
        manager.TakeDirty();
    }
    // The predicate always returns false, so FindControl never stops early and f sees every
    // control. Without a root nothing is visited.
    void ForEach(const std::function<void(Control*)>& f) {
        if (manager.GetRoot())
            manager.GetRoot()->FindControl([&](Control* c) {
                f(c);
                return false;
            });
    }
    // Returns null when no control has the name or when the control offers no Label interface.
    Label* Find(const wchar_t* name) {
        Control* c = manager.FindControl(name);
        return c ? static_cast<Label*>(c->GetInterface(L"Label")) : nullptr;
    }
};

// Whether a text shows whole in the label: one line within its width, or
// wrapped lines within its height.
::testing::AssertionResult Fits(BuiltLayout& built, Label& label, const std::wstring& text) {
    // The text's area is the label's position less its text padding. MeasureText gets that width
    // to break lines at when the style wraps.
    const toolkit::Rect box = label.GetPos().Deflate(label.GetTextPadding());
    const unsigned style = label.GetTextStyle();
    const toolkit::Size size =
        toolkit::Painter::MeasureText(text, built.manager.GetFontInfo(label.GetFont()), style, box.Width());
    const bool wraps = (style & toolkit::kTextWordBreak) != 0;
    // A single-line text must also measure wider than zero, so an empty text fails. For example,
    // in a 200x20 box, 180x18 fits, but 0x18 without word break does not. A wrapping text only has
    // to stay inside the box.
    if (size.cx <= box.Width() && size.cy <= box.Height() && (wraps || size.cx > 0))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << Platform::WideToUtf8(text) << "\" needs " << size.cx
                                         << "x" << size.cy << " in " << box.Width() << "x" << box.Height();
}

class SkinLanguage : public ::testing::Test {
protected:
    // The fixture's skin becomes the toolkit's current archive for the whole test. TearDown
    // removes it and clears the loaded texts, so no test leaks its language into the next.
    void SetUp() override {
        SkinLanguageHost::Attach();
        toolkit::SetCurrentSkinArchive(m_skin);
    }
    void TearDown() override {
        toolkit::SetCurrentSkinArchive(nullptr);
        toolkit::ClearLanguageTexts();
    }
    // Clearing first means each locale starts from nothing instead of layering over the previous
    // locale's texts.
    void Load(const char* locale) {
        toolkit::ClearLanguageTexts();
        Utils::LoadLanguage(0, Platform::Utf8ToWide(locale));
    }

    // Each test instance reads the skin anew from the linked bytes.
    std::shared_ptr<toolkit::SkinArchive> m_skin = LinkedSkin();
};

}  // namespace

TEST_F(SkinLanguage, EveryTextHasThreeLanguagesAndKeepsItsChinese) {
    ASSERT_TRUE(m_skin);
    const auto json = Utils::ParseJsonText(Entry(*m_skin, "language.json"), true);
    ASSERT_TRUE(json && json->is_array());
    std::map<std::string, nlohmann::json> entries;
    for (const auto& entry : *json) {
        // An entry without a numeric id files under "-1". Ids are kept as strings because the
        // layout and code ids below are turned into strings too.
        const std::string id = std::to_string(entry.value("id", -1));
        // A repeated id fails emplace and is reported, while the first entry stays.
        EXPECT_TRUE(entries.emplace(id, entry).second) << "id " << id << " twice";
        for (const char* locale : kLocales)
            EXPECT_FALSE(entry.value(locale, std::string()).empty()) << "id " << id << " lacks " << locale;
    }
    // The Chinese of the language file is what the layout and the code
    // already say, so that the language file changes nothing for zh-CN.
    std::map<std::string, std::string> used;
    // For each text id and accessible-name id a layout uses, this records the wording the layout
    // itself carries. When two controls share an id, the last one walked wins.
    for (const char* layout : kLayouts) {
        BuiltLayout built(*m_skin, layout);
        built.ForEach([&](Control* c) {
            if (!c->GetTextId().empty())
                used[Platform::WideToUtf8(c->GetTextId())] = Platform::WideToUtf8(c->GetText());
            if (!c->GetAccessibleNameId().empty())
                used[Platform::WideToUtf8(c->GetAccessibleNameId())] =
                    Platform::WideToUtf8(c->GetAccessibleName());
        });
    }
    // The code's texts add their ids with their built-in wording. One that reuses a layout id
    // overwrites the layout's text.
    for (const UiText& text : ui_text::kAll)
        used[std::to_string(text.id)] = Platform::WideToUtf8(text.builtIn);
    for (const auto& [id, chinese] : used) {
        SCOPED_TRACE("id " + id);
        // The assertion stops the test at the first used id the language file lacks.
        ASSERT_TRUE(entries.contains(id));
        EXPECT_EQ(entries[id].value("zh-CN", std::string()), chinese);
    }
    // By now every used id is in entries, so equal counts mean the file holds no id beyond those
    // shown.
    EXPECT_EQ(used.size(), entries.size()) << "the language file has texts nothing shows";
}

TEST_F(SkinLanguage, TextsFitTheirControlsInEveryLanguage) {
    // Texts the code puts into the boxes' and the progress page's labels.
    const struct {
        const char* layout;
        const wchar_t* label;
        UiText text;
    } placed[] = {
        {"MessageBox1Wnd.xml", L"textLbl", ui_text::kRunningProduct},
        {"MessageBox1Wnd.xml", L"captionLbl", ui_text::kMessageCaption},
        {"MessageBox1Wnd.xml", L"captionLbl", ui_text::kTipCaption},
        {"MessageBox2Wnd.xml", L"textLbl", ui_text::kInvalidFolder},
        {"MessageBox2Wnd.xml", L"textLbl", ui_text::kLowDiskSpace},
        {"MessageBox2Wnd.xml", L"textLbl", ui_text::kPoorNetwork},
        {"MessageBox2Wnd.xml", L"textLbl", ui_text::kInstallFailed},
        {"MessageBox2Wnd.xml", L"textLbl", ui_text::kSignatureFailed},
        {"MessageBox2Wnd.xml", L"textLbl", ui_text::kFolderHasQuote},
        {"MessageBox2Wnd.xml", L"textLbl", ui_text::kFolderHasLineBreak},
        {"MessageBox2Wnd.xml", L"textLbl", ui_text::kFolderHasTab},
        {"MessageBox2Wnd.xml", L"textLbl", ui_text::kFolderHasControl},
        {"MessageBox2Wnd.xml", L"textLbl", ui_text::kServerRefused},
        {"MessageBox2Wnd.xml", L"captionLbl", ui_text::kTipCaption},
        {"NetworkTipWnd.xml", L"textLbl", ui_text::kOldVersionNotRemoved},
        {"NetworkTipWnd.xml", L"textLbl", ui_text::kPoorNetwork},
        {"InstalledPathTipWnd.xml", L"textLbl", ui_text::kProductRunningWait},
        {"InstalledPathTipWnd.xml", L"textLbl", ui_text::kFolderNotWritable},
        {"InstalledPathTipWnd.xml", L"textLbl", ui_text::kSignatureFailedRetry},
        {"mainWnd.xml", L"productInfoLbl", ui_text::kProductVersion},
        {"mainWnd.xml", L"progressLb", ui_text::kProgressPattern},
        {"mainWnd.xml", L"progressLb", ui_text::kLongProgressPattern},
        {"mainWnd.xml", L"progressLb", ui_text::kServerBusy},
        {"mainWnd.xml", L"installDirHint", ui_text::kFolderTypedHint},
        {"mainWnd.xml", L"progressLb", ui_text::kDownloadLine},
        {"mainWnd.xml", L"installDirHint", ui_text::kFinalFolder},
        {"mainWnd.xml", L"installedInLbl", ui_text::kInstalledIn},
        {"exitTipWnd.xml", L"textLbl", ui_text::kStopDownloadQuestion},
    };
    // For every locale, texts are loaded and each layout is rebuilt, so the controls take the
    // loaded wording.
    for (const char* locale : kLocales) {
        SCOPED_TRACE(locale);
        Load(locale);
        for (const char* layout : kLayouts) {
            SCOPED_TRACE(layout);
            BuiltLayout built(*m_skin, layout);
            // Every label with a text id is checked in the wording just loaded.
            built.ForEach([&](Control* c) {
                auto* label = static_cast<Label*>(c->GetInterface(L"Label"));
                if (label && !c->GetTextId().empty()) {
                    EXPECT_TRUE(Fits(built, *label, c->GetText()));
                }
            });
            for (const auto& p : placed) {
                // Only the placed texts that belong to the layout just built are checked.
                if (std::string(p.layout) != layout) continue;
                Label* label = built.Find(p.label);
                ASSERT_NE(label, nullptr);
                std::wstring text = LocalText(p.text);
                // "%d%%" is replaced first. If "%d" were replaced before it, the text would read
                // "127%%". Each replacement touches only the first occurrence.
                if (auto pos = text.find(L"%d%%"); pos != std::wstring::npos) text.replace(pos, 4, L"100%");
                // "%d" becomes 127, a three-digit figure.
                if (auto pos = text.find(L"%d"); pos != std::wstring::npos) text.replace(pos, 2, L"127");
                // The widest figures a line shows, and a folder of the usual length.
                text = FillFields(text, {{L"{percent}", L"100"},
                                         {L"{done}", L"999.9 MB"},
                                         {L"{total}", L"999.9 MB"},
                                         {L"{speed}", L"999.9 MB/s"},
                                         {L"{left}", L"59:59"},
                                         {L"{folder}", L"/home/someone/.local/opt/Lexivar"},
                                         {L"{version}", L"10.12.123"}});
                EXPECT_TRUE(Fits(built, *label, text)) << Platform::WideToUtf8(text);
            }
        }
    }
}

// Whatever is wrong with the language file, each label shows a text: the
// language's where it has one, otherwise the one written in the layout.
TEST_F(SkinLanguage, ABadLanguageFileFallsBackToTheLayoutTexts) {
    std::string nested;
    for (int i = 0; i < 100000; ++i) nested += '[';
    // The damaged file stops after its first entry. The oversized one is two bytes past
    // kMaxLanguageFileBytes. The nested one opens 100000 arrays and closes none. In the last case
    // only id 101 has a usable English text: 102 lacks en-US, 103's is empty, "105" is a string
    // id, and 7 and null are not objects.
    const struct {
        const char* what;
        std::string file;
        const wchar_t* installText;  // "defaultInstallBtn" in English
    } cases[] = {
        {"damaged", R"([{"id": 101, "en-US": "Install now"},)", L"立即安装"},
        {"oversized", "[" + std::string(Utils::kMaxLanguageFileBytes, ' ') + "]", L"立即安装"},
        {"deeply nested", nested, L"立即安装"},
        {"lacking ids and members",
         R"([{"id": 101, "en-US": "Install now"}, {"id": 102, "zh-CN": "only Chinese"},
             {"id": 103, "en-US": ""}, {"id": "105", "en-US": "not an id"}, 7, null])",
         L"Install now"},
    };
    // The real main layout is copied into each case's folder next to that case's language file.
    const auto layout = Entry(*m_skin, "mainWnd.xml");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto dir = lexivar::test::ScratchDir("bad-language");
        lexivar::test::WriteFile(dir / "mainWnd.xml", layout);
        lexivar::test::WriteFile(dir / "language.json", c.file);
        // This skin is made current before Load, as SetUp does for the linked skin.
        auto skin = toolkit::SkinArchive::FromDirectory(dir);
        toolkit::SetCurrentSkinArchive(skin);
        Load("en-US");
        BuiltLayout built(*skin, "mainWnd.xml");
        built.ForEach([&](Control* control) {
            if (!control->GetTextId().empty()) {
                EXPECT_FALSE(control->GetText().empty()) << Platform::WideToUtf8(control->GetTextId());
            }
        });
        // Find's result is dereferenced directly, so these three controls must exist in
        // mainWnd.xml. Only the last case gives the install button English.
        EXPECT_EQ(built.Find(L"defaultInstallBtn")->GetText(), c.installText);
        // No case has a usable English text for these buttons, so they keep the layout's own
        // wording.
        EXPECT_EQ(built.Find(L"customeBtn")->GetText(), L"自定义安装");
        EXPECT_EQ(built.Find(L"backBtn")->GetText(), L"返回");
        // The code's own texts fall back to their built-in wording the same way.
        EXPECT_EQ(LocalText(ui_text::kInvalidFolder), L"无效路径");
    }
}
