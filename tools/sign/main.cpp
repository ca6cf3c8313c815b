// lexivar-sign: signs a package for the installer.
//
//   lexivar-sign KEY.pem FILE NAME VERSION
//
// Writes FILE.sig beside FILE: the statement that FILE, with its SHA-256
// digest, is release VERSION of the product NAME, signed with the Ed25519
// private key in KEY.pem, which the installer checks before it runs FILE.
// Exit code 0, 1 when it cannot sign (nothing is written then), 2 for a wrong
// command line.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "signer.h"

namespace {

int Fail(const std::string& text, int code) {
    std::fprintf(stderr, "lexivar-sign: %s\n", text.c_str());
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) return Fail("usage: lexivar-sign KEY.pem FILE NAME VERSION   (e.g. Lexivar 1.7.9)", 2);
    const std::string keyPath = argv[1], file = argv[2], name = argv[3], version = argv[4];
    std::ifstream keyFile(keyPath, std::ios::binary);
    if (!keyFile) return Fail("cannot read " + keyPath, 1);
    // A key file is a few hundred bytes; anything much larger is not one.
    std::string key(4096, '\0');
    keyFile.read(key.data(), static_cast<std::streamsize>(key.size()));
    key.resize(static_cast<size_t>(keyFile.gcount()));
    std::string error;
    const auto text = signer::StatementFileText(key, name, version, file, error);
    if (!text) return Fail(error, 1);
    // Written beside it and renamed, so that a reader never sees half a signature.
    const std::string sig = file + ".sig", partial = sig + ".tmp";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << *text;
        if (!out.flush()) return Fail("cannot write " + partial, 1);
    }
    std::error_code ec;
    std::filesystem::rename(partial, sig, ec);
    if (ec) {
        std::filesystem::remove(partial, ec);
        return Fail("cannot write " + sig, 1);
    }
    return 0;
}
