#pragma once
// Package signatures for tests: the build's signing key, throw-away keys of
// other publishers, and ".sig" texts made with either.

#include <filesystem>
#include <string>

namespace lexivar::test {

// The private key (PEM) the build signs its packages with, the demo key
// unless the build was given another; empty when it has none.
std::string BuildSigningKey();
// A new Ed25519 private key (PEM) that no build trusts.
std::string NewSigningKey();
// The public half (PEM) of a private key.
std::string PublicKeyOf(const std::string& privateKeyPem);
// The ".sig" text of `bytes`, made with `privateKeyPem`.
std::string SignatureFor(const std::string& bytes, const std::string& privateKeyPem = BuildSigningKey());
// The signed statement (the ".sig" text) that `bytes` are release `version`
// of the product `name`, made with `privateKeyPem`.
std::string StatementFor(const std::string& bytes, const std::string& name, const std::string& version,
                         const std::string& privateKeyPem = BuildSigningKey());
// Writes "<file>.sig" made with the build's key; nothing when the build has none.
void SignFile(const std::filesystem::path& file);

}  // namespace lexivar::test
