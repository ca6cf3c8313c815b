#pragma once
// Partial downloads kept across runs of the installer. A closed window, a
// crash or a reboot in the middle of a download leaves the bytes received so
// far in a folder of their own (`resume/` in the user's private cache folder,
// which a reboot keeps, or in the private temporary folder where the cache is
// on another file system; 0700, refused when it is a link or another
// account's), and the next run asks the server only for the rest.
//
// Each download has two files there, named after a digest of the address it
// was asked for: `<name>.part`, the bytes, and `<name>.key`, what they are a
// prefix of: the final address, the whole length and the validator (ETag,
// else Last-Modified) the server gave. The part is resumed only while all
// three still hold; the request then carries If-Range, so a server whose file
// changed since answers with the whole file instead of the rest. The finished
// file is checked like any download (its MD5 and signature), so a partial
// that was damaged in any way is never run.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace resume_store {

// Partials not written for this long are removed when a run begins...
inline constexpr std::chrono::hours kMaxAge{24 * 7};
// ...and so are the oldest of them while together they are larger than this.
inline constexpr std::uint64_t kMaxBytes = std::uint64_t{4} << 30;
// The most entries of the folder one clean-up looks at.
inline constexpr int kMaxEntriesLooked = 256;

struct Key {
    std::string address;  // the final address, after redirects
    std::int64_t length = 0;
    std::string validator;  // the ETag as sent (quotes included), else the Last-Modified date
    bool operator==(const Key&) const = default;
};

// The key file's text, and back. A text that is not exactly that form (a
// damaged or foreign file) is nothing.
std::string FormatKey(const Key& key);
std::optional<Key> ParseKey(std::string_view text);

// Whether a header value can serve as a validator: printable, not empty, not
// too long for a header of ours, and no weak ETag (which If-Range does not take).
bool UsableValidator(std::string_view value);

// The folder of kept partials inside the private temporary folder (ending in
// a separator), made when missing; empty when it cannot be (then nothing is
// kept across runs).
std::string AreaIn(const std::wstring& privateFolder);
// Where the installer keeps partials: `resume/` in the private cache folder
// when a file there can be renamed into the private temporary folder (the
// finished package moves to its download's folder that way, whatever its
// size), else AreaIn(privateFolder).
std::string AreaFor(const std::wstring& privateFolder);

struct Entry {
    std::string part;
    std::string key;
};
// The two files of the download of `url` (as asked for) in `area`.
Entry EntryFor(const std::string& area, const std::wstring& url);

// The key the entry's key file holds: a plain file of this user, never read
// through a link; nothing when there is no such file or it does not parse.
std::optional<Key> ReadKey(const Entry& entry);
// Records what the entry's part is a prefix of (0600, replaced atomically).
bool WriteKey(const Entry& entry, const Key& key);
// Removes both files (a link in their place goes, never what it points to).
void Forget(const Entry& entry);

// What a clean-up removed.
struct Pruned {
    int removed = 0;
    std::uint64_t keptBytes = 0;  // of the partials left
};
// Removes from `area` what is too old, what is no partial of ours (links
// included), part files without a key and keys without a part, then the
// oldest partials while they are larger than `maxBytes` together. Looks at
// no more than kMaxEntriesLooked entries.
Pruned Prune(const std::string& area,
             std::chrono::system_clock::time_point now = std::chrono::system_clock::now(),
             std::chrono::seconds maxAge = kMaxAge, std::uint64_t maxBytes = kMaxBytes);

// The user stopped the download of `url` on purpose: nothing of it stays for
// a later run. Call once the download itself has ended.
void Discard(const std::wstring& privateFolder, const std::wstring& url);

}  // namespace resume_store
