#include "engine/storage/Json.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "engine/base/Strings.h"

namespace engine {

namespace {

#if !defined(__SANITIZE_ADDRESS__)
// Freed items kept for reuse by this thread, at most kMaxFree of them (about 3 MB); beyond that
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

const std::string kNoName;

}  // namespace

// The shared storage of a bulk tree: items, texts and member names cut from blocks that grow
// from `firstBlock` bytes by doubling (up to 1 MiB); released when the last holder lets go (the
// root, and every item detached from the tree). Nothing in the blocks is freed on its own.
class Json::Blocks {
public:
    explicit Blocks(size_t firstBlock) : m_nextSize(firstBlock) {}
    Blocks(const Blocks&) = delete;
    Blocks& operator=(const Blocks&) = delete;
    ~Blocks() {
        for (Name* name = m_names; name; name = name->next) {
            name->text.~basic_string();
        }
        while (m_last) {
            Block* previous = m_last->previous;
            std::free(m_last);
            m_last = previous;
        }
    }

    void retain() { ++m_holders; }
    void release() {
        assert(m_holders > 0);
        if (--m_holders == 0) {
            delete this;
        }
    }

    void* allocate(size_t size, size_t alignment) {
        uintptr_t start = (reinterpret_cast<uintptr_t>(m_cursor) + alignment - 1) & ~(alignment - 1);
        if (!m_cursor || start + size > reinterpret_cast<uintptr_t>(m_end)) {
            addBlock(size + alignment);
            start = (reinterpret_cast<uintptr_t>(m_cursor) + alignment - 1) & ~(alignment - 1);
        }
        m_cursor = reinterpret_cast<char*>(start + size);
        return reinterpret_cast<void*>(start);
    }

    // Names repeat across the rows of a tree, so one copy serves them all. Only the first
    // kSearched names are looked up: a tree keyed by ids (thousands of distinct names) then costs
    // a bounded search per member rather than one growing with the tree.
    const std::string* intern(std::string_view text) {
        for (size_t i = 0; i < m_searchedCount; ++i) {
            if (*m_searched[i] == text) {
                return m_searched[i];
            }
        }
        Name* name = new (allocate(sizeof(Name), alignof(Name))) Name{std::string(text), m_names};
        m_names = name;
        if (m_searchedCount < kSearched) {
            m_searched[m_searchedCount++] = &name->text;
        }
        return &name->text;
    }

private:
    struct Block {
        Block* previous;
    };
    struct Name {
        std::string text;
        Name* next;
    };
    static constexpr size_t kMaxBlock = size_t{1} << 20;
    static constexpr size_t kSearched = 64;

    void addBlock(size_t atLeast) {
        size_t size = std::max(m_nextSize, atLeast + sizeof(Block));
        m_nextSize = std::min(m_nextSize * 2, kMaxBlock);
        Block* block = static_cast<Block*>(std::malloc(size));
        if (!block) {
            throw std::bad_alloc();
        }
        block->previous = m_last;
        m_last = block;
        m_cursor = reinterpret_cast<char*>(block + 1);
        m_end = reinterpret_cast<char*>(block) + size;
    }

