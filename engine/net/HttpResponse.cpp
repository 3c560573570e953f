#include "engine/net/HttpResponse.h"

#include "engine/net/HttpRequest.h"

namespace engine {

HttpResponse::HttpResponse(HttpRequest* request) : m_request(request) {
    if (m_request) {
        m_request->retain();
    }
}

HttpResponse::~HttpResponse() {
    if (m_request) {
        m_request->release();
    }
}

}  // namespace engine
