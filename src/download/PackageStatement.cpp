/*
 * Reads and writes the five-line package statement and checks its signature. Parse reads the
 * header and then the name, version, sha256 and signature lines in that fixed order through
 * TakeLine, checking each field as it goes. It then rebuilds the file with FileText and requires a
 * byte-for-byte match, so only the one canonical spelling is accepted. SignedText yields the first
 * four lines, which both FileText and Verify build on, so the bytes that are written and the bytes
 * that are signed cannot differ.
 */
#include "download/PackageStatement.h"

#include <algorithm>

namespace package_statement {

namespace {

constexpr size_t kMaxVersionDigits = 9;  // any nine digits fit a 32-bit number

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlnum(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Takes 1 to 9 decimal digits with no leading zero except "0" itself: "007" and "" are refused,
// and "0" gives 0. Nine digits are at most 999999999, so the loop cannot overflow int32_t.
std::optional<int32_t> ParseNumber(std::string_view text) {
    if (text.empty() || text.size() > kMaxVersionDigits) return std::nullopt;
    if (text.size() > 1 && text[0] == '0') return std::nullopt;
    int32_t value = 0;
    for (const char c : text) {
        if (!IsDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Writes lower-case hexadecimal, high nibble first, so a byte 0xA5 becomes "a5" and the text is
// twice the digest length.
std::string Hex(const Platform::Sha256Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (const uint8_t byte : digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

// The inverse of Hex. It needs exactly two digits per digest byte, using only 0-9 and a-f, so the
// only text accepted is the one Hex would write.
std::optional<Platform::Sha256Digest> ParseHex(std::string_view text) {
    Platform::Sha256Digest digest{};
    if (text.size() != digest.size() * 2) return std::nullopt;
    auto nibble = [](char c) -> int {
        if (IsDigit(c)) return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;  // upper case is another spelling of the same digest: refused
    };
    for (size_t i = 0; i < digest.size(); ++i) {
        const int high = nibble(text[2 * i]), low = nibble(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        digest[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return digest;
}

// The value of the line "<key> <value>\n" at `pos`, which then points past it.
std::optional<std::string_view> TakeLine(std::string_view text, size_t& pos, std::string_view key) {
    // The second substr runs only after the key has matched in full, so pos + key.size() lies
    // within text and the call cannot throw.
    if (text.substr(pos, key.size()) != key || text.substr(pos + key.size(), 1) != " ") return std::nullopt;
    const size_t start = pos + key.size() + 1;
    const size_t end = text.find('\n', start);
    // A line with no LF after it is refused, so even the last line must end in one.
    if (end == std::string_view::npos) return std::nullopt;
    pos = end + 1;
    return text.substr(start, end - start);
}

}  // namespace

std::optional<Version> ParseVersion(std::string_view text) {
    Version version;
    for (size_t i = 0; i < version.parts.size(); ++i) {
        const bool last = i + 1 == version.parts.size();
        const size_t dot = last ? text.size() : text.find('.');
        if (dot == std::string_view::npos) return std::nullopt;
        const std::optional<int32_t> number = ParseNumber(text.substr(0, dot));
        if (!number) return std::nullopt;
        version.parts[i] = *number;
        text.remove_prefix(last ? dot : dot + 1);
    }
    return version;
}

std::string VersionText(const Version& version) {
    return std::to_string(version.parts[0]) + "." + std::to_string(version.parts[1]) + "." +
           std::to_string(version.parts[2]);
}

// The name must start with a letter or digit and have at most kMaxNameLength characters drawn from
// letters, digits and ". _ + -". The checks are ASCII-only, so no other byte passes.
bool IsValidName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameLength || !IsAlnum(name[0])) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return IsAlnum(c) || c == '.' || c == '_' || c == '+' || c == '-'; });
}

// Builds the header, name, version and sha256 lines, each ending in LF. Verify checks the
// signature over exactly these bytes.
std::string SignedText(std::string_view name, const Version& version, const Platform::Sha256Digest& sha256) {
    std::string text(kHeader);
    text += "name ";
    text += name;
    text += "\nversion " + VersionText(version) + "\nsha256 " + Hex(sha256) + "\n";
    return text;
}

// The signed lines followed by the Base64 signature line. Parse compares its input against this
// text to enforce the one spelling.
std::string FileText(const Statement& statement) {
    const std::string_view signature(reinterpret_cast<const char*>(statement.signature.data()),
                                     statement.signature.size());
    return SignedText(statement.name, statement.version, statement.sha256) + "signature " +
           Platform::Base64Encode(signature) + "\n";
}

bool LooksLikeStatement(std::string_view text) {
    // The header without its version number: a later form is still a
    // statement, only not one this program reads.
    constexpr std::string_view kKind = "lexivar-package-statement";
    return text.substr(0, kKind.size()) == kKind;
}

std::optional<Statement> Parse(std::string_view text) {
    // Size and header are checked first. Text over kMaxBytes, or text with any other header (a
    // later statement form included), is refused before any line is read.
    if (text.size() > kMaxBytes || text.substr(0, kHeader.size()) != kHeader) return std::nullopt;
    size_t pos = kHeader.size();
    const auto name = TakeLine(text, pos, "name");
    if (!name || !IsValidName(*name)) return std::nullopt;
    const auto versionText = TakeLine(text, pos, "version");
    const std::optional<Version> version = versionText ? ParseVersion(*versionText) : std::nullopt;
    if (!version) return std::nullopt;
    const auto hex = TakeLine(text, pos, "sha256");
    const std::optional<Platform::Sha256Digest> sha256 = hex ? ParseHex(*hex) : std::nullopt;
    if (!sha256) return std::nullopt;
    const auto base64 = TakeLine(text, pos, "signature");
    // After the signature line's LF the text must end, so any trailing byte is refused.
    if (!base64 || pos != text.size()) return std::nullopt;
    const std::optional<std::string> signature = Platform::Base64Decode(*base64);
    // The statement is built before the size check so that its signature array supplies the
    // required length of 64 bytes.
    Statement statement{std::string(*name), *version, *sha256, {}};
    if (!signature || signature->size() != statement.signature.size()) return std::nullopt;
    std::copy(signature->begin(), signature->end(), statement.signature.begin());
    // One encoding only: Base64 whose unused bits are set decodes to the same
    // bytes, and is refused here with anything else not written our way.
    if (FileText(statement) != text) return std::nullopt;
    return statement;
}

// Rebuilds the signed text from the fields. Because Parse accepts only canonical text, this
// matches the first four lines that were read.
bool Verify(const Statement& statement, std::string_view publicKeyPem) {
    const std::string message = SignedText(statement.name, statement.version, statement.sha256);
    return Platform::VerifyEd25519(publicKeyPem, message,
                                   std::string_view(reinterpret_cast<const char*>(statement.signature.data()),
                                                    statement.signature.size()));
}

}  // namespace package_statement
