#pragma once

#include <memory>
#include <new>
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
//
// Storage: items made one by one (the create* builders) are separate allocations. Trees made in
// bulk (parse, createBulkArray and the append* builders under it) keep their items, texts and
// member names in blocks shared by the whole tree and released with its root: a database result
// of a million values is then a few hundred allocations instead of two million. An item detached
// from such a tree keeps the blocks alive until it is deleted too, so the rules above hold for
// both kinds of storage.
class Json {
public:
    enum class Kind : unsigned char { Null, False, True, Number, String, Array, Object };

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
    // An empty array whose descendants made with the append* builders below share its block
    // storage (see Storage above); for building large results row by row.
    static Json* createBulkArray();

    ~Json();
    Json(const Json&) = delete;
    Json& operator=(const Json&) = delete;
    // Items are small and made and dropped by the thousand (every database row, every answer):
    // each thread keeps a bounded list of freed separate items to reuse. Deleting an item of a
    // bulk tree only drops its share of the tree's blocks.
    static void* operator new(size_t size);
    void operator delete(Json* item, std::destroying_delete_t);

    Kind getKind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }
    bool isBool() const { return m_kind == Kind::True || m_kind == Kind::False; }
    bool isNumber() const { return m_kind == Kind::Number; }
    bool isString() const { return m_kind == Kind::String; }
    bool isArray() const { return m_kind == Kind::Array; }
    bool isObject() const { return m_kind == Kind::Object; }

    // The member name of an item inside an object; empty otherwise.
    const std::string& getName() const { return *m_name; }
    // Children of an array or object, in order; nullptr at the end or for scalars.
    Json* getChild() const { return isContainer() ? m_value.children.first : nullptr; }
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
    // other kind. The text is followed by a zero byte (not part of the view).
    std::string_view getStringView() const {
        return m_kind == Kind::String ? std::string_view(m_value.text.data, m_value.text.size)
                                      : std::string_view();
    }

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

    // Bulk building: each adds a new child at the end of this array or object and returns it
    // (owned by this item). The child shares this item's block storage when it has one, and is a
    // separate allocation otherwise. `name` is a member name from internName of this same tree,
    // or nullptr for none.
    Json* appendNull(const std::string* name);
    Json* appendBool(const std::string* name, bool value);
    Json* appendNumber(const std::string* name, double value);
    Json* appendString(const std::string* name, std::string_view text);
    Json* appendArray(const std::string* name);
    Json* appendObject(const std::string* name);
    // A copy of `name` kept in this tree's block storage for the append* builders, valid until
    // the root of this tree is deleted (and as long as any item detached from it lives); a name
    // asked for again usually gives the same copy. Only for items of bulk trees (asserted).
    const std::string* internName(std::string_view name);

    // Compact JSON text of this item and its children (no white space). Text is written as
    // stored (UTF-8 passes unchanged); a string holding a zero byte is cut at that byte.
    std::string toString() const;

private:
    class Blocks;

    Json(Kind kind, Blocks* blocks);
    static void operator delete(void* pointer) noexcept;
    static Json* make(Kind kind, Blocks* blocks);
    Json* appendMade(const std::string* name, Json* child);
    bool isContainer() const { return m_kind == Kind::Array || m_kind == Kind::Object; }
    void setText(std::string_view text);

    // 48 bytes: the value shares its storage with the children (only containers have them).
    Kind m_kind;
    bool m_attached = false;
    bool m_ownsName = false;     // m_name was allocated for this item alone
    bool m_ownsText = false;     // the text bytes were allocated for this item alone
    bool m_holdsBlocks = false;  // this item keeps a share of m_blocks (a root or a detached item)
    const std::string* m_name;
    Blocks* m_blocks;  // the block storage this item lives in, nullptr for a separate item
    Json* m_next = nullptr;
    union Value {
        double number;
        struct {
            const char* data;
            size_t size;
        } text;
        struct {
            Json* first;
            Json* last;
        } children;
    } m_value;
};

// The owner of a root: the one spelling for holding a parsed or built tree.
using JsonPtr = std::unique_ptr<Json>;

}  // namespace engine
