#pragma once

#include <string>

// One request item of a request list: a six-digit API code ("030001") and its parameter text,
// a JSON value written verbatim into the list ("1" for an API without parameters, otherwise an
// object). Heap object; the queue of ApiManager owns it until the list has been sent. The
// subclasses ApiLogin, ApiUserStatus and ApiUserStatusUpdate fill themselves; every other item
// is a plain ApiBase filled by the catalogue.
class ApiBase {
public:
    // A new item with the code and parameter text, owned by the caller; nullptr when memory is
    // exhausted.
    static ApiBase* create(const std::string& apiCode, const std::string& param);

    ApiBase();
    virtual ~ApiBase();
    ApiBase(const ApiBase&) = delete;
    ApiBase& operator=(const ApiBase&) = delete;

    // Finishes the set-up of a new item (the base has nothing to do).
    virtual void init();
    // Empties both texts; called at the end of construction.
    virtual void _clear();
    // Releases what the item owns (the base owns nothing beyond its texts).
    virtual void _destroy();
    // _destroy, then _clear: the item is empty and reusable.
    void destroy();

    const std::string& getApiCode() const { return m_apiCode; }
    void setApiCode(const std::string& code) { m_apiCode = code; }
    const std::string& getParam() const { return m_param; }
    void setParam(const std::string& param) { m_param = param; }

protected:
    std::string m_apiCode;
    std::string m_param;
};
