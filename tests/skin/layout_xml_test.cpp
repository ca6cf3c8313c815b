// Windows: the XML library the layouts are read with, built there from its
// source package. A layout comes out of the skin archive as UTF-8 bytes in
// memory, and its texts stay UTF-8 through the library.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace {

TEST(LayoutXml, ReadsALayoutFromMemory) {
    const std::string_view layout =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<Window size=\"600,400\">\n"
        "  <Font id=\"0\" name=\"\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91\" size=\"14\" />\n"
        "  <!-- a comment -->\n"
        "  <Button name=\"backBtn\" text=\"\xE8\xBF\x94\xE5\x9B\x9E &amp; more\" "
        "normalimage=\"file='res\\b.png'\" />\n"
        "</Window>\n";
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(layout.data(), layout.size());
    ASSERT_TRUE(parsed) << parsed.description();
    const pugi::xml_node window = document.child("Window");
    EXPECT_STREQ(window.attribute("size").value(), "600,400");
    EXPECT_STREQ(window.child("Font").attribute("name").value(),
                 "\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91");
    const pugi::xml_node button = window.child("Button");
    EXPECT_STREQ(button.attribute("text").value(), "\xE8\xBF\x94\xE5\x9B\x9E & more");
    EXPECT_STREQ(button.attribute("normalimage").value(), "file='res\\b.png'");

    // A cut layout is an error with its place, never a partial window.
    pugi::xml_document cut;
    const pugi::xml_parse_result broken = cut.load_buffer(layout.data(), layout.size() / 2);
    EXPECT_FALSE(broken);
    EXPECT_GT(broken.offset, 0);
}

}  // namespace
