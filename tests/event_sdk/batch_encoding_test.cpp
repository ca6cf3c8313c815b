// The pieces of a batch body: gzip, Base64 and percent-encoding, checked on
// every system against known answers and zlib's own decoder.
#include <zlib.h>

#include "event_sdk/batch_encoder.h"
#include "event_sdk/sdk_fixture.h"

namespace event_sdk::test {
namespace {

// One gzip stream, as a receiver reads it; nothing when it is not exactly one whole stream.
std::optional<std::string> Gunzip(const std::string& data) {
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK) return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    std::string out;
    int code = Z_OK;
    while (code == Z_OK) {
        char buffer[16384];
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        code = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    const bool whole = code == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    return whole ? std::optional<std::string>(out) : std::nullopt;
}

TEST(BatchBody, EncodingTables) {
    EXPECT_EQ(Base64Encode(""), "");
    EXPECT_EQ(Base64Encode("f"), "Zg==");
    EXPECT_EQ(Base64Encode("fo"), "Zm8=");
    EXPECT_EQ(Base64Encode("foo"), "Zm9v");
    EXPECT_EQ(Base64Encode("\xFB\xFF"), "+/8=");
    EXPECT_EQ(PercentEncode("Az09-._~+/= %\xFF"), "Az09-._~%2B%2F%3D%20%25%FF");
    EXPECT_EQ(JoinBatch({}), "[]");
    const auto gzip = GzipCompress("abc");
    ASSERT_TRUE(gzip);
    EXPECT_EQ(gzip->substr(0, 3), "\x1F\x8B\x08");  // gzip magic and deflate method
}

TEST(BatchBody, GzipStreamsInflateToTheirInput) {
    const std::string batch = JoinBatch(NumberedRange(1, 30));
    std::string large;  // several times zlib's buffers, and barely compressible
    for (uint32_t x = 1; large.size() < (1u << 20); x = x * 1103515245u + 12345u)
        large += static_cast<char>(x >> 16);
    for (const std::string& input : {std::string(), batch, large}) {
        const auto gzip = GzipCompress(input);
        ASSERT_TRUE(gzip);
        EXPECT_EQ(Gunzip(*gzip), input) << input.size();
    }
}

}  // namespace
}  // namespace event_sdk::test
