#pragma once
// What a publisher says about one package: its product name, its version and
// the SHA-256 of the file, signed together, so that a signature is good for
// that release only. A server that still has an older signed package cannot
// pass it off as the current one, nor as another product's.
//
// The ".sig" beside a package holds it as five lines, each ended by one LF:
//
//   lexivar-package-statement 1
//   name Lexivar
//   version 1.7.9
//   sha256 <64 lower-case hexadecimal digits>
//   signature <standard Base64 of the 64-byte Ed25519 signature>
//
// The signature covers the first four lines exactly as they stand, their line
// ends included. There is one way to write each statement: a name of 1 to 64
// characters (letters, digits, '.', '_', '+', '-'; a letter or digit first),
// a version of three decimal numbers without leading zeros, each at most nine
// digits, one blank after each key, no other blanks, no CR, no byte-order
// mark, nothing after the last line end. Any other text is refused whole.

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Crypto.h"

namespace package_statement {

// The first line, which also tells a statement from the older one-line form.
inline constexpr std::string_view kHeader = "lexivar-package-statement 1\n";
// The longest statement there is: every field at its longest.
inline constexpr size_t kMaxBytes = 384;
inline constexpr size_t kMaxNameLength = 64;

// major.minor.patch, compared number by number.
struct Version {
    std::array<int32_t, 3> parts{0, 0, 0};
    auto operator<=>(const Version&) const = default;
    bool operator==(const Version&) const = default;
};

// "1.7.9" and the like: three decimal numbers of at most nine digits without
// leading zeros ("0" itself is one), separated by '.'; nothing else.
std::optional<Version> ParseVersion(std::string_view text);
std::string VersionText(const Version& version);

bool IsValidName(std::string_view name);

struct Statement {
    std::string name;
    Version version;
    Platform::Sha256Digest sha256{};
    std::array<uint8_t, 64> signature{};
};

// The signed part: the first four lines.
std::string SignedText(std::string_view name, const Version& version, const Platform::Sha256Digest& sha256);
// The whole file.
std::string FileText(const Statement& statement);

// Whether `text` starts like a statement (and is then judged as one).
bool LooksLikeStatement(std::string_view text);

// The statement `text` is, when it is exactly one; nothing for anything else.
std::optional<Statement> Parse(std::string_view text);

// Whether the statement's signature verifies under `publicKeyPem`.
bool Verify(const Statement& statement, std::string_view publicKeyPem);

}  // namespace package_statement
