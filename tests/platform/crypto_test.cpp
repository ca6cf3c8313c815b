// Digests, Base64 and Ed25519 through the platform layer, against published
// answers rather than another implementation.
#include <gtest/gtest.h>

#include <iterator>
#include <optional>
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

// Ed25519 keys travel as PEM "PUBLIC KEY" blocks: the DER of a
// SubjectPublicKeyInfo for Ed25519 is this prefix and the 32-byte point.
const std::string kEd25519KeyPrefix = "302a300506032b6570032100";

// A PEM block of `der` under `label`, made here from the test's own bytes.
std::string Pem(const std::string& label, const std::string& der, const char* lineEnd = "\n") {
    return "-----BEGIN " + label + "-----" + lineEnd + Platform::Base64Encode(der) + lineEnd + "-----END " +
           label + "-----" + lineEnd;
}

std::string PublicKeyPem(const std::string& der, const char* lineEnd = "\n") {
    return Pem("PUBLIC KEY", der, lineEnd);
}

struct Ed25519Example {
    const char* name;
    const char* seed;  // the secret key, hex, 32 bytes
    const char* key;   // hex, 32 bytes
    const char* message;
    const char* signature;
};

// RFC 8032, section 7.1.
const Ed25519Example kRfc8032[] = {
    {"TEST 1", "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f"
     "0595bbe"
     "24655141438e7a100b"},
    {"TEST 2", "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2ea"
     "eb4302a"
     "eeb00d291612bb0c00"},
    {"TEST 3", "c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e"
     "9716ed2"
     "8dc027beceea1ec40a"},
    {"TEST SHA(abc)", "833fe62409237b9d62ec77587520911e9a759cec1d19755b7da901b96dca3d42",
     "ec172b93ad5e563bf4932c70e1245034c35467ef2efd4d64ebf819683467e2bf",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d442"
     "3643ce8"
     "0e2a9ac94fa54ca49f",
     "dc2a4459e7369633a52b1bf277839a00201009a3efbf3ecb69bea2186c26b58909351fc9ac90b3ecfdfbc7c66431e0303dca179"
     "c138ac1"
     "7ad9bef1177331a704"},
};

TEST(Crypto, Ed25519VerifiesThePublishedExamplesAndNothingNearThem) {
    const size_t count = std::size(kRfc8032);
    for (size_t i = 0; i < count; ++i) {
        const Ed25519Example& example = kRfc8032[i];
        const std::string key = PublicKeyPem(Unhex(kEd25519KeyPrefix + example.key));
        const std::string message = Unhex(example.message);
        const std::string signature = Unhex(example.signature);
        EXPECT_TRUE(Platform::VerifyEd25519(key, message, signature)) << example.name;

        // One bit off anywhere: in R, in S, in the message; or another key.
        for (const size_t bit : {3u, 8u * 32 + 5, 8u * 63 + 1}) {
            std::string flipped = signature;
            flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
            EXPECT_FALSE(Platform::VerifyEd25519(key, message, flipped)) << example.name << ", bit " << bit;
        }
        if (!message.empty()) {
            std::string changed = message;
            changed.back() = static_cast<char>(changed.back() ^ 0x80);
            EXPECT_FALSE(Platform::VerifyEd25519(key, changed, signature)) << example.name;
        }
        EXPECT_FALSE(Platform::VerifyEd25519(key, message + '\0', signature)) << example.name;
        const std::string otherKey = PublicKeyPem(Unhex(kEd25519KeyPrefix + kRfc8032[(i + 1) % count].key));
        EXPECT_FALSE(Platform::VerifyEd25519(otherKey, message, signature)) << example.name;
    }
}

// A private key travels as a PEM "PRIVATE KEY" block: PKCS #8, whose DER for
// Ed25519 is this prefix and the 32-byte secret key.
std::string PrivateKeyPem(const std::string& seed) {
    return Pem("PRIVATE KEY", Unhex("302e020100300506032b657004220420") + seed);
}