    size_t m_holders = 1;
    size_t m_nextSize;
    Block* m_last = nullptr;
    char* m_cursor = nullptr;
    char* m_end = nullptr;
    Name* m_names = nullptr;
    const std::string* m_searched[kSearched];
    size_t m_searchedCount = 0;
};

namespace {

// cJSON bounds its own nesting (1000 levels), so this recursion is bounded too. Every child goes
// into `parent` (with a name interned in the tree when `parent` is an object).
void appendFromCJson(Json* parent, const cJSON* item) {
    const std::string* name =
        parent->isObject() ? parent->internName(item->string ? item->string : "") : nullptr;
    if (cJSON_IsFalse(item) || cJSON_IsTrue(item)) {
        parent->appendBool(name, cJSON_IsTrue(item));
    } else if (cJSON_IsNumber(item)) {
        parent->appendNumber(name, item->valuedouble);
    } else if (cJSON_IsString(item)) {
        parent->appendString(name, item->valuestring ? item->valuestring : "");
    } else if (cJSON_IsArray(item) || cJSON_IsObject(item)) {
        Json* child = cJSON_IsArray(item) ? parent->appendArray(name) : parent->appendObject(name);
        for (const cJSON* grandChild = item->child; grandChild; grandChild = grandChild->next) {
            appendFromCJson(child, grandChild);
        }
    } else {
        parent->appendNull(name);
    }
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

// Under the address sanitizer separate items are never reused, so that a use after delete is
// caught.
void* Json::operator new(size_t size) {
    assert(size == sizeof(Json));
#if !defined(__SANITIZE_ADDRESS__)
    if (void* reused = t_freeItems.take()) {
        return reused;
    }
#endif
    return ::operator new(size);
}

void Json::operator delete(Json* item, std::destroying_delete_t) {
    Blocks* blocks = item->m_blocks;
    const bool holdsBlocks = item->m_holdsBlocks;
    item->~Json();
    if (blocks) {
        // The memory belongs to the blocks; only a holder gives its share back.
        if (holdsBlocks) {
            blocks->release();
        }
        return;
    }
#if !defined(__SANITIZE_ADDRESS__)
    if (t_freeItems.give(item)) {
        return;
    }
#endif
    ::operator delete(item);
}

// Only a constructor that throws would come here (ours do not); `delete` of an item takes the
// destroying form above.
void Json::operator delete(void* pointer) noexcept {
    ::operator delete(pointer);
}

Json::Json(Kind kind, Blocks* blocks) : m_kind(kind), m_name(&kNoName), m_blocks(blocks) {
    if (isContainer()) {
        m_value.children = {nullptr, nullptr};
    } else if (kind == Kind::String) {
        m_value.text = {"", 0};
    } else {
        m_value.number = 0.0;
    }
}

static_assert(sizeof(void*) != 8 || sizeof(Json) == 48, "a result can hold a million items: keep them small");

Json* Json::make(Kind kind, Blocks* blocks) {
    if (blocks) {
        return ::new (blocks->allocate(sizeof(Json), alignof(Json))) Json(kind, blocks);
    }
    return new Json(kind, nullptr);
}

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
    if (end != last) {
        cJSON_Delete(root);
        return nullptr;
    }
    // A parsed tree takes a small multiple of the size of its text (an item is 48 bytes where its
    // text may be a few), so the first block is sized from the text.
    Blocks* blocks = new Blocks(std::clamp(text.size() * 2 + 512, size_t{1024}, size_t{1} << 20));
    // The root is built as a one-member holder would build it, then taken out of the holder.
    Json* holder = make(Kind::Array, blocks);
    holder->m_holdsBlocks = true;
    appendFromCJson(holder, root);
    cJSON_Delete(root);
    Json* converted = holder->detach(holder->getChild());
    delete holder;
    return converted;
}

Json* Json::createNull() {
    return make(Kind::Null, nullptr);
}

Json* Json::createBool(bool value) {
    return make(value ? Kind::True : Kind::False, nullptr);
}

Json* Json::createNumber(double value) {
    Json* item = make(Kind::Number, nullptr);
    item->m_value.number = value;
    return item;
}

Json* Json::createString(std::string value) {
    Json* item = make(Kind::String, nullptr);
    item->setText(value);
    return item;
}

Json* Json::createArray() {
    return make(Kind::Array, nullptr);
}

Json* Json::createObject() {
    return make(Kind::Object, nullptr);
}

Json* Json::createBulkArray() {
    Json* root = make(Kind::Array, new Blocks(64 * 1024));
    root->m_holdsBlocks = true;
    return root;
}

Json::~Json() {
    Json* child = getChild();
    while (child) {
        Json* next = child->m_next;
        delete child;
        child = next;
    }
    if (m_ownsName) {
        delete m_name;
    }
    if (m_ownsText) {
        delete[] m_value.text.data;
    }
}

void Json::setText(std::string_view text) {
    assert(m_kind == Kind::String && !m_ownsText);
    if (text.empty()) {
        return;  // the empty text of the constructor
    }
    char* copy =
        m_blocks ? static_cast<char*>(m_blocks->allocate(text.size() + 1, 1)) : new char[text.size() + 1];
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    m_value.text = {copy, text.size()};
    m_ownsText = m_blocks == nullptr;
}

int Json::getSize() const {
    int size = 0;
    for (const Json* child = getChild(); child; child = child->m_next) {
        ++size;
    }
    return size;
}

Json* Json::getItem(int index) const {
    if (index < 0) {
        return nullptr;
    }
    Json* child = getChild();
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
    if (m_kind != Kind::Number || std::isnan(m_value.number)) {
        return 0;
    }
    if (m_value.number >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (m_value.number <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(m_value.number);
}

double Json::getDouble() const {
    if (m_kind == Kind::True) {
        return 1.0;
    }
    return m_kind == Kind::Number ? m_value.number : 0.0;
}

std::string Json::getString() const {
    if (m_kind == Kind::String) {
        return std::string(m_value.text.data, m_value.text.size);
    }
    if (m_kind == Kind::Number) {
        char buffer[64];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, m_value.number);
        return std::string(buffer, result.ptr);
    }
    return std::string();
}

Json* Json::getMember(std::string_view name) const {
    if (m_kind != Kind::Object) {
        return nullptr;
    }
    for (Json* child = m_value.children.first; child; child = child->m_next) {
        if (equalsIgnoringCase(*child->m_name, name)) {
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
    assert(isContainer());
    child->m_attached = true;
    child->m_next = nullptr;
    if (m_value.children.last) {
        m_value.children.last->m_next = child;
    } else {
        m_value.children.first = child;
    }
    m_value.children.last = child;
    return child;
}

Json* Json::append(std::string name, Json* child) {
    if (child->m_ownsName) {
        delete child->m_name;
    }
    child->m_ownsName = !name.empty();
    child->m_name = name.empty() ? &kNoName : new std::string(std::move(name));
    return append(child);
}

Json* Json::appendMade(const std::string* name, Json* child) {
    if (name && !m_blocks) {
        // A separate item keeps its own copy, as `append` would.
        return append(*name, child);
    }
    child->m_name = name ? name : &kNoName;
    return append(child);
}

Json* Json::appendNull(const std::string* name) {
    return appendMade(name, make(Kind::Null, m_blocks));
}

Json* Json::appendBool(const std::string* name, bool value) {
    return appendMade(name, make(value ? Kind::True : Kind::False, m_blocks));
}

Json* Json::appendNumber(const std::string* name, double value) {
    Json* child = make(Kind::Number, m_blocks);
    child->m_value.number = value;
    return appendMade(name, child);
}

Json* Json::appendString(const std::string* name, std::string_view text) {
    Json* child = make(Kind::String, m_blocks);
    child->setText(text);
    return appendMade(name, child);
}

Json* Json::appendArray(const std::string* name) {
    return appendMade(name, make(Kind::Array, m_blocks));
}

Json* Json::appendObject(const std::string* name) {
    return appendMade(name, make(Kind::Object, m_blocks));
}

const std::string* Json::internName(std::string_view name) {
    assert(m_blocks);
    return m_blocks->intern(name);
}

Json* Json::detach(Json* child) {
    Json* previous = nullptr;
    for (Json* current = getChild(); current; previous = current, current = current->m_next) {
        if (current != child) {
            continue;
        }
        if (previous) {
            previous->m_next = current->m_next;
        } else {
            m_value.children.first = current->m_next;
        }
        if (m_value.children.last == current) {
            m_value.children.last = previous;
        }
        current->m_next = nullptr;
        current->m_attached = false;
        if (current->m_blocks && !current->m_holdsBlocks) {
            // It may outlive this tree's root now: it keeps the blocks it lives in.
            current->m_blocks->retain();
            current->m_holdsBlocks = true;
        }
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
