// engine/storage: what the game keeps and reads outside memory: the JSON item tree (parsed with
// cJSON), file utilities (package resources, the writable directory, atomic file writes) and the
// persistent key-value store. Depends on engine/base (settings) and the C library; knows nothing
// of the game.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// One item of a JSON tree: a kind, an optional member name, a value and, for arrays and objects,
// a list of children (first child, next sibling). Server answers, database rows and stored texts
// are all read through it.
//
// Ownership: the root owns the whole tree; deleting an item deletes its children, never its
// siblings, so delete only roots (or items you took out of a tree yourself). Pointers to children
// stay valid until their root is deleted. Not thread-safe; a tree belongs to one thread.
class Json {
public:
    enum class Kind { Null, False, True, Number, String, Array, Object };

    // Parses JSON text (the whole text must be one value, surrounded by optional white space).
    // Returns the new root, owned by the caller, or nullptr when the text is not JSON. Never
    // crashes on any input; nesting deeper than 1000 levels counts as bad text.
    static Json* parse(std::string_view text);

    // Builders. Each returns a new item owned by the caller until it is appended to a parent.
    static Json* createNull();
    static Json* createBool(bool value);
    static Json* createNumber(double value);
    static Json* createString(std::string value);
    static Json* createArray();
    static Json* createObject();

    ~Json();
    Json(const Json&) = delete;
    // Items are small and made and dropped by the thousand (every database row, every answer):
    // each thread keeps a bounded list of freed items to reuse.
    static void* operator new(size_t size);
    static void operator delete(void* pointer) noexcept;
    Json& operator=(const Json&) = delete;

    Kind getKind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }
    bool isBool() const { return m_kind == Kind::True || m_kind == Kind::False; }
    bool isNumber() const { return m_kind == Kind::Number; }
    bool isString() const { return m_kind == Kind::String; }
    bool isArray() const { return m_kind == Kind::Array; }
    bool isObject() const { return m_kind == Kind::Object; }

    // The member name of an item inside an object; empty otherwise.
    const std::string& getName() const { return m_name; }
    // Children of an array or object, in order; nullptr at the end or for scalars.
    Json* getChild() const { return m_child; }
    Json* getNext() const { return m_next; }
    int getSize() const;
    // The child at `index` (from 0), or nullptr when out of range.
    Json* getItem(int index) const;

    // Value accessors of this item.
    // Integer: a number truncated toward zero and clamped to the int range; 1 for true; 0 for
    // every other kind.
    int getInt() const;
    // Number: its value; true gives 1; every other kind 0.
    double getDouble() const;
    float getFloat() const { return static_cast<float>(getDouble()); }
    // String: its text; a number in its shortest decimal form; every other kind empty.
    std::string getString() const;
    // The text of a string item without a copy, valid while the item lives; empty for every
    // other kind.
    std::string_view getStringView() const { return m_string; }

    // Member lookup of an object, ignoring ASCII case; the first matching member or nullptr
    // (also when this item is not an object).
    Json* getMember(std::string_view name) const;
    bool hasMember(std::string_view name) const { return getMember(name) != nullptr; }

    // Member accessors: `fallback` when the member is missing, else the value accessor above.
    int getInt(std::string_view name, int fallback = 0) const;
    double getDouble(std::string_view name, double fallback = 0.0) const;
    float getFloat(std::string_view name, float fallback = 0.0f) const;
    std::string getString(std::string_view name, std::string fallback = "") const;

    // Tree building. `append` adds `child` at the end and takes ownership; `name` makes it an
    // object member. The child must not belong to another tree (asserted).
    Json* append(Json* child);
    Json* append(std::string name, Json* child);
    // Removes the child and hands it to the caller (nullptr if it is not a child of this item).
    Json* detach(Json* child);

    // Compact JSON text of this item and its children (no white space). Text is written as
    // stored (UTF-8 passes unchanged); a string holding a zero byte is cut at that byte.
    std::string toString() const;

private:
    explicit Json(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    std::string m_name;
    std::string m_string;
    double m_number = 0.0;
    Json* m_child = nullptr;
    Json* m_lastChild = nullptr;
    Json* m_next = nullptr;
    bool m_attached = false;
};

}  // namespace engine
