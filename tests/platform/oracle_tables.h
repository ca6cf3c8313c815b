#pragma once
// Tables of cases for the rules the platform layer shares with the Windows
// functions: command-line splitting, private-profile reads and writes, and
// code-page conversion. The same tables run through the system's own functions
// (a small Windows program under Wine) and through our layer; the answers are
// compared line by line. Both sides compile this file, so it uses nothing but
// the standard library.
#include <string>
#include <vector>

namespace oracle {

// What the tables ask of an implementation.
class Subject {
public:
    virtual ~Subject() = default;
    virtual std::vector<std::wstring> SplitCommandLine(const std::wstring& line) = 0;
    virtual std::wstring ReadProfile(const std::wstring& section, const std::wstring& key,
                                     const std::wstring& fallback, size_t bufferChars,
                                     const std::string& path) = 0;
    // A null key deletes the section, a null value the key.
    virtual bool WriteProfile(const std::wstring& section, const std::wstring* key, const std::wstring* value,
                              const std::string& path) = 0;
    // Both end at the first zero, as the system converters do with a length of -1.
    virtual std::wstring ToWide(const std::string& bytes, unsigned int codePage) = 0;
    virtual std::string ToNarrow(const std::wstring& text, unsigned int codePage) = 0;
};

struct Answer {
    std::string name;  // "table/case", unique
    std::string text;  // printable ASCII only
    // Why our layer keeps its own answer here; null where both must agree.
    const char* deliberate = nullptr;
};

// Runs every table. Profile files are made in `folder` (which exists and ends
// with a separator), so both sides start from the same bytes.
std::vector<Answer> RunTables(Subject& subject, const std::string& folder);

// One answer per line: name, a tab, the text.
std::string FormatAnswers(const std::vector<Answer>& answers);

}  // namespace oracle
