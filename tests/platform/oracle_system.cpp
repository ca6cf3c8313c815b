// Prints the system's answers to the oracle tables, one a line, on its
// standard output, for the test that runs under Wine on another system.
//   oracle_system FOLDER   FOLDER: where the profile files are made
#include "platform/oracle_system.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: oracle_system FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
    oracle::SystemSubject subject;
    const std::string text = oracle::FormatAnswers(oracle::RunTables(subject, folder));
    _setmode(_fileno(stdout), _O_BINARY);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
