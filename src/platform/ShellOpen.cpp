#include "platform/ShellOpen.h"

namespace Platform {

bool OpenUrl(const std::string& url) {
    if (url.empty()) return false;
    // "--" would be taken literally by xdg-open; an address starting with "-" is refused instead.
    if (url[0] == '-') return false;
    return SpawnDetached({"xdg-open", url}, {}) == 0;
}

}  // namespace Platform
