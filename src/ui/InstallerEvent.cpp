/*
 * Passes events across threads: Post keeps each record in the map under its address before posting
 * the message, and Take removes it again, so each record has one owner at a time.
 */
#include "ui/InstallerEvent.h"

#include "toolkit/message_loop.h"

void InstallerEventMailbox::Post(toolkit::WindowHandle window, int32_t code, double value,
                                 const wchar_t* text) {
    auto record =
        std::make_unique<InstallerEventRecord>(InstallerEventRecord{code, value, text ? text : L""});
    const auto address = reinterpret_cast<intptr_t>(record.get());
    {
        std::lock_guard lock(m_mutex);
        m_pending.emplace(address, std::move(record));
    }
    // When posting fails the record is taken back at once and freed with the returned pointer.
    if (!toolkit::MessageLoop::Instance().Post(window, kInstallerEventMessage, 0, address)) Take(address);
}

std::unique_ptr<InstallerEventRecord> InstallerEventMailbox::Take(intptr_t address) {
    std::lock_guard lock(m_mutex);
    auto node = m_pending.extract(address);
    return node ? std::move(node.mapped()) : nullptr;
}
