/*
 * Creates, empties and tears down the pair of API code and parameter text that makes up one item.
 */
#include "net/ApiBase.h"

#include <new>

ApiBase* ApiBase::create(const std::string& apiCode, const std::string& param) {
    ApiBase* item = new (std::nothrow) ApiBase();
    if (item) {
        item->init();
        item->m_apiCode = apiCode;
        item->m_param = param;
    }
    return item;
}

ApiBase::ApiBase() {
    // During construction this runs ApiBase's own _clear, even if a subclass overrides it.
    _clear();
}

ApiBase::~ApiBase() {
    _destroy();
}

void ApiBase::init() {}

void ApiBase::_clear() {
    m_apiCode.clear();
    m_param.clear();
}

void ApiBase::_destroy() {}

void ApiBase::destroy() {
    _destroy();
    _clear();
}
