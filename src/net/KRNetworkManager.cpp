/*
 * Turns two parameter tables into HTTP requests and delivers the answers through callbacks.
 * Callers fill the tables and then call sendRequest, which copies them into an engine request; the
 * answer comes later as C text, together with the tag given at the start. The two downloads bypass
 * the tables and either store the body as a file or decode it into an image. The response
 * callbacks hold copies of what they need rather than the manager, so handling an answer does not
 * depend on it.
 */
#include "net/KRNetworkManager.h"

#include "data/KRTempMemoryManager.h"
#include "data/SingletonLifecycle.h"
#include "engine/base/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpResponse.h"
#include "engine/render/Image.h"
#include "engine/storage/FileUtils.h"
#include "net/KROAuthObject.h"

#include <cstring>

namespace kestro {

KRNetworkManager* KRNetworkManager::s_pInstance = nullptr;

namespace {

// The name is appended to the folder path, so a "/" could lead elsewhere and ".." alone would name
// the parent. Dots inside a longer name do no harm: "a..b" passes.
bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

bool KRNetworkManager::create() {
    return SingletonLifecycle<KRNetworkManager>::create(s_pInstance);
}

void KRNetworkManager::destroy() {
    SingletonLifecycle<KRNetworkManager>::destroy(s_pInstance);
}

KRNetworkManager::KRNetworkManager() {
    _clear();
}

KRNetworkManager::~KRNetworkManager() {
    _destroy();
}

bool KRNetworkManager::_init() {
    return true;
}

void KRNetworkManager::_clear() {
    m_headerParams.clear();
    m_postParams.clear();
}

void KRNetworkManager::_finalize() {
    _destroy();
    _clear();
}

void KRNetworkManager::_destroy() {}

void KRNetworkManager::setHeaderParam(const char* name, const char* value) {
    m_headerParams[name ? name : ""] = value ? value : "";
}

void KRNetworkManager::setPostParam(const char* name, const char* value) {
    // The value is encoded here, the name is not. Because the table holds the encoded form, the
    // signature and the request body can be built from the same text.
    m_postParams[name ? name : ""] = urlencode_rfc3986(value ? value : "");
}

// A name that is not in the table is ignored.
void KRNetworkManager::releaseHeaderParam(const char* name) {
    m_headerParams.erase(name ? name : "");
}

void KRNetworkManager::releasePostParam(const char* name) {
    m_postParams.erase(name ? name : "");
}

void KRNetworkManager::sendRequest(const char* url, const char* tag, engine::HttpRequest::Type type,
                                   ResponseCallback success, ResponseCallback error) {
    std::vector<std::string> headers;
    for (const auto& [name, value] : m_headerParams) {
        headers.push_back(name + ":" + value);
    }
    // joinParams also builds the parameter string of the signature, so the fields have the same
    // order and form in both.
    std::string body = joinParams(m_postParams);
    engine::HttpRequest* request = engine::HttpRequest::create();
    if (!request) {
        return;
    }
    request->setUrl(url ? url : "");
    request->setRequestType(type);
    request->setHeaders(headers);
    request->setRequestData(body.data(), body.size());
    request->setTag(tag ? tag : "");
    request->setResponseCallback([success, error](engine::HttpClient*, engine::HttpResponse* response) {
        int code = response->getResponseCode();
        const std::vector<char>& data = response->getResponseData();
        // Points into the request held by the response, so a callback that needs the tag later
        // must copy it.
        const char* tagText = response->getHttpRequest()->getTag().c_str();
        // The body as a C string in scratch memory (a plain buffer when the arena is missing or
        // exhausted).
        KRTempMemoryManager* scratch = KRTempMemoryManager::getInstance();
        // One byte more than the body for the terminator: an empty body takes 1 byte and becomes
        // "".
        char* text = scratch ? static_cast<char*>(scratch->alloc(data.size() + 1)) : nullptr;
        // Declared outside the branches because text may point into it until the callbacks have
        // returned.
        std::string fallback;
        if (text) {
            // data() of an empty vector may be null, which memcpy must not receive even for zero
            // bytes.
            if (!data.empty()) {
                std::memcpy(text, data.data(), data.size());
            }
            text[data.size()] = '\0';
        } else {
            fallback.assign(data.begin(), data.end());
            text = fallback.data();
        }
        // Other success codes count as errors here: a 204 goes to the error callback with the text
        // "".
        if (code == 200) {
            if (success) {
                success(tagText, text, code);
            }
        } else if (error) {
            error(tagText, text, code);
        }
        // Released after failures too: a failed answer may be as large as a good one (up to
        // the client's limit), and repeated failures must not pile them up.
        if (scratch) {
            // freeAll takes no pointer and so is not limited to this body; a callback must not
            // leave anything in the arena that it needs afterwards.
            scratch->freeAll();
        }
    });
    engine::HttpClient::getInstance()->send(request);
    // Gives up the reference from create(). The client has to keep its own until the answer, since
    // the callback still reads the tag from the request.
    request->release();
}

void KRNetworkManager::downloadImage(const char* url, const char* fileName,
                                     std::function<void()> completion) {
    std::string name = fileName ? fileName : "";
    if (!isPlainFileName(name)) {
        engine::logError("net", "download target \"%s\" is not a plain file name; nothing fetched",
                         name.c_str());
        return;
    }
    engine::HttpRequest* request = engine::HttpRequest::create();
    if (!request) {
        return;
    }
    request->setUrl(url ? url : "");
    request->setRequestType(engine::HttpRequest::Type::Get);
    request->setResponseCallback([name, completion](engine::HttpClient*, engine::HttpResponse* response) {
        if (!response->isSucceed()) {
            return;
        }
        engine::FileUtils* files = engine::FileUtils::getInstance();
        const std::vector<char>& data = response->getResponseData();
        // The range constructor keeps zero bytes, which pictures contain. Leaving on a failed
        // write means that completion can rely on the new file being there.
        if (!files->writeDataToFile(std::string(data.begin(), data.end()), files->getWritablePath() + name)) {
            return;
        }
        if (completion) {
            completion();
        }
    });
    engine::HttpClient::getInstance()->send(request);
    request->release();
}

void KRNetworkManager::downloadImage(const char* url, std::function<void(engine::Image*)> callback) {
    engine::HttpRequest* request = engine::HttpRequest::create();
    if (!request) {
        return;
    }
    // Copied because the caller's pointer may be gone when the answer arrives and the decoder is
    // given the address.
    std::string address = url ? url : "";
    request->setUrl(address);
    request->setRequestType(engine::HttpRequest::Type::Get);
    request->setResponseCallback([address, callback](engine::HttpClient*, engine::HttpResponse* response) {
        // Without a callback nobody would own the decoded image, so nothing is decoded.
        if (!response->isSucceed() || !callback) {
            return;
        }
        const std::vector<char>& data = response->getResponseData();
        auto* image = new engine::Image();
        if (!image->initWithPngData(reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                                    address)) {
            // Ownership passes on only with a decoded image, so a failed one is deleted here.
            delete image;
            return;
        }
        callback(image);
    });
    engine::HttpClient::getInstance()->send(request);
    request->release();
}

void KRNetworkManager::httpCallBackResponse(engine::HttpClient*, engine::HttpResponse*) {}

}  // namespace kestro
