/*
 * Turns a command line into a key-to-value table that the getters read. An argument starting with
 * '-' and holding '=' is split into key and value; any other argument becomes a key with an empty
 * value. The text form is first split into arguments by the platform, and FromProcess reads the
 * running process's own line.
 */
#include "utils/CommandLine.h"

#include "platform/CommandLineSplit.h"
#include "utils/Text.h"

namespace Utils {

CommandLine::CommandLine(const std::wstring& commandLine)
    : CommandLine(Platform::SplitCommandLine(commandLine)) {}

CommandLine::CommandLine(const std::vector<std::wstring>& arguments) {
    for (const std::wstring& argument : arguments) Add(argument);
}

CommandLine CommandLine::FromProcess() { return CommandLine(Platform::GetProcessCommandLine()); }

void CommandLine::Add(const std::wstring& argument) {
    std::wstring key = argument;
    std::wstring value;
    if (!argument.empty() && argument[0] == L'-') {
        // Only the first '=' splits, so "-x=a=b" gives key "-x" and value "a=b"; the leading '-'
        // stays in the key.
        auto eq = argument.find(L'=');
        if (eq != std::wstring::npos) {
            key = argument.substr(0, eq);
            value = argument.substr(eq + 1);
        }
    }
    m_values.emplace(std::move(key), std::move(value));  // keeps the first occurrence
}

std::wstring CommandLine::GetString(const std::wstring& key) const {
    auto it = m_values.find(key);
    return it == m_values.end() ? std::wstring() : it->second;
}

int32_t CommandLine::GetInt(const std::wstring& key) const {
    int32_t value = 0;
    ParseInt32(GetString(key), value);  // out of range saturates, like the standard conversion
    return value;
}

bool CommandLine::GetBool(const std::wstring& key) const {
    auto it = m_values.find(key);
    // Only the exact value "true" counts; a bare "-flag" is stored with an empty value and reads
    // as false.
    return it != m_values.end() && it->second == L"true";
}

double CommandLine::GetDouble(const std::wstring& key, double fallback) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return fallback;
    double value = 0.0;
    // A value that is present but does not parse also gives the fallback.
    return ParseDouble(it->second, value) == NumberParse::Ok ? value : fallback;
}

}  // namespace Utils
