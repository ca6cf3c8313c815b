/*
 * Checks the resources linked into the program and the skin they carry. It first shows that the
 * skin archive and the icon are found by type name and numeric id, that the type name is matched
 * without regard to letter case, and that the first registration under a type and id is the one
 * kept. It then reads the linked skin through the skintest helpers and checks its contents.
 * Layouts must sit at the root and PNGs under res, every PNG must decode, fixed pictures and all
 * 49 animation frames must have their expected sizes, and each picture must have a partner drawn
 * at twice the size.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <string>

#include "platform/Resources.h"
#include "skin/skin_archive.h"

namespace {

// True only when the span holds at least length bytes and those bytes equal magic; the size test
// runs first, so memcmp never reads past a short or empty span.
bool StartsWith(Platform::ResourceBytes bytes, const char* magic, std::size_t length) {
    return bytes.size() >= length && std::memcmp(bytes.data(), magic, length) == 0;
}

TEST(LinkedResources, SkinArchiveAndIconAreFoundByTypeAndId) {
    const auto archive = Platform::FindResourceBytes("ZIPRES", 147);
    EXPECT_TRUE(StartsWith(archive, "7z\xBC\xAF\x27\x1C", 6));
    // A lower-case type name finds the same bytes; comparing the data pointers shows the lookup
    // hands back the same stored span.
    EXPECT_EQ(Platform::FindResourceBytes("zipres", 147).data(), archive.data());

    const auto icon = Platform::FindResourceBytes(Platform::kIconResourceType, 145);
    EXPECT_TRUE(StartsWith(icon, "\x89PNG\r\n\x1A\n", 8));
    // DecodePng gives a width and height only when the bytes decode, and the icon must be square.
    const auto size = skintest::DecodePng(skintest::Bytes(icon.begin(), icon.end()));
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, size->height);

    // Type and id must both match: the known type with the icon's id, or a type name one letter
    // short, finds nothing and gives an empty span.
    EXPECT_TRUE(Platform::FindResourceBytes("ZIPRES", 145).empty());
    EXPECT_TRUE(Platform::FindResourceBytes("ZIPRE", 147).empty());
}

TEST(LinkedResources, FirstRegistrationWins) {
    static const std::array<std::uint8_t, 3> first{1, 2, 3};
    static const std::array<std::uint8_t, 1> second{9};
    EXPECT_TRUE(Platform::RegisterResource("TEST", 7, first));
    // The case-blind type match makes "test" with id 7 collide with the first registration, so the
    // call returns false and the three-byte data stays.
    EXPECT_FALSE(Platform::RegisterResource("test", 7, second));
    EXPECT_EQ(Platform::FindResourceBytes("TEST", 7).size(), 3u);
    // The linked skin already holds this type and id, so it cannot be replaced either.
    EXPECT_FALSE(Platform::RegisterResource("ZIPRES", 147, second));
}

// Every file of the archive is a layout at the root or a PNG below "res", each
// PNG decodes, and images that are drawn in place have the size the layouts give them.
TEST(SkinArchive, HoldsLayoutsAndDecodableImages) {
    const skintest::Archive archive = skintest::ReadLinkedSkin();

    int layouts = 0;
    for (const auto& [name, data] : archive.files) {
        // A name with no slash is an entry at the archive root.
        if (name.find('/') == std::string::npos) {
            // The layouts, and the interface texts beside them.
            EXPECT_TRUE(name.ends_with(".xml") || name == "language.json") << name;
            // Only .xml names are counted, so language.json passes the check above without adding
            // to the six.
            layouts += name.ends_with(".xml");
            continue;
        }
        EXPECT_TRUE(name.starts_with("res/") && name.ends_with(".png")) << name;
        EXPECT_TRUE(skintest::DecodePng(data).has_value()) << name;
    }
    EXPECT_EQ(layouts, 6);

    // Each listed picture must exist, decode and match its width and height exactly.
    const struct {
        const char* path;
        int width, height;
    } sizes[] = {
        {"res/mainWnd/bg1.png", 600, 400},
        {"res/mainWnd/bg4.png", 600, 400},
        {"res/mainWnd/installBtn1.png", 220, 48},
        {"res/mainWnd/experienceBtn3.png", 220, 48},
        {"res/mainWnd/Cb2.png", 16, 16},
        {"res/mainWnd/installPrg2.png", 440, 8},
        {"res/mainWnd/logo.png", 64, 64},
        {"res/mainWnd/finished.png", 88, 88},
        {"res/MessageBoxWnd/icoNetwork.png", 40, 40},
    };
    for (const auto& s : sizes) {
        const skintest::Bytes* data = skintest::FindEntry(archive, s.path);
        ASSERT_NE(data, nullptr) << s.path;
        const auto size = skintest::DecodePng(*data);
        ASSERT_TRUE(size.has_value()) << s.path;
        EXPECT_EQ(size->width, s.width) << s.path;
        EXPECT_EQ(size->height, s.height) << s.path;
    }

    std::set<std::pair<int, int>> frameSizes;
    for (int i = 0; i < 49; ++i) {
        const std::string digits = std::to_string(i);
        // Frame numbers are padded to three digits: i = 7 gives installBtnAnimate/007.png and i =
        // 48 gives 048.png.
        const std::string name =
            "res/mainWnd/installBtnAnimate/" + std::string(3 - digits.size(), '0') + digits + ".png";
        const skintest::Bytes* data = skintest::FindEntry(archive, name);
        ASSERT_NE(data, nullptr) << name;
        const auto size = skintest::DecodePng(*data);
        ASSERT_TRUE(size.has_value()) << name;
        frameSizes.emplace(size->width, size->height);
    }
    // Collecting the sizes in a set proves all 49 frames are 96 by 96, because any other size
    // would add a second element.
    EXPECT_EQ(frameSizes, (std::set<std::pair<int, int>>{{96, 96}}));
}

// Every picture has a version drawn at twice its size, for screens drawn at
// twice the scale, and nothing else carries that name.
TEST(SkinArchive, EveryImageHasItsSharpVersion) {
    const skintest::Archive archive = skintest::ReadLinkedSkin();
    int pairs = 0;
    for (const auto& [name, data] : archive.files) {
        if (!name.ends_with(".png")) continue;
        if (name.ends_with("@2x.png")) {
            EXPECT_NE(skintest::FindEntry(archive, name.substr(0, name.size() - 7) + ".png"), nullptr)
                << name;
            continue;
        }
        const std::string sharp = name.substr(0, name.size() - 4) + "@2x.png";
        const skintest::Bytes* twice = skintest::FindEntry(archive, sharp);
        ASSERT_NE(twice, nullptr) << sharp;
        const auto one = skintest::DecodePng(data), two = skintest::DecodePng(*twice);
        ASSERT_TRUE(one && two) << name;
        EXPECT_EQ(two->width, 2 * one->width) << sharp;
        EXPECT_EQ(two->height, 2 * one->height) << sharp;
        ++pairs;
    }
    // Only plain pictures are counted, one for each partner that was checked.
    EXPECT_EQ(pairs, 87);
}

}  // namespace
