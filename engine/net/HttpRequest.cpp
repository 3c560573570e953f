/*
 * Allocates requests on the heap, returning null when memory runs out.
 */
#include "engine/net/HttpRequest.h"

#include <new>

namespace engine {

HttpRequest* HttpRequest::create() {
    return new (std::nothrow) HttpRequest();
}

}  // namespace engine
