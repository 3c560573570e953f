#include "engine/storage/Json.h"

#include <cjson/cJSON.h>

#include <cassert>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>

namespace engine {

namespace {

#if !defined(__SANITIZE_ADDRESS__)
// Freed items kept for reuse by this thread, at most kMaxFree of them (about 7 MB); beyond that
// they go back to the allocator, so a huge tree does not stay reserved once it is deleted.
class FreeItems {
public:
    static constexpr size_t kMaxFree = 65536;

    ~FreeItems() {
        while (m_head) {
            Link* next = m_head->next;
            ::operator delete(m_head);
            m_head = next;
        }
    }
    void* take() {
        if (!m_head) {
            return nullptr;
        }
        Link* item = m_head;
        m_head = item->next;
        --m_count;
        return item;
    }
    bool give(void* pointer) {
        if (m_count >= kMaxFree) {
            return false;
        }
        m_head = new (pointer) Link{m_head};
        ++m_count;
        return true;
    }

private:
    struct Link {
        Link* next;
    };
    Link* m_head = nullptr;
    size_t m_count = 0;
};

thread_local FreeItems t_freeItems;
#endif

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    if (a == b) {
        return true;  // the usual case, without folding every letter
    }
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<unsigned char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<unsigned char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

// cJSON bounds its own nesting (1000 levels), so this recursion is bounded too.
Json* fromCJson(const cJSON* item) {
    if (cJSON_IsFalse(item)) {
        return Json::createBool(false);
    }
    if (cJSON_IsTrue(item)) {
        return Json::createBool(true);
    }
    if (cJSON_IsNumber(item)) {
        return Json::createNumber(item->valuedouble);
    }
    if (cJSON_IsString(item)) {
        return Json::createString(item->valuestring ? item->valuestring : "");
    }
    if (cJSON_IsArray(item) || cJSON_IsObject(item)) {
        Json* parent = cJSON_IsArray(item) ? Json::createArray() : Json::createObject();
        for (const cJSON* child = item->child; child; child = child->next) {
            Json* converted = fromCJson(child);
            if (cJSON_IsObject(item)) {
                parent->append(child->string ? child->string : "", converted);
            } else {
                parent->append(converted);
            }
        }
        return parent;
    }
    return Json::createNull();
}

cJSON* toCJson(const Json* item) {
    switch (item->getKind()) {
        case Json::Kind::Null:
            return cJSON_CreateNull();
        case Json::Kind::False:
            return cJSON_CreateFalse();
        case Json::Kind::True:
            return cJSON_CreateTrue();
        case Json::Kind::Number:
            return cJSON_CreateNumber(item->getDouble());
        case Json::Kind::String:
            return cJSON_CreateString(item->getString().c_str());
        case Json::Kind::Array:
        case Json::Kind::Object:
            break;
    }
    cJSON* parent = item->isArray() ? cJSON_CreateArray() : cJSON_CreateObject();
    for (const Json* child = item->getChild(); child; child = child->getNext()) {
        cJSON* converted = toCJson(child);
        if (item->isArray()) {
            cJSON_AddItemToArray(parent, converted);
        } else {
            cJSON_AddItemToObject(parent, child->getName().c_str(), converted);
        }
    }
    return parent;
}

}  // namespace

// Under the address sanitizer items are never reused, so that a use after delete is caught.
#if defined(__SANITIZE_ADDRESS__)
void* Json::operator new(size_t size) {
    return ::operator new(size);
}

void Json::operator delete(void* pointer) noexcept {
    ::operator delete(pointer);
}
#else
void* Json::operator new(size_t size) {
    assert(size == sizeof(Json));
    if (void* reused = t_freeItems.take()) {
        return reused;
    }
    return ::operator new(size);
}

void Json::operator delete(void* pointer) noexcept {
    if (pointer && !t_freeItems.give(pointer)) {
        ::operator delete(pointer);
    }
}
#endif

Json* Json::parse(std::string_view text) {
    const char* end = nullptr;
    cJSON* root = cJSON_ParseWithLengthOpts(text.data(), text.size(), &end, 0);
    if (!root) {
        return nullptr;
    }
    // Only white space may follow the value.
    const char* last = text.data() + text.size();
    while (end && end < last && (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r')) {
        ++end;
    }
    Json* converted = end == last ? fromCJson(root) : nullptr;
    cJSON_Delete(root);
    return converted;
}

Json* Json::createNull() {
    return new Json(Kind::Null);
}

Json* Json::createBool(bool value) {
    return new Json(value ? Kind::True : Kind::False);
}

Json* Json::createNumber(double value) {
    Json* item = new Json(Kind::Number);
    item->m_number = value;
    return item;
}

Json* Json::createString(std::string value) {
    Json* item = new Json(Kind::String);
    item->m_string = std::move(value);
    return item;
}

Json* Json::createArray() {
    return new Json(Kind::Array);
}

Json* Json::createObject() {
    return new Json(Kind::Object);
}

Json::~Json() {
    Json* child = m_child;
    while (child) {
        Json* next = child->m_next;
        delete child;
        child = next;
    }
}

int Json::getSize() const {
    int size = 0;
    for (const Json* child = m_child; child; child = child->m_next) {
        ++size;
    }
    return size;
}

Json* Json::getItem(int index) const {
    if (index < 0) {
        return nullptr;
    }
    Json* child = m_child;
    while (child && index > 0) {
        child = child->m_next;
        --index;
    }
    return child;
}

int Json::getInt() const {
    if (m_kind == Kind::True) {
        return 1;
    }
    if (m_kind != Kind::Number || std::isnan(m_number)) {
        return 0;
    }
    if (m_number >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (m_number <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(m_number);
}

double Json::getDouble() const {
    if (m_kind == Kind::True) {
        return 1.0;
    }
    return m_kind == Kind::Number ? m_number : 0.0;
}

std::string Json::getString() const {
    if (m_kind == Kind::String) {
        return m_string;
    }
    if (m_kind == Kind::Number) {
        char buffer[64];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, m_number);
        return std::string(buffer, result.ptr);
    }
    return std::string();
}

Json* Json::getMember(std::string_view name) const {
    if (m_kind != Kind::Object) {
        return nullptr;
    }
    for (Json* child = m_child; child; child = child->m_next) {
        if (equalsIgnoringCase(child->m_name, name)) {
            return child;
        }
    }
    return nullptr;
}

int Json::getInt(std::string_view name, int fallback) const {
    const Json* member = getMember(name);
    return member ? member->getInt() : fallback;
}

double Json::getDouble(std::string_view name, double fallback) const {
    const Json* member = getMember(name);
    return member ? member->getDouble() : fallback;
}

float Json::getFloat(std::string_view name, float fallback) const {
    const Json* member = getMember(name);
    return member ? member->getFloat() : fallback;
}

std::string Json::getString(std::string_view name, std::string fallback) const {
    const Json* member = getMember(name);
    return member ? member->getString() : fallback;
}

Json* Json::append(Json* child) {
    assert(child && !child->m_attached && child != this);
    assert(m_kind == Kind::Array || m_kind == Kind::Object);
    child->m_attached = true;
    child->m_next = nullptr;
    if (m_lastChild) {
        m_lastChild->m_next = child;
    } else {
        m_child = child;
    }
    m_lastChild = child;
    return child;
}

Json* Json::append(std::string name, Json* child) {
    child->m_name = std::move(name);
    return append(child);
}

Json* Json::detach(Json* child) {
    Json* previous = nullptr;
    for (Json* current = m_child; current; previous = current, current = current->m_next) {
        if (current != child) {
            continue;
        }
        if (previous) {
            previous->m_next = current->m_next;
        } else {
            m_child = current->m_next;
        }
        if (m_lastChild == current) {
            m_lastChild = previous;
        }
        current->m_next = nullptr;
        current->m_attached = false;
        return current;
    }
    return nullptr;
}

std::string Json::toString() const {
    cJSON* converted = toCJson(this);
    char* printed = cJSON_PrintUnformatted(converted);
    std::string text = printed ? printed : "";
    cJSON_free(printed);
    cJSON_Delete(converted);
    return text;
}

}  // namespace engine
