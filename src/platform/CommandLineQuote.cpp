#include "platform/CommandLineSplit.h"

// Quoting is the inverse of the system's splitting rules and the same on every
// system, so both implementations of the splitting share it.
namespace Platform {
namespace {

// The program name takes no escapes; it only needs quotes around blanks.
std::wstring QuoteProgram(const std::wstring& program) {
    if (!program.empty() && program.find_first_of(L" \t\"") == std::wstring::npos) return program;
    return L"\"" + program + L"\"";
}

}  // namespace

std::wstring QuoteArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled and the quote escaped.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');  // before the closing quote
    return out + L"\"";
}

std::wstring QuoteArguments(const std::vector<std::wstring>& arguments) {
    std::wstring out;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) out += L' ';
        out += i == 0 ? QuoteProgram(arguments[0]) : QuoteArgument(arguments[i]);
    }
    return out;
}

}  // namespace Platform
