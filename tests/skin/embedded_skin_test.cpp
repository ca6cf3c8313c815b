// The skin as the installer finds it in its own executable (linked bytes on
// Linux, the resource section on Windows), opened with the toolkit's reader:
// the same archive and the same decoder on both systems.
#include <gtest/gtest.h>

#include <cstring>
#include <pugixml.hpp>
#include <span>

#include "platform/Resources.h"
#include "toolkit/skin_archive.h"

namespace {

TEST(EmbeddedSkin, OpensFromTheExecutableAndReadsItsLayouts) {
    const Platform::ResourceBytes bytes = Platform::FindResourceBytes("ZIPRES", 147);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(Platform::FindResourceBytes("zipres", 147).data(), bytes.data());
    EXPECT_TRUE(Platform::FindResourceBytes("ZIPRES", 148).empty());

    const auto archive = toolkit::SkinArchive::FromMemory(std::as_bytes(bytes), true);
    ASSERT_TRUE(archive);
    for (const wchar_t* name : {L"mainWnd.xml", L"MessageBox1Wnd.xml", L"MessageBox2Wnd.xml",
                                L"exitTipWnd.xml", L"InstalledPathTipWnd.xml", L"NetworkTipWnd.xml"}) {
        const auto layout = archive->ReadLayout(name);
        ASSERT_TRUE(layout) << name;
        pugi::xml_document document;
        ASSERT_TRUE(document.load_buffer(layout->data(), layout->size()));
        EXPECT_TRUE(document.child("Window")) << name;
    }
    EXPECT_TRUE(archive->Find(L"language.json"));

    // A picture for twice the scale waits in the archive until it is asked
    // for, then arrives whole.
    const auto* sharp = archive->Find(L"RES\\MessageBoxWnd\\icoWarn@2x.png");
    ASSERT_NE(sharp, nullptr);
    EXPECT_TRUE(sharp->deferred);
    ASSERT_GE(sharp->bytes.size(), 8u);
    EXPECT_EQ(std::memcmp(sharp->bytes.data(), "\x89PNG\r\n\x1A\n", 8), 0);
}

}  // namespace
