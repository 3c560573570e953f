#pragma once

#include <string>

// The local-notification plug-in. Main thread only; nothing happens when it is missing.
class KRPushNotification {
public:
    // Schedules `message` to be shown after `delaySeconds` under `id` (replacing one with the
    // same id).
    static void show(const std::string& message, int delaySeconds, int id);
    static void cancel(int id);
};
