/*
 * Takes the single-instance lock under the prefixed name, converted to UTF-8.
 */
#include "utils/InstanceMutex.h"

#include "utils/Text.h"

namespace Utils {

void InstanceMutex::Acquire() {
    if (IsHeld()) return;
    m_lock.Acquire(ToNarrow(FullName(), kCodePageUtf8));
}

}  // namespace Utils
