#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "skin/skin_archive.h"

namespace {

const char* const kLayouts[] = {"mainWnd.xml",    "MessageBox1Wnd.xml",      "MessageBox2Wnd.xml",
                                "exitTipWnd.xml", "InstalledPathTipWnd.xml", "NetworkTipWnd.xml"};

const skintest::Archive& Skin() {
    static const skintest::Archive archive = skintest::ReadLinkedSkin();
    return archive;
}

// Parses a layout as the program asks for it; fails the test when it is missing or malformed.
pugi::xml_document Load(const std::string& name) {
    pugi::xml_document doc;
    const skintest::Bytes* data = skintest::FindEntry(Skin(), name);
    EXPECT_NE(data, nullptr) << name;
    if (data == nullptr) return doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(data->data(), data->size());
    EXPECT_TRUE(parsed) << name << ": " << parsed.description() << " at " << parsed.offset;
    return doc;
}

pugi::xml_node Named(const pugi::xml_document& doc, const char* name) {
    return doc.find_node([&](pugi::xml_node n) { return std::string(n.attribute("name").value()) == name; });
}

// The archive path of an image attribute: a bare path or the value of file='...'.
std::string ImageFile(const std::string& value) {
    static const std::regex file(R"(file='([^']*)')");
    std::smatch m;
    return std::regex_search(value, m, file) ? m[1].str() : value;
}

const std::set<std::string> kImageAttributes = {"bkimage",       "normalimage",   "hotimage", "pushedimage",
                                                "disabledimage", "selectedimage", "foreimage"};

TEST(SkinLayouts, UseOnlyTheDialect) {
    const std::set<std::string> elements = {"Window",    "Font",    "VerticalLayout", "HorizontalLayout",
                                            "TabLayout", "Control", "Label",          "Button",
                                            "CheckBox",  "Edit",    "Progress",       "SequenceLabel"};
    const std::regex colour("(#|0x)[0-9A-F]{8}");
    const std::regex numbers(R"(-?\d+(,-?\d+)*)");
    const std::set<std::string> numeric = {
        "size",           "caption",        "roundcorner",   "width",
        "height",         "padding",        "textpadding",   "pos",
        "borderround",    "bordersize",     "shadowsize",    "shadowsharpness",
        "shadowdarkness", "shadowposition", "sequencecount", "sequencespan"};
    for (const char* name : kLayouts) {
        SCOPED_TRACE(name);
        const pugi::xml_document doc = Load(name);
        const pugi::xml_node window = doc.document_element();
        ASSERT_STREQ(window.name(), "Window");

        std::set<std::string> fonts;
        int defaults = 0;
        for (pugi::xml_node font : window.children("Font")) {
            fonts.insert(font.attribute("id").value());
            EXPECT_STREQ(font.attribute("name").value(), "微软雅黑");
            EXPECT_GT(font.attribute("size").as_int(), 0);
            defaults += std::string(font.attribute("default").value()) == "true";
        }
        EXPECT_EQ(defaults, 1);

        for (pugi::xpath_node x : doc.select_nodes("//*")) {
            const pugi::xml_node n = x.node();
            EXPECT_TRUE(elements.contains(n.name())) << n.name();
            for (pugi::xml_attribute a : n.attributes()) {
                const std::string key = a.name(), value = a.value();
                if (key.ends_with("color") || key.ends_with("borercolor")) {
                    EXPECT_TRUE(std::regex_match(value, colour)) << key << "=" << value;
                }
                if (key == "font" && n.name() != std::string("Window")) {
                    EXPECT_TRUE(fonts.contains(value)) << "font " << value;
                }
                if (numeric.contains(key)) {
                    EXPECT_TRUE(std::regex_match(value, numbers)) << key << "=" << value;
                }
            }
        }
    }
}

// A screen reader names every control that takes input: by its text, or,
// for image-only buttons and the folder field, by the layout's name for it
// (which the language file translates).
TEST(SkinLayouts, EveryInputControlHasAName) {
    for (const char* name : kLayouts) {
        SCOPED_TRACE(name);
        const pugi::xml_document doc = Load(name);
        for (const char* element : {"Button", "CheckBox", "Edit"})
            for (pugi::xpath_node x : doc.select_nodes((std::string("//") + element).c_str())) {
                const pugi::xml_node n = x.node();
                if (*n.attribute("text").value()) continue;
                EXPECT_TRUE(*n.attribute("accname").value() && *n.attribute("accnameid").value())
                    << n.attribute("name").value();
            }
    }
}

// Every image a layout names is in the archive, except the disabled states of the
// title buttons, which are never shown and are simply not drawn.
TEST(SkinLayouts, EveryImageTheyNameIsInTheArchive) {
    const std::set<std::string> absentDisabled = {"res\\common\\minbtn4.png", "res\\common\\closebtn4.png",
                                                  "res\\common\\closebtnM_4.png"};
    std::set<std::string> used;
    for (const char* name : kLayouts) {
        const pugi::xml_document doc = Load(name);
        for (pugi::xpath_node x : doc.select_nodes("//*")) {
            const pugi::xml_node n = x.node();
            for (pugi::xml_attribute a : n.attributes()) {
                if (!kImageAttributes.contains(a.name())) continue;
                const std::string file = ImageFile(a.value());
                used.insert(skintest::FoldPath(file));
                if (absentDisabled.contains(file)) {
                    EXPECT_STREQ(a.name(), "disabledimage") << name;
                    continue;
                }
                EXPECT_NE(skintest::FindEntry(Skin(), file), nullptr)
                    << name << ": " << a.name() << "=" << file;
            }
        }
    }
    // Every packed image is used: by a layout, as an animation frame, or as a page
    // background that the main window switches to at run time (and so is its
    // version for twice the scale).
    const std::set<std::string> setAtRunTime = {"res/mainWnd/bg2.png", "res/mainWnd/bg3.png",
                                                "res/mainWnd/bg4.png"};
    for (const auto& [path, data] : Skin().files) {
        if (!path.starts_with("res/") || path.find("installBtnAnimate") != std::string::npos) continue;
        std::string plain = path;
        if (plain.ends_with("@2x.png")) plain.replace(plain.size() - 7, 3, "");
        if (setAtRunTime.contains(plain)) continue;
        EXPECT_TRUE(used.contains(skintest::FoldPath(plain))) << path << " is packed but unused";
    }
}

// The sizes the windows' code and the dragging area rely on; every window
// asks for the shadow the toolkit draws around it.
TEST(SkinLayouts, WindowsHaveTheirSizesAndShadows) {
    const struct {
        const char* layout;
        const char* size;
        const char* caption;
    } windows[] = {
        {"mainWnd.xml", "600,400", "0,0,0,35"},
        {"MessageBox1Wnd.xml", "360,180", "0,0,0,30"},
        {"MessageBox2Wnd.xml", "360,180", "0,0,0,30"},
        {"exitTipWnd.xml", "360,180", "0,0,0,40"},
        {"InstalledPathTipWnd.xml", "400,180", "0,0,0,30"},
        {"NetworkTipWnd.xml", "360,180", "0,0,0,30"},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.layout);
        const pugi::xml_document doc = Load(w.layout);
        const pugi::xml_node window = doc.document_element();
        EXPECT_STREQ(window.attribute("size").value(), w.size);
        EXPECT_STREQ(window.attribute("caption").value(), w.caption);
        EXPECT_STREQ(window.attribute("showshadow").value(), "true");
        EXPECT_GT(window.attribute("shadowsize").as_int(), 0);
    }
}

