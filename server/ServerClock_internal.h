// The server's clock in whole seconds since 1970, with an offset that the control endpoint can
// set so that tests reach time-dependent rules (timestamp window, ticket clock) without waiting.
// Thread-safe.
#pragma once

#include <atomic>
#include <cstdint>

namespace server {

class ServerClock {
public:
    int64_t now() const;
    void setOffset(int64_t seconds) { m_offset.store(seconds); }
    int64_t offset() const { return m_offset.load(); }

private:
    std::atomic<int64_t> m_offset{0};
};

}  // namespace server
