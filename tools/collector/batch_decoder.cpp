/*
 * Decodes a collector batch from a form-encoded POST body. The data_list field is percent-decoded,
 * then Base64-decoded, then gunzipped, and the resulting JSON array is split into one compact JSON
 * string per record. Each stage returns an empty optional on malformed input, and DecodeBatch
 * stops at the first failure, so a batch is accepted whole or not at all.
 */
#include "batch_decoder.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <memory>

#include "utils/JsonText.h"

namespace collector {
namespace {

// Cap on the gunzipped text, 64 MiB; a batch that inflates past it is rejected.
constexpr size_t kMaxBatchText = 64u << 20;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool IsBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

std::optional<std::string> PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] != '%') {
            out += text[i];
        } else {
            // A '%' needs two more characters: for "a%4" at i = 1, i + 2 = 3 is not below the size
            // 3, so the text is refused.
            if (i + 2 >= text.size()) return std::nullopt;
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            i += 2;
        }
    }
    return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    for (size_t i = 0; i + padding < text.size(); ++i)
        if (!IsBase64Char(text[i])) return std::nullopt;
    std::string out(text.size() / 4 * 3 + 1, '\0');
    const int written =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (written < 0) return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    out.resize(static_cast<size_t>(written) - padding);
    return out;
}

std::optional<std::string> Gunzip(std::string_view data, size_t limit) {
    z_stream stream{};
    // Window bits 15 + 16 make zlib accept only a gzip-wrapped stream, not a raw or zlib one.
    if (inflateInit2(&stream, 15 + 16) != Z_OK) return std::nullopt;
    // inflateEnd runs on every return path below, including the early failures.
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&stream, inflateEnd);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    std::string out;
    char chunk[32768];
    int code = Z_OK;
    while (code == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        code = inflate(&stream, Z_NO_FLUSH);
        if (code != Z_OK && code != Z_STREAM_END) return std::nullopt;
        out.append(chunk, sizeof chunk - stream.avail_out);
        // Checked after each 32 KiB chunk, so the result is refused as soon as it passes the
        // limit.
        if (out.size() > limit) return std::nullopt;
        // Z_OK with all input consumed and output space still free means inflate has no more data
        // with which to reach the end of the stream.
        if (code == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)
            return std::nullopt;  // stream cut off
    }
    return out;
}

std::optional<std::string_view> FormField(std::string_view body, std::string_view name) {
    while (!body.empty()) {
        const size_t amp = body.find('&');
        const std::string_view field = body.substr(0, amp);
        // Matches only the exact key followed by '=': with name "gzip", a field "gzipx=1" or a
        // bare "gzip" is passed over, while "gzip=" yields an empty value.
        if (field.size() > name.size() && field.substr(0, name.size()) == name && field[name.size()] == '=')
            return field.substr(name.size() + 1);
        if (amp == std::string_view::npos) break;
        body.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> DecodeBatch(std::string_view body) {
    const auto encoded = FormField(body, "data_list");
    const auto gzip = FormField(body, "gzip");
    if (!encoded || !gzip || *gzip != "1") return std::nullopt;
    const auto base64 = PercentDecode(*encoded);
    if (!base64) return std::nullopt;
    const auto compressed = Base64Decode(*base64);
    if (!compressed) return std::nullopt;
    const auto text = Gunzip(*compressed, kMaxBatchText);
    if (!text) return std::nullopt;

    const std::optional<nlohmann::json> batch = Utils::ParseJsonText(*text);
    if (!batch || !batch->is_array()) return std::nullopt;
    std::vector<std::string> records;
    for (const auto& record : *batch) {
        // A single non-object element fails the whole batch; an empty array yields an empty list.
        if (!record.is_object()) return std::nullopt;
        records.push_back(record.dump());
    }
    return records;
}

}  // namespace collector
