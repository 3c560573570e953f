/*
 * Allocates and fills the request item; a failed allocation gives nullptr instead of an exception.
 */
#include "net/ApiUserStatus.h"

#include <new>

ApiUserStatus* ApiUserStatus::create() {
    ApiUserStatus* item = new (std::nothrow) ApiUserStatus();
    if (item) {
        item->init();
        item->m_apiCode = kApiCode;
        item->m_param = "1";
    }
    return item;
}
