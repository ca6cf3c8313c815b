/*
 * Keeps a tab-separated log file open for appending and reading, guarded by one mutex. open
 * switches to a file, read returns lines as field lists starting from a remembered position, clear
 * empties the file and resets that position, and close ends the stream. open and clear give up at
 * once, without waiting, when another thread holds the lock.
 */
#include "analytics/NativeTrackLogger.h"

#include <sstream>

#include "platform/FileSystem.h"

namespace zerin::analytics {
namespace {

// Splits on every tab, so "a\t\tb" gives three fields with an empty middle one, while a trailing
// tab adds no empty field and an empty line gives no fields.
TrackLogger::Line splitTabs(const std::string& text) {
    TrackLogger::Line fields;
    std::string field;
    std::istringstream in(text);
    while (std::getline(in, field, '\t')) fields.push_back(field);
    return fields;
}

}  // namespace

NativeTrackLogger::~NativeTrackLogger() { close(); }

void NativeTrackLogger::open(const std::string& path) {
    // Asking for the file already open does nothing, so the remembered read position survives.
    if (path == m_path) return;
    // A read or clear in progress makes this switch be skipped rather than waited for.
    std::unique_lock lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock()) return;
    if (m_stream.is_open()) m_stream.close();
    m_readPos = 0;
    // The log names what the user did: created for this user's eyes only, and
    // tightened when an older run left it readable by others.
    Platform::EnsurePrivateFile(path);
    m_stream.clear();
    m_stream.open(path, std::ios::in | std::ios::out | std::ios::app | std::ios::binary);
    m_path = path;
}

void NativeTrackLogger::read(std::vector<Line>& out, int64_t first, int64_t count) {
    std::lock_guard lock(m_mutex);
    if (!m_stream.is_open()) return;
    const int64_t start = first >= 0 ? first : (m_readPos > 0 ? m_readPos : 0);
    m_stream.clear();
    m_stream.seekg(0);
    std::string text;
    int64_t index = 0;
    int64_t added = 0;
    while (std::getline(m_stream, text)) {
        if (index++ < start) continue;
        if (count >= 0 && added >= count) break;
        out.push_back(splitTabs(text));
        ++added;
    }
    m_readPos = index;
    m_stream.clear();
}

void NativeTrackLogger::clear() {
    std::unique_lock lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock()) return;
    if (m_stream.is_open()) {
        m_stream.clear();
        m_stream.seekg(0);
    }
    m_readPos = -1;
    if (m_path.empty()) return;
    // The truncated file is left holding a single newline rather than nothing.
    std::ofstream(m_path, std::ios::binary | std::ios::trunc) << '\n';
}

void NativeTrackLogger::close() {
    std::lock_guard lock(m_mutex);
    if (m_stream.is_open()) m_stream.close();
}

}  // namespace zerin::analytics
