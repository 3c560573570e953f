/*
 * Hands the address unchanged to the Java plug-in's static openUrl method.
 */
#include "platform/KRWebUtil.h"

#include "platform/KRJniBridge.h"

void KRWebUtil::openUrl(const std::string& url) {
    executeVoidMethodWithString(KR_PLUGIN_PACKAGE "KRWebUtil", "openUrl", url);
}