// The controls the windows' code looks up, read from that code: each one is
// in the layouts with the class the code takes it for, so a renamed control
// or a changed class fails here rather than leaving the window a null
// pointer. The main window copes without the few that only other skins carry;
// every box shows whichever of its lookups its layout has.
TEST(SkinLayouts, ControlsTheCodeLooksUpHaveTheClassItExpects) {
    const std::regex lookup(R"re(Find<\w+>\(m, L"(\w+)", L"(\w+)"\))re");
    const struct {
        const char* source;
        std::vector<std::string> layouts;
        bool allRequired;
        std::set<std::string> optional;
    } users[] = {
        {"src/ui/CMainWnd.cpp",
         {"mainWnd.xml"},
         true,
         {"serviceCb", "softNameLbl", "bTitleLbl1", "bTitleLbl2", "bTitleLbl3", "finishedLbl",
          "languageCombo"}},
        {"src/ui/CMessageBoxWnd.cpp",
         {"MessageBox1Wnd.xml", "MessageBox2Wnd.xml", "exitTipWnd.xml", "InstalledPathTipWnd.xml",
          "NetworkTipWnd.xml"},
         false,
         {}},
    };
    for (const auto& user : users) {
        std::ifstream in(std::string(LEXIVAR_SOURCE_DIR) + "/" + user.source);
        const std::string code((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::map<std::string, std::string> classOf;
        for (auto it = std::sregex_iterator(code.begin(), code.end(), lookup); it != std::sregex_iterator();
             ++it)
            classOf[(*it)[1].str()] = (*it)[2].str();
        ASSERT_GE(classOf.size(), 4u) << user.source << ": the lookups were not found";
        for (const std::string& layout : user.layouts) {
            const pugi::xml_document doc = Load(layout);
            for (const auto& [name, element] : classOf) {
                SCOPED_TRACE(layout + " " + name);
                const pugi::xml_node n = Named(doc, name.c_str());
                if (!n) {
                    EXPECT_TRUE(!user.allRequired || user.optional.contains(name)) << "missing";
                    continue;
                }
                EXPECT_EQ(n.name(), element);
            }
        }
    }
}

// Names are unique within a window: the program finds each by name alone.
TEST(SkinLayouts, NamesAreUniqueWithinAWindow) {
    for (const char* layout : kLayouts) {
        const pugi::xml_document doc = Load(layout);
        std::set<std::string> seen;
        for (pugi::xpath_node x : doc.select_nodes("//*[@name][not(self::Font)]")) {
            const pugi::xml_node n = x.node();
            EXPECT_TRUE(seen.insert(n.attribute("name").value()).second)
                << layout << ": " << n.attribute("name").value();
        }
    }
}

// What a user gets without touching anything: both shortcuts and the
// agreement ticked, the hint hidden, and an animation whose every frame is
// in the archive.
TEST(MainWindowLayout, StartsWithWhatUsersGetByDefault) {
    const pugi::xml_document doc = Load("mainWnd.xml");
    for (const char* ticked : {"treatyCb", "createDSCb", "createQSCb", "usageStatsCb"})
        EXPECT_STREQ(Named(doc, ticked).attribute("selected").value(), "true") << ticked;
    EXPECT_STREQ(Named(doc, "tipLbl").attribute("visible").value(), "false");
    const pugi::xml_node animation = Named(doc, "progressAnLb");
    EXPECT_STREQ(animation.attribute("autostart").value(), "true");
    const std::string pattern = animation.attribute("sequencebkimage").value();  // "...\\%.3d.png"
    const size_t number = pattern.find("%.3d");
    ASSERT_NE(number, std::string::npos) << pattern;
    const int frames = animation.attribute("sequencecount").as_int();
    ASSERT_GT(frames, 1);
    for (int i = 0; i < frames; ++i) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%03d", i);
        const std::string frame = std::string(pattern).replace(number, 4, digits);
        EXPECT_NE(skintest::FindEntry(Skin(), frame), nullptr) << frame;
    }
}

// Boxes either take the caller's caption and text or show fixed ones with
// their icon.
TEST(SkinLayouts, BoxesShowTheirFixedTextsAndIcons) {
    const struct {
        const char* layout;
        const char* title;  // nullptr: the caller's caption goes into "captionLbl"
        const char* text;
        const char* icon;
    } boxes[] = {
        {"MessageBox1Wnd.xml", nullptr, nullptr, nullptr},
        {"MessageBox2Wnd.xml", nullptr, nullptr, nullptr},
        {"exitTipWnd.xml", "温馨提示", "您确定要退出安装吗？", "res\\MessageBoxWnd\\icoQuest.png"},
        {"InstalledPathTipWnd.xml", "温馨提示", "检测到计算机中已存在此软件，是否为您更新为最新版本？",
         "res\\MessageBoxWnd\\icoWarn.png"},
        {"NetworkTipWnd.xml", "温馨提示", "当前网络环境较差，请在网络通畅时进行重试",
         "res\\MessageBoxWnd\\icoNetwork.png"},
    };
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.layout);
        const pugi::xml_document doc = Load(b.layout);
        const bool fixed = b.title != nullptr;
        EXPECT_EQ(bool(Named(doc, "captionLbl")), !fixed);
        // A box with its own text may still name it, for the code to say something else there.
        if (!fixed) {
            EXPECT_TRUE(Named(doc, "textLbl"));
        }
        if (!fixed) continue;
        EXPECT_TRUE(doc.select_node(("//Label[@text='" + std::string(b.title) + "']").c_str()));
        EXPECT_TRUE(doc.select_node(("//Label[@text='" + std::string(b.text) + "']").c_str()));
        EXPECT_TRUE(doc.select_node(("//Label[@bkimage='" + std::string(b.icon) + "']").c_str()));
    }
}

