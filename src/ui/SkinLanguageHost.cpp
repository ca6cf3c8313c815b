/*
 * Serves language items out of the skin archive. Each lookup uses the archive the windows have
 * open, or else opens the one linked into the executable as a resource. It finds the named entry
 * and returns its size or a copy of its bytes. Registered texts go into the toolkit's language
 * table, and Attach installs one static host for Utils.
 */
#include "ui/SkinLanguageHost.h"

#include "platform/CodePage.h"
#include "platform/Resources.h"
#include "toolkit/language_texts.h"
#include "toolkit/skin_archive.h"
#include "toolkit/text.h"

using namespace toolkit;

namespace {

// The archive the windows opened, or the linked skin when no window has yet.
std::shared_ptr<SkinArchive> Archive() {
    if (auto archive = CurrentSkinArchive()) return archive;
    // Empty bytes mean there is no linked skin, and every lookup then finds nothing.
    auto bytes = Platform::FindResourceBytes("ZIPRES", 147);
    if (bytes.empty()) return nullptr;
    return OpenSharedSkinArchive(std::as_bytes(bytes));
}

const SkinArchive::Entry* Find(std::string_view name, std::shared_ptr<SkinArchive>& archive) {
    // The archive goes back through `archive` so the shared pointer keeps it open while the caller
    // reads the returned entry, which points into it.
    archive = Archive();
    return archive ? archive->Find(Platform::Utf8ToWide(name)) : nullptr;
}

}  // namespace

void SkinLanguageHost::Attach() {
    // A function-local static outlives every caller that keeps the pointer.
    static SkinLanguageHost host;
    Utils::SetLanguageHost(&host);
}

std::optional<size_t> SkinLanguageHost::ItemSize(std::string_view name) {
    std::shared_ptr<SkinArchive> archive;
    const auto* entry = Find(name, archive);
    if (!entry) return std::nullopt;
    return entry->bytes.size();
}

std::optional<std::string> SkinLanguageHost::ExtractItem(std::string_view name) {
    std::shared_ptr<SkinArchive> archive;
    const auto* entry = Find(name, archive);
    if (!entry) return std::nullopt;
    return std::string(entry->bytes.begin(), entry->bytes.end());
}

void SkinLanguageHost::RegisterText(const std::wstring& id, const std::wstring& text) {
    SetLanguageText(id, text);
}
