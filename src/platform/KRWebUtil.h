#pragma once

#include <string>

// The browser plug-in. Main thread only.
class KRWebUtil {
public:
    // Opens the page in the system browser; nothing happens when the plug-in is missing.
    static void openUrl(const std::string& url);
};
