// What the control endpoint can switch while the server runs: maintenance (with the title and
// message every game request is then answered with) and which banner the banner host offers.
// Thread-safe.
#pragma once

#include <mutex>
#include <string>

namespace server {

class ServerSwitches {
public:
    struct Maintenance {
        bool on = false;
        std::string title;
        std::string message;
    };

    Maintenance maintenance() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_maintenance;
    }
    void setMaintenance(const Maintenance& maintenance) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_maintenance = maintenance;
    }

    // "a" or "b".
    std::string banner() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_banner;
    }
    void setBanner(const std::string& banner) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_banner = banner;
    }

private:
    mutable std::mutex m_mutex;
    Maintenance m_maintenance;
    std::string m_banner = "a";
};

}  // namespace server