// Which page of which tab layout holds each control of the main window.
TEST(MainWindowLayout, PagesHoldTheirControls) {
    const pugi::xml_document doc = Load("MainWnd.xml");
    const pugi::xml_node root =
        doc.document_element().find_child([](pugi::xml_node n) { return n.name() != std::string("Font"); });
    EXPECT_STREQ(root.attribute("name").value(), "winCtn");

    const auto pages = [](pugi::xml_node tab) {
        std::vector<pugi::xml_node> result;
        for (pugi::xml_node page : tab.children()) result.push_back(page);
        return result;
    };
    const auto holds = [](pugi::xml_node page, const char* name) {
        return bool(page.find_node(
            [&](pugi::xml_node n) { return std::string(n.attribute("name").value()) == name; }));
    };
    const std::vector<pugi::xml_node> title = pages(Named(doc, "titleTabLt"));
    ASSERT_EQ(title.size(), 3u);
    EXPECT_TRUE(holds(title[1], "backBtn"));
    EXPECT_FALSE(title[0].first_child());
    EXPECT_FALSE(title[2].first_child());

    const std::vector<pugi::xml_node> main = pages(Named(doc, "mainTabLt"));
    ASSERT_EQ(main.size(), 4u);
    const std::vector<std::vector<const char*>> onPage = {
        {"defaultInstallBtn", "customeBtn", "tipLbl", "treatyCb", "treatyBtn"},
        {"installDirEdit", "chDirBtn", "createDSCb", "createQSCb", "usageStatsCb", "usageStatsOffLbl",
         "customeInstallBtn"},
        {"progressAnLb", "progressLb", "installPrg"},
        {"openProduceBtn"},
    };
    for (std::size_t page = 0; page < onPage.size(); ++page) {
        for (const char* name : onPage[page])
            EXPECT_TRUE(holds(main[page], name)) << name << " on page " << page;
    }
    // The agreement row is present for the program but hidden from the user.
    EXPECT_STREQ(Named(doc, "treatyCb").parent().attribute("visible").value(), "false");
    EXPECT_EQ(Named(doc, "treatyBtn").parent(), Named(doc, "treatyCb").parent());
}

}  // namespace
