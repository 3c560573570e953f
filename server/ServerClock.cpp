/*
 * Adds the settable offset to the system's wall clock time.
 */
#include "server/ServerClock_internal.h"

#include <ctime>

namespace server {

int64_t ServerClock::now() const {
    return static_cast<int64_t>(std::time(nullptr)) + m_offset.load();
}

}  // namespace server
