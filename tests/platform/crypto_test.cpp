// Digests, Base64 and Ed25519 through the platform layer, against published
// answers rather than another implementation.
#include <gtest/gtest.h>

#include <string>

#include "common/test_files.h"
#include "platform/Crypto.h"

namespace {

std::string Unhex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

template <typename Digest>
std::string HexDigest(const std::string& text, size_t pieces = 1) {
    Digest digest;
    const size_t step = text.size() / pieces + 1;
    for (size_t at = 0; at < text.size(); at += step)
        digest.Update(text.data() + at, std::min(step, text.size() - at));
    const auto value = digest.Finish();
    return value ? lexivar::test::ToHex(value->data(), value->size()) : "<none>";
}

TEST(Crypto, Sha256KnownAnswers) {
    EXPECT_EQ(HexDigest<Platform::Sha256>(""),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(HexDigest<Platform::Sha256>("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Fed in pieces that cut the 64-byte blocks anywhere.
    const std::string two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ(HexDigest<Platform::Sha256>(two, 5),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(HexDigest<Platform::Md5>("abc", 2), "900150983cd24fb0d6963f7d28e17f72");
    Platform::Sha256 spent;
    EXPECT_TRUE(spent.Finish());
    EXPECT_FALSE(spent.Finish());  // a digest ends once
}

TEST(Crypto, Base64DecodeTakesOnlyStandardPaddedText) {
    struct Case {
        const char* text;
        const char* bytes;  // nullptr: refused
    };
    const Case cases[] = {
        {"", ""},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"+/8=", "\xFB\xFF"},
        {"Zg", nullptr},
        {"Zg=", nullptr},
        {"Z===", nullptr},
        {"====", nullptr},
        {"Zg==Zm9v", nullptr},
        {"-_8=", nullptr},
        {" Zm9", nullptr},
        {"Zm9v\n", nullptr},
        {"Zm9v\r\nZg", nullptr},
        {"Zm9v====", nullptr},
    };
    for (const Case& c : cases) {
        const auto bytes = Platform::Base64Decode(c.text);
        if (c.bytes) {
            ASSERT_TRUE(bytes) << c.text;
            EXPECT_EQ(*bytes, c.bytes) << c.text;
            EXPECT_EQ(Platform::Base64Encode(*bytes), c.text);
        } else {
            EXPECT_FALSE(bytes) << c.text;
        }
    }
    EXPECT_FALSE(Platform::Base64Decode(std::string("Zm\0v", 4)));
}

// The second example of RFC 8032 (a one-byte message).
TEST(Crypto, Ed25519VerifiesThePublishedExample) {
    const std::string key =
        "-----BEGIN PUBLIC KEY-----\nMCowBQYDK2VwAyEAPUAXw+hDiVqStwqnTRt+vJyYLM8uxJaMwM1V8Sr0Zgw=\n"
        "-----END PUBLIC KEY-----\n";
    const std::string message = "\x72";
    const std::string signature = Unhex(
        "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
        "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00");
#if defined(_WIN32)
    // The system offers no Ed25519: refused, so that a build relying on it fails closed.
    EXPECT_FALSE(Platform::VerifyEd25519(key, message, signature));
#else
    EXPECT_TRUE(Platform::VerifyEd25519(key, message, signature));
    std::string flipped = signature;
    flipped[10] ^= 1;
    EXPECT_FALSE(Platform::VerifyEd25519(key, message, flipped));
    EXPECT_FALSE(Platform::VerifyEd25519(key, "\x73", signature));
    EXPECT_FALSE(Platform::VerifyEd25519(key, message, signature.substr(0, 63)));
    EXPECT_FALSE(Platform::VerifyEd25519(key.substr(0, 40), message, signature));
    EXPECT_FALSE(Platform::VerifyEd25519("", message, signature));
#endif
}

}  // namespace
