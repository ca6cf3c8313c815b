/*
 * Tests SkinArchive against 7z archives built in memory by the fixture. It covers name lookup that
 * ignores case and slash direction, and refusal of layouts that are empty, too large or missing.
 * It also covers refusal of bytes that are not an archive, are truncated or were altered, along
 * with the limit on the number of entries. The remaining tests check that one opened archive is
 * shared and that @2x pictures are read late when the bytes outlive the archive. Each test opens
 * its own archive with FromMemory, except the sharing test, which goes through
 * OpenSharedSkinArchive and CurrentSkinArchive.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/CodePage.h"
#include "toolkit/fixture.h"
#include "toolkit/skin_archive.h"
#include "toolkit/text.h"

using namespace toolkit;

namespace {

const std::vector<std::byte>& SampleSkin() {
    static const auto skin = fixture::Make7z({{"mainWnd.xml", "<Window/>"},
                                              {"exitTipWnd.xml", "<Window/>"},
                                              {"empty.xml", ""},
                                              {"big.xml", std::string(SkinArchive::kMaxLayoutBytes + 1, ' ')},
                                              {"res/mainWnd/bg1.png", "bg1"},
                                              {"res/mainWnd/chDirBtn1.png", "chdir"}});
    return skin;
}

}  // namespace

TEST(SkinArchive, LookupIgnoresCaseAndSeparator) {
    const auto& skin = SampleSkin();
    auto archive = SkinArchive::FromMemory(skin);
    ASSERT_TRUE(archive);
    // ask is the wide name a caller passes, and want is the stored name Find must report, or null
    // when nothing should match.
    struct Case {
        const wchar_t* ask;
        const char* want;
    } cases[] = {
        {L"MainWnd.xml", "mainWnd.xml"},
        {L"ExitTipWnd.xml", "exitTipWnd.xml"},
        {L"res\\mainWnd\\bg1.png", "res/mainWnd/bg1.png"},
        {L"res/mainWnd/chDirBtn1.png", "res/mainWnd/chDirBtn1.png"},
        {L"RES\\MAINWND\\CHDIRBTN1.PNG", "res/mainWnd/chDirBtn1.png"},
        {L"res\\common\\minbtn4.png", nullptr},
    };
    for (const auto& c : cases) {
        const auto* e = archive->Find(c.ask);
        if (!c.want) {
            EXPECT_EQ(e, nullptr);
            continue;
        }
        ASSERT_NE(e, nullptr) << c.want;
        // The entry keeps the spelling stored in the archive, so it is compared with the archive's
        // name converted to wide text, not with the spelling asked for.
        EXPECT_EQ(e->name, Platform::Utf8ToWide(c.want));
    }
}

// ReadLayout gives text only for a present layout of at least one byte and at most
// kMaxLayoutBytes; asking for MainWnd.xml shows it matches names without regard to case, the same
// way Find does.
TEST(SkinArchive, LayoutsEmptyOrOver4MiBAreRefused) {
    const auto& skin = SampleSkin();
    auto archive = SkinArchive::FromMemory(skin);
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->ReadLayout(L"MainWnd.xml"), "<Window/>");
    EXPECT_FALSE(archive->ReadLayout(L"empty.xml"));
    EXPECT_FALSE(archive->ReadLayout(L"big.xml"));
    EXPECT_FALSE(archive->ReadLayout(L"missing.xml"));
}

TEST(SkinArchive, DamagedBytesFailCleanly) {
    const auto& skin = SampleSkin();
    EXPECT_FALSE(SkinArchive::FromMemory({}));
    std::string text = "this is not an archive at all";
    EXPECT_FALSE(SkinArchive::FromMemory(std::as_bytes(std::span(text))));
    // Cutting the archive at 6 bytes, at 32 bytes, at half its length and one byte short of the
    // end must each be refused.
    for (size_t cut : {size_t{6}, size_t{32}, skin.size() / 2, skin.size() - 1})
        EXPECT_FALSE(SkinArchive::FromMemory(std::span(skin).first(cut))) << cut;

    // Stored entries are not decoded, so only their CRC can tell that a byte
    // of one changed: the archive is refused rather than read with it.
    auto stored = fixture::Make7z({{"mainWnd.xml", "<Window caption=\"intact\"/>"}}, "store");
    ASSERT_TRUE(SkinArchive::FromMemory(stored));
    const std::string_view whole(reinterpret_cast<const char*>(stored.data()), stored.size());
    // Stored text appears in the archive bytes as written, so finding "intact" gives the offset of
    // the entry's data; upper-casing one letter keeps the structure but makes the CRC wrong.
    const size_t at = whole.find("intact");
    ASSERT_NE(at, std::string_view::npos);
    stored[at] = std::byte{'I'};
    EXPECT_FALSE(SkinArchive::FromMemory(stored));
}

TEST(SkinArchive, MoreEntriesThanTheLimitAreRefused) {
    fixture::Files files;
    // 10001 entries are refused; after one is dropped, the 10000 that remain are accepted and all
    // counted, so a count equal to the limit passes.
    for (int i = 0; i < 10001; ++i) files.emplace_back("res/" + std::to_string(i) + ".png", "x");
    EXPECT_FALSE(SkinArchive::FromMemory(fixture::Make7z(files)));
    files.pop_back();
    auto archive = SkinArchive::FromMemory(fixture::Make7z(files));
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->Count(), 10000u);
}

TEST(SkinArchive, SecondOpenReusesTheFirst) {
    const auto& skin = SampleSkin();
    // Opening the same bytes twice gives back the same handle, and that handle also becomes the
    // current archive.
    auto first = OpenSharedSkinArchive(skin);
    auto second = OpenSharedSkinArchive(skin);
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(CurrentSkinArchive(), first);
}

// Lasting bytes (a linked resource) leave the twice-as-large pictures unread
// until one is asked for; then every one of them arrives whole, also when
// several threads ask at once, and the rest of the skin is unaffected.
TEST(SkinArchive, SharperPicturesOfLastingBytesAreReadWhenFirstAskedFor) {
    static const auto skin = fixture::Make7z({{"res/a.png", "a1"},
                                              {"res/a@2x.png", std::string(300000, 'A')},
                                              {"mainWnd.xml", "<Window/>"},
                                              {"res/b@2x.png", "b2"},
                                              {"res/b.png", "b1"}});
    auto text = [](const SkinArchive::Entry* e) {
        return e ? std::string(e->bytes.begin(), e->bytes.end()) : std::string("(missing)");
    };
    // One run uses ordinary bytes and one uses lasting bytes; only the lasting run marks the @2x
    // entry deferred, and both runs must yield the same contents.
    for (bool lasting : {false, true}) {
        SCOPED_TRACE(lasting);
        auto archive = SkinArchive::FromMemory(skin, lasting);
        ASSERT_TRUE(archive);
        EXPECT_EQ(archive->Count(), 5u);
        EXPECT_EQ(archive->Find(L"res/a@2x.png")->deferred, lasting);
        std::string sharp[2];
        std::thread other([&] { sharp[1] = text(archive->Find(L"RES\\B@2X.PNG")); });
        sharp[0] = text(archive->Find(L"res/a@2x.png"));
        other.join();
        // All 300000 bytes show that the deferred entry was read whole.
        EXPECT_EQ(sharp[0], std::string(300000, 'A'));
        EXPECT_EQ(sharp[1], "b2");
        EXPECT_EQ(text(archive->Find(L"res/a.png")), "a1");
        EXPECT_EQ(text(archive->Find(L"res/b.png")), "b1");
        EXPECT_EQ(archive->ReadLayout(L"mainWnd.xml"), "<Window/>");
    }
}
