/*
 * Splits a command-line text into arguments and rebuilds the running process's command line.
 * SplitCommandLine reads the program name with ReadProgram, then alternates SkipBlanks and
 * ReadArgument until the text ends. GetProcessCommandLine reads the kernel's argument list and
 * joins it with QuoteArguments.
 */
#include "platform/CommandLineSplit.h"

#include "platform/CodePage.h"
#include "platform/FileSystem.h"

namespace Platform {
namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

size_t SkipBlanks(const std::wstring& text, size_t pos) {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    return pos;
}

// The program name: quotes only delimit, backslashes are path separators.
size_t ReadProgram(const std::wstring& text, size_t pos, std::wstring& out) {
    // An unclosed quote takes the rest of the text: for "a b the name is a b, and the text's size
    // is returned.
    if (pos < text.size() && text[pos] == L'"') {
        auto close = text.find(L'"', pos + 1);
        size_t stop = close == std::wstring::npos ? text.size() : close;
        out = text.substr(pos + 1, stop - pos - 1);
        return close == std::wstring::npos ? text.size() : close + 1;
    }
    size_t stop = pos;
    while (stop < text.size() && !IsBlank(text[stop])) ++stop;
    out = text.substr(pos, stop - pos);
    return stop;
}

size_t ReadArgument(const std::wstring& text, size_t pos, std::wstring& out) {
    int quotes = 0;  // counts modulo 3: 1 = inside quotes
    size_t backslashes = 0;
    while (pos < text.size()) {
        wchar_t c = text[pos];
        if (IsBlank(c) && quotes == 0) break;
        if (c == L'\\') {
            ++backslashes;
            out += c;
            ++pos;
            continue;
        }
        if (c != L'"') {
            backslashes = 0;
            out += c;
            ++pos;
            continue;
        }
        // Backslashes were copied as they came, and half of the run is dropped now. With three
        // before a quote, one is dropped and the last of the two left becomes the quote.
        out.resize(out.size() - backslashes / 2);
        if (backslashes % 2 == 1) {
            out.back() = L'"';  // the odd backslash escapes the quote
            backslashes = 0;
            ++pos;
            continue;
        }
        backslashes = 0;
        ++quotes;
        ++pos;
        // Further quotes in the run keep counting. Reaching 3 emits a literal quote and leaves
        // quoting, so "" inside quotes gives one quote. Outside quotes, a run of two ends on 2,
        // which is an empty quoted part, and resets to 0.
        while (pos < text.size() && text[pos] == L'"') {
            if (++quotes == 3) {
                out += L'"';
                quotes = 0;
            }
            ++pos;
        }
        if (quotes == 2) quotes = 0;
    }
    return pos;
}

}  // namespace

std::vector<std::wstring> SplitCommandLine(const std::wstring& commandLine) {
    std::vector<std::wstring> args;
    if (commandLine.empty()) return args;
    // The program name starts at the very first character: a text that starts
    // with blanks names an empty program, and its first word is an argument.
    std::wstring program;
    size_t pos = ReadProgram(commandLine, 0, program);
    args.push_back(program);
    for (pos = SkipBlanks(commandLine, pos); pos < commandLine.size(); pos = SkipBlanks(commandLine, pos)) {
        std::wstring arg;
        pos = ReadArgument(commandLine, pos, arg);
        args.push_back(std::move(arg));
    }
    return args;
}

std::wstring GetProcessCommandLine() {
    // Each argument ends with a zero byte, so pos reaches the size after the last one and no empty
    // argument follows it. An unreadable file gives no arguments and so an empty line.
    auto raw = ReadWholeFile("/proc/self/cmdline", 1u << 20);
    std::vector<std::wstring> args;
    if (raw) {
        size_t pos = 0;
        while (pos < raw->size()) {
            size_t zero = raw->find('\0', pos);
            if (zero == std::string::npos) zero = raw->size();
            args.push_back(MultiByteToWide(std::string_view(*raw).substr(pos, zero - pos), kCodePageUtf8));
            pos = zero + 1;
        }
    }
    return QuoteArguments(args);
}

}  // namespace Platform