// Signing makes the published signatures exactly (Ed25519 is deterministic);
// what is no private key signs nothing.
TEST(Crypto, Ed25519SignsThePublishedExamples) {
    for (const Ed25519Example& example : kRfc8032) {
        const std::optional<std::string> signature =
            Platform::SignEd25519(PrivateKeyPem(Unhex(example.seed)), Unhex(example.message));
        ASSERT_TRUE(signature) << example.name;
        EXPECT_EQ(lexivar::test::ToHex(reinterpret_cast<const unsigned char*>(signature->data()),
                                       signature->size()),
                  example.signature)
            << example.name;
    }
    const std::string seed = Unhex(kRfc8032[0].seed);
    for (const std::string& notAKey :
         {std::string(), PublicKeyPem(Unhex(kEd25519KeyPrefix + kRfc8032[0].key)),
          PrivateKeyPem(seed.substr(1)), PrivateKeyPem(seed).replace(40, 1, "*")})
        EXPECT_FALSE(Platform::SignEd25519(notAKey, "message")) << notAKey;
}

// Keys as a publisher may have them, and what is no key or no signature; all
// with the second example's message.
TEST(Crypto, Ed25519TakesOnlyAnEd25519KeyAndAWholeSignature) {
    const Ed25519Example& example = kRfc8032[1];
    const std::string point = Unhex(example.key);
    const std::string der = Unhex(kEd25519KeyPrefix) + point;
    const std::string key = PublicKeyPem(der);
    const std::string message = Unhex(example.message);
    const std::string signature = Unhex(example.signature);
    struct Case {
        const char* name;
        std::string key;
        std::string signature;
        bool valid;
    };
    const Case cases[] = {
        {"line ends CRLF", PublicKeyPem(der, "\r\n"), signature, true},
        {"text before the block", "the publisher's key\n" + key, signature, true},
        {"body in two lines",
         "-----BEGIN PUBLIC KEY-----\n" + Platform::Base64Encode(der).insert(32, "\n") +
             "\n-----END PUBLIC KEY-----\n",
         signature, true},
        {"no key", "", signature, false},
        {"no end line", key.substr(0, key.find("-----END")), signature, false},
        {"the bare point in Base64", Platform::Base64Encode(point), signature, false},
        {"a private key's label", Pem("PRIVATE KEY", der), signature, false},
        {"body not Base64", PublicKeyPem(der).replace(30, 1, "*"), signature, false},
        {"an X25519 key of the same size", PublicKeyPem(Unhex("302a300506032b656e032100") + point), signature,
         false},
        {"a point of 33 bytes", PublicKeyPem(Unhex("302b300506032b6570032200") + point + '\0'), signature,
         false},
        {"a byte short", PublicKeyPem(der.substr(0, der.size() - 1)), signature, false},
        {"signature empty", key, "", false},
        {"signature a byte short", key, signature.substr(0, 63), false},
        {"signature a byte long", key, signature + '\0', false},
        // The same signature with L added to S: it checks arithmetically, but a
        // second valid signature made without the private key must not pass.
        {"S not reduced", key,
         Unhex("92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
               "f52db7415978abc61b2c2eb6aeebfca0387b2eaeb4302aeeb00d291612bb0c10"),
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Platform::VerifyEd25519(c.key, message, c.signature), c.valid) << c.name;
}

#if defined(_WIN32)
// Windows's own rule: its verifier also refuses a key of small order, under
// which a signature made without any private key checks for every message
// (the neutral point as the key and as R, and S zero).
TEST(Crypto, Ed25519RefusesAKeyOfSmallOrder) {
    const std::string neutral = '\x01' + std::string(31, '\0');
    const std::string key = PublicKeyPem(Unhex(kEd25519KeyPrefix) + neutral);
    EXPECT_FALSE(Platform::VerifyEd25519(key, "any message", neutral + std::string(32, '\0')));
}
#endif

}  // namespace
