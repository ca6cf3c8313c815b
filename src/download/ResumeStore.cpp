/*
 * Keeps partial downloads as <digest>.part and <digest>.key pairs in a private resume folder.
 * EntryFor names each pair from the SHA-256 of the requested URL. WriteKey and ReadKey keep the
 * key text in the strict form that FormatKey writes and ParseKey accepts. AreaFor picks the cache
 * folder only when a probe file can be renamed from it into the private temporary folder, and
 * otherwise uses AreaIn's folder there. Prune removes stale, foreign, unpaired and excess entries,
 * and Discard forgets a URL in both possible areas.
 */
#include "download/ResumeStore.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

#include "platform/Crypto.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/StagedFile.h"
#include "utils/Guid.h"
#include "utils/Text.h"

namespace resume_store {
namespace {

namespace fs = std::filesystem;

// The first line of every key file. Any other header, a later form included, makes ParseKey refuse
// the file.
constexpr std::string_view kHeader = "lexivar-partial 1\n";
constexpr std::string_view kPartSuffix = ".part";
constexpr std::string_view kKeySuffix = ".key";
// The hex digits of an entry name: the first 16 bytes of the URL's SHA-256, two digits per byte.
constexpr size_t kNameDigits = 32;
// Far above any real key; a larger file is not one.
constexpr size_t kMaxKeyBytes = 16 * 1024;
constexpr size_t kMaxAddressBytes = 8 * 1024;
constexpr size_t kMaxValidatorBytes = 512;

// Refuses control bytes below 0x20 and DEL, while bytes 0x80 and above pass. Excluding LF keeps a
// value from adding a line to the key file.
bool Printable(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte != 0x7f;
    });
}

// Takes "<name>=<value>\n" off the front of `text`.
std::optional<std::string_view> TakeLine(std::string_view& text, std::string_view name) {
    // The name must be followed directly by '='. The value runs to the first LF, and that whole
    // line is consumed.
    if (text.substr(0, name.size()) != name || text.substr(name.size(), 1) != "=") return std::nullopt;
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view value = text.substr(name.size() + 1, end - name.size() - 1);
    text.remove_prefix(end + 1);
    return value;
}

