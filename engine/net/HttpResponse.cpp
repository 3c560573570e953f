/*
 * Defines construction and destruction where HttpRequest is a complete type.
 */
#include "engine/net/HttpResponse.h"

#include "engine/net/HttpRequest.h"

namespace engine {

HttpResponse::HttpResponse(HttpRequest* request) : m_request(request) {}

HttpResponse::~HttpResponse() = default;

}  // namespace engine