// Requires exactly 32 lower-case hex digits followed by the suffix, so a part file's name is 37
// characters long. Prune treats any other name as not one of its own.
bool IsEntryName(std::string_view name, std::string_view suffix) {
    return name.size() == kNameDigits + suffix.size() && name.substr(kNameDigits) == suffix &&
           std::all_of(name.begin(), name.begin() + kNameDigits,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Uses the error_code overload, which does not throw, so a failure such as a file that is already
// gone is ignored.
void RemoveQuietly(const fs::path& path) {
    std::error_code error;
    fs::remove(path, error);
}

}  // namespace

std::string FormatKey(const Key& key) {
    return std::string(kHeader) + "address=" + key.address + "\nlength=" + std::to_string(key.length) +
           "\nvalidator=" + key.validator + "\n";
}

std::optional<Key> ParseKey(std::string_view text) {
    if (text.size() > kMaxKeyBytes || text.substr(0, kHeader.size()) != kHeader) return std::nullopt;
    text.remove_prefix(kHeader.size());
    const auto address = TakeLine(text, "address");
    // Each line is read only when the one before it was found, which makes the order address,
    // length, validator mandatory.
    const auto length = address ? TakeLine(text, "length") : std::nullopt;
    const auto validator = length ? TakeLine(text, "validator") : std::nullopt;
    if (!validator || !text.empty()) return std::nullopt;
    if (address->empty() || address->size() > kMaxAddressBytes || !Printable(*address)) return std::nullopt;
    if (!UsableValidator(*validator)) return std::nullopt;
    Key key;
    key.address = *address;
    key.validator = *validator;
    // Digits only: no sign, no blanks, no leading zero.
    if (length->empty() || length->size() > 18 || (*length)[0] == '0' ||
        !std::all_of(length->begin(), length->end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // The checks above allow at most 18 digits, which is below the int64 maximum, so from_chars
    // cannot overflow; "1048576" gives 1048576. A length of zero is refused by the leading-zero
    // rule.
    std::from_chars(length->data(), length->data() + length->size(), key.length);
    return key;
}

bool UsableValidator(std::string_view value) {
    // W/ marks a weak ETag, so W/"abc" is refused while "abc" with its quotes passes.
    return !value.empty() && value.size() <= kMaxValidatorBytes && Printable(value) &&
           value.substr(0, 2) != "W/";
}

// Builds <privateFolder>/resume, requires it to be a private directory and returns it with a
// trailing '/'.
std::string AreaIn(const std::wstring& privateFolder) {
    if (privateFolder.empty()) return {};
    std::string area = Utils::ToNarrow(privateFolder, Utils::kCodePageUtf8);
    if (area.back() != '/' && area.back() != '\\') area += '/';
    area += "resume";
    if (!Platform::EnsurePrivateDirectory(area)) return {};
    return area + "/";
}

namespace {

// The resume folder inside the platform cache folder, using the platform separator. It is empty
// when there is no cache folder or the folder cannot be made private.
std::string CacheArea() {
    const std::string cache = Platform::GetKnownFolder(Platform::KnownFolder::Cache);
    if (cache.empty()) return {};
    const std::string area = cache + Platform::kPathSeparator + "resume";
    return Platform::EnsurePrivateDirectory(area) ? area + Platform::kPathSeparator : std::string();
}

// Whether a file made in `area` can be renamed into `folder`: not when they
// lie on different file systems.
bool RenamesInto(const std::string& area, const std::wstring& folder) {
    const std::string probe = ".probe." + Utils::ToNarrow(Utils::CreateGuidString(), Utils::kCodePageUtf8);
    std::string into = Utils::ToNarrow(folder, Utils::kCodePageUtf8);
    // A probe name of 7 characters or fewer means the GUID came back empty, since ".probe." alone
    // is 7 characters, and then no probe is made.
    if (into.empty() || probe.size() <= 7) return false;
    if (into.back() != '/' && into.back() != '\\') into += Platform::kPathSeparator;
    Platform::StagedFile file = Platform::StagedFile::Create(area + probe, false);
    if (!file) return false;
    file.Close();
    std::error_code error;
    fs::rename(fs::path(area + probe), fs::path(into + probe), error);
    // The probe only tests the rename, so it is removed from whichever side it ended up on.
    RemoveQuietly(error ? area + probe : into + probe);
    return !error;
}

}  // namespace

std::string AreaFor(const std::wstring& privateFolder) {
    if (privateFolder.empty()) return {};
    const std::string cache = CacheArea();
    if (!cache.empty() && RenamesInto(cache, privateFolder)) return cache;
    return AreaIn(privateFolder);
}

// Hashes the URL as UTF-8 bytes. The same URL therefore maps to the same file pair in any area.
Entry EntryFor(const std::string& area, const std::wstring& url) {
    const std::string narrow = Utils::ToNarrow(url, Utils::kCodePageUtf8);
    Platform::Sha256 digest;
    digest.Update(narrow.data(), narrow.size());
    const auto value = digest.Finish();
    // An empty area or a failed hash gives an empty Entry, whose empty paths WriteKey and Forget
    // skip.
    if (area.empty() || !value) return {};
    const std::string name = Utils::LowerHex(value->data(), kNameDigits / 2);
    return {area + name + std::string(kPartSuffix), area + name + std::string(kKeySuffix)};
}

std::optional<Key> ReadKey(const Entry& entry) {
    Platform::StagedFile file = Platform::StagedFile::OpenForReading(entry.key);
    if (!file) return std::nullopt;
    // Reads up to kMaxKeyBytes + 1 bytes. A file that fills the buffer is longer than
    // kMaxKeyBytes, and ParseKey refuses it by size.
    std::string text(kMaxKeyBytes + 1, '\0');
    size_t filled = 0;
    while (filled < text.size()) {
        const std::int64_t n = file.Read(text.data() + filled, text.size() - filled);
        // A read error rejects the key outright rather than parsing a partial text.
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        filled += static_cast<size_t>(n);
    }
    text.resize(filled);
    return ParseKey(text);
}

bool WriteKey(const Entry& entry, const Key& key) {
    if (entry.key.empty()) return false;
    // A link or another account's file in its place is replaced, never written through.
    RemoveQuietly(entry.key);
    return Platform::ReplaceFileAtomically(entry.key, FormatKey(key), 0600);
}

void Forget(const Entry& entry) {
    if (!entry.part.empty()) RemoveQuietly(entry.part);
    if (!entry.key.empty()) RemoveQuietly(entry.key);
}

Pruned Prune(const std::string& area, std::chrono::system_clock::time_point now, std::chrono::seconds maxAge,
             std::uint64_t maxBytes) {
    Pruned pruned;
    if (area.empty()) return pruned;
    struct Found {
        bool part = false;
        bool key = false;
        std::uint64_t bytes = 0;
        fs::file_time_type written{};
    };
    std::map<std::string, Found> found;
    std::vector<fs::path> doomed;
    std::error_code error;
    // An error opening or advancing the iterator ends the scan quietly, and the entries found so
    // far are still judged.
    fs::directory_iterator it(fs::path(area), error);
    for (int looked = 0; !error && it != fs::directory_iterator() && looked < kMaxEntriesLooked;
         it.increment(error), ++looked) {
        const fs::path path = it->path();
        const std::string name = path.filename().string();
        const bool part = IsEntryName(name, kPartSuffix), key = IsEntryName(name, kKeySuffix);
        std::error_code statError;
        // Links and anything but plain files are none of ours.
        const bool plain = it->symlink_status(statError).type() == fs::file_type::regular;
        const fs::file_time_type written =
            plain ? fs::last_write_time(path, statError) : fs::file_time_type{};
        // A failed stat counts as old, so an entry that cannot be examined is removed too.
        const bool old = statError || std::chrono::file_clock::to_sys(written) + maxAge < now;
        if (!plain || (!part && !key) || old) {
            doomed.push_back(path);
            continue;
        }
        // A part and its key share their 32-digit prefix, which is what pairs them here.
        Found& entry = found[name.substr(0, kNameDigits)];
        if (part) {
            entry.part = true;
            entry.bytes = fs::file_size(path, statError);
            entry.written = written;
        } else {
            entry.key = true;
        }
    }
    // A part nobody can tell the origin of cannot be resumed; a key without
    // its part describes nothing.
    std::vector<std::pair<fs::file_time_type, std::string>> parts;
    for (const auto& [name, entry] : found) {
        if (entry.part && entry.key) {
            parts.emplace_back(entry.written, name);
            pruned.keptBytes += entry.bytes;
            continue;
        }
        doomed.push_back(fs::path(area) / (name + std::string(entry.part ? kPartSuffix : kKeySuffix)));
    }
    // Sorted by write time, oldest first, so the loop drops the oldest pairs until the total fits.
    // With 5 GiB kept and a 4 GiB cap, pairs are removed oldest first until at most 4 GiB remain.
    std::sort(parts.begin(), parts.end());
    for (const auto& [written, name] : parts) {
        if (pruned.keptBytes <= maxBytes) break;
        pruned.keptBytes -= found[name].bytes;
        doomed.push_back(fs::path(area) / (name + std::string(kPartSuffix)));
        doomed.push_back(fs::path(area) / (name + std::string(kKeySuffix)));
    }
    for (const fs::path& path : doomed) {
        std::error_code removeError;
        // Only files actually deleted are counted, so a file that is already gone adds nothing.
        if (fs::remove(path, removeError)) ++pruned.removed;
    }
    return pruned;
}

void Discard(const std::wstring& privateFolder, const std::wstring& url) {
    // Wherever an earlier run may have kept it.
    Forget(EntryFor(CacheArea(), url));
    // AreaIn, like CacheArea, makes its folder when missing, so discarding can create an empty
    // resume folder.
    Forget(EntryFor(AreaIn(privateFolder), url));
}

}  // namespace resume_store
