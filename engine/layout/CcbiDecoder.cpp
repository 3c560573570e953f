/*
 * Decodes a binary layout in one forward pass: header, string table, timelines, then the tree of
 * nodes, which must use up the buffer. ByteStream owns the position and the first error; Decoder
 * turns its primitives into records and writes them straight into the caller's document. The order
 * matters, because later records name strings by index into the table read before them, and a
 * header flag decides whether node records hold an additional string. Failure is carried as state:
 * after the first one, reads give zeros, loops stop and run() reports the stored offset and
 * message.
 */
#include "engine/layout/CcbiDecoder.h"

#include <cstring>
#include <utility>

namespace engine {

std::string LayoutError::describe() const {
    return "offset " + std::to_string(offset) + ": " + message;
}

namespace {

// Reads the primitive encodings of the format. The first failure is kept and every later read
// returns zero, so callers check failed() only where a loop or an allocation depends on a value.
class ByteStream {
public:
    // Borrows the buffer, which must outlive the stream. m_pos never passes m_size, because it
    // advances only after a check of the bytes left, so remaining() cannot wrap around.
    ByteStream(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool failed() const { return m_failed; }
    size_t offset() const { return m_pos; }
    size_t remaining() const { return m_size - m_pos; }
    // Between reads m_bit is 0, because readGamma() drops the rest of its last byte. The byte-wise
    // reads rely on that and ignore m_bit.
    bool atEnd() const { return m_pos == m_size && m_bit == 0; }

    void fail(std::string message) {
        if (!m_failed) {
            m_failed = true;
            m_error.offset = m_pos;
            m_error.message = std::move(message);
        }
    }
    // For a value found bad after it was read: m_pos has moved on by then, so the caller passes
    // the offset where the value began.
    void failAt(size_t offset, std::string message) {
        if (!m_failed) {
            fail(std::move(message));
            m_error.offset = offset;
        }
    }
    const LayoutError& error() const { return m_error; }

    uint8_t readByte() {
        if (m_failed) {
            return 0;
        }
        if (m_pos >= m_size) {
            fail("unexpected end of data");
            return 0;
        }
        return m_data[m_pos++];
    }

    bool readBool() { return readByte() != 0; }

    // Gamma code: L zero bits, a one bit, then L bits most significant first; bits are taken
    // from bit 0 of each byte upwards, and the value ends on a byte boundary.
    uint64_t readGamma() {
        // Byte 0x14 gives the bits 0, 0, 1, 0, 1 from bit 0 upwards: two zeros, the one, then 01,
        // which makes binary 101, or 5.
        size_t start = m_pos;
        int zeros = 0;
        // A failing readBit() also returns false, so the body runs once more before m_failed ends
        // the loop. Up to 32 zeros are accepted because the signed value -2147483648 is stored as
        // 2^32, which needs all of them.
        while (!m_failed && !readBit()) {
            if (++zeros > 32) {
                failAt(start, "integer longer than 32 bits");
            }
        }
        uint64_t value = 1;
        for (int i = 0; i < zeros && !m_failed; ++i) {
            value = (value << 1) | (readBit() ? 1 : 0);
        }
        // A code has 2L + 1 bits, an odd number, so a complete one ends inside a byte; the rest of
        // that byte is padding.
        if (m_bit != 0) {
            m_bit = 0;
            ++m_pos;
        }
        // 1 is the code of zero in both integer forms, so after a failure readUnsigned() and
        // readSigned() return 0 instead of wrapping.
        return m_failed ? 1 : value;
    }

    // A gamma code cannot express 0, so values are stored one higher: the 5 decoded from 0x14
    // stands for 4.
    uint64_t readUnsigned() { return readGamma() - 1; }

    // Odd codes hold zero and the positive numbers, even codes the negative ones: 1, 2, 3, 4, 5
    // become 0, -1, 1, -2, 2.
    int64_t readSigned() {
        uint64_t value = readGamma();
        return (value & 1) ? static_cast<int64_t>((value - 1) / 2) : -static_cast<int64_t>(value / 2);
    }

    // A count of items that each take at least one byte: refused when more than the bytes left.
    size_t readCount(const char* what) {
        size_t start = m_pos;
        uint64_t count = readUnsigned();
        // Compared in 64 bits, before the cast to size_t could cut a large count short. The bytes
        // left are those after the count itself.
        if (!m_failed && count > remaining()) {
            failAt(start, std::string(what) + " count " + std::to_string(count) + " exceeds the " +
                              std::to_string(remaining()) + " bytes left");
        }
        return m_failed ? 0 : static_cast<size_t>(count);
    }

    float readFloat() {
        // The type byte selects a constant with no payload, a signed integer, or four raw bytes.
        // After an earlier failure readByte() yields 0, which lands on the 0.0f case.
        size_t start = m_pos;
        uint8_t type = readByte();
        switch (type) {
            case 0:
                return 0.0f;
            case 1:
                return 1.0f;
            case 2:
                return -1.0f;
            case 3:
                return 0.5f;
            case 4:
                return static_cast<float>(readSigned());
            case 5: {
                // The four bytes are indexed directly below, without readByte(), so they need this
                // check of their own.
                if (remaining() < 4) {
                    fail("unexpected end of data in a float");
                    return 0.0f;
                }
                // Little-endian on disk and unaligned: assemble the bits, then copy.
                uint32_t bits = static_cast<uint32_t>(m_data[m_pos]) |
                                (static_cast<uint32_t>(m_data[m_pos + 1]) << 8) |
                                (static_cast<uint32_t>(m_data[m_pos + 2]) << 16) |
                                (static_cast<uint32_t>(m_data[m_pos + 3]) << 24);
                m_pos += 4;
                float value;
                std::memcpy(&value, &bits, sizeof value);
                return value;
            }
            default:
                failAt(start, "float type byte " + std::to_string(type) + " (0 to 5 expected)");
                return 0.0f;
        }
    }

    std::string readRawString() {
        if (m_failed) {
            return {};
        }
        if (remaining() < 2) {
            fail("unexpected end of data in a string length");
            return {};
        }
        // The length is big-endian, unlike the bits of a float: bytes 0x01 0x02 mean 258.
        size_t length = (static_cast<size_t>(m_data[m_pos]) << 8) | m_data[m_pos + 1];
        m_pos += 2;
        if (length > remaining()) {
            failAt(m_pos - 2, "string of " + std::to_string(length) + " bytes exceeds the " +
                                  std::to_string(remaining()) + " bytes left");
            return {};
        }
        // Built from pointer and length, so zero bytes inside the text are kept.
        std::string text(reinterpret_cast<const char*>(m_data + m_pos), length);
        m_pos += length;
        return text;
    }

private:
    bool readBit() {
        if (m_failed) {
            return false;
        }
        if (m_pos >= m_size) {
            fail("unexpected end of data in an integer");
            return false;
        }
        bool bit = (m_data[m_pos] >> m_bit) & 1;
        if (++m_bit == 8) {
            m_bit = 0;
            ++m_pos;
        }
        return bit;
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    int m_bit = 0;
    bool m_failed = false;
    LayoutError m_error;
};

// Serves a single run(). The header and table stages fill m_jsControlled and m_strings, which the
// later stages depend on.
class Decoder {
public:
    Decoder(const uint8_t* data, size_t size) : m_in(data, size) {}

    bool run(LayoutDocument* document, LayoutError* error) {
        readHeader(document);
        if (!m_in.failed()) {
            readStrings();
        }
        if (!m_in.failed()) {
            readTimelines(document);
        }
        if (!m_in.failed()) {
            readNode(&document->root, 1);
        }
        // The root record must end the buffer; the reported offset is that of the first byte left
        // over.
        if (!m_in.failed() && !m_in.atEnd()) {
            m_in.fail(std::to_string(m_in.remaining()) + " bytes after the root node");
        }
        if (m_in.failed()) {
            if (error) {
                *error = m_in.error();
            }
            return false;
        }
        return true;
    }

    // Empties the table, so it may be called only after run(), which resolves string indexes
    // against it.
    std::vector<std::string> takeStrings() { return std::move(m_strings); }

private:
    void readHeader(LayoutDocument* document) {
        uint8_t magic[4];
        for (uint8_t& byte : magic) {
            byte = m_in.readByte();
        }
        if (m_in.failed()) {
            return;
        }
        // The accepted magic is these four bytes reversed; this spelling gets a message of its own
        // rather than the bad magic one.
        if (std::memcmp(magic, "ccbi", 4) == 0) {
            m_in.failAt(0, "big-endian layout files are not supported");
            return;
        }
        if (std::memcmp(magic, "ibcc", 4) != 0) {
            m_in.failAt(0, "not a layout file (bad magic)");
            return;
        }
        size_t versionOffset = m_in.offset();
        uint64_t version = m_in.readUnsigned();
        if (m_in.failed()) {
            return;
        }
        if (version != CcbiDecoder::kSupportedVersion) {
            m_in.failAt(versionOffset, "layout format version " + std::to_string(version) +
                                           " is not supported (only version 5 is)");
            return;
        }
        document->version = static_cast<int>(version);
        document->jsControlled = m_in.readBool();
        m_jsControlled = document->jsControlled;
    }

    void readStrings() {
        // An entry takes at least its two length bytes, so the count accepted here keeps the
        // reservation in proportion to the input size.
        size_t count = m_in.readCount("string");
        m_strings.reserve(count);
        for (size_t i = 0; i < count && !m_in.failed(); ++i) {
            m_strings.push_back(m_in.readRawString());
        }
    }

    std::string readCachedString() {
        size_t start = m_in.offset();
        uint64_t index = m_in.readUnsigned();
        if (m_in.failed()) {
            return {};
        }
        // With 58 strings the last valid index is 57; with an empty table no index is valid.
        if (index >= m_strings.size()) {
            m_in.failAt(start, "string index " + std::to_string(index) + " out of range (" +
                                   std::to_string(m_strings.size()) + " strings)");
            return {};
        }
        return m_strings[static_cast<size_t>(index)];
    }

    TargetType readTarget(const char* what) {
        size_t start = m_in.offset();
        uint64_t target = m_in.readUnsigned();
        if (!m_in.failed() && target > 2) {
            m_in.failAt(start,
                        std::string(what) + " target " + std::to_string(target) + " (0 to 2 expected)");
        }
        return m_in.failed() ? TargetType::None : static_cast<TargetType>(target);
    }

    void readTimelines(LayoutDocument* document) {
        size_t count = m_in.readCount("timeline");
        for (size_t i = 0; i < count && !m_in.failed(); ++i) {
            // The entry is added first and filled in place. The reference holds because nothing
            // else is appended to this list until the next round.
            Timeline& timeline = document->timelines.emplace_back();
            timeline.duration = m_in.readFloat();
            timeline.name = readCachedString();
            timeline.sequenceId = static_cast<int64_t>(m_in.readUnsigned());
            timeline.chainedSequenceId = m_in.readSigned();
            size_t callbacks = m_in.readCount("callback");
            for (size_t k = 0; k < callbacks && !m_in.failed(); ++k) {
                CallbackKeyframe& callback = timeline.callbacks.emplace_back();
                callback.time = m_in.readFloat();
                callback.name = readCachedString();
                callback.target = readTarget("callback");
            }
            size_t sounds = m_in.readCount("sound");
            for (size_t k = 0; k < sounds && !m_in.failed(); ++k) {
                SoundKeyframe& sound = timeline.sounds.emplace_back();
                sound.time = m_in.readFloat();
                sound.file = readCachedString();
                sound.pitch = m_in.readFloat();
                sound.pan = m_in.readFloat();
                sound.gain = m_in.readFloat();
            }
        }
        // Stored after the list, so it is present even when there are no timelines.
        document->autoPlaySequenceId = m_in.readSigned();
    }

    PropertyType readType() {
        size_t start = m_in.offset();
        uint64_t id = m_in.readUnsigned();
        if (!m_in.failed() && id >= static_cast<uint64_t>(kPropertyTypeCount)) {
            m_in.failAt(start, "unknown property type " + std::to_string(id));
        }
        // Position is only a filler after a failure: callers can still look up a shape, and the
        // reads it leads to return zeros.
        return m_in.failed() ? PropertyType::Position : static_cast<PropertyType>(id);
    }

    // The shape gives the order of fields on disk, while the value keeps one array per kind, each
    // with its own cursor. The fields Float, Byte, Float fill floats[0], ints[0], floats[1]. The
    // four integer-like kinds share ints. The loop needs no failed() check, since shape.count
    // bounds it.
    void readValue(const ValueShape& shape, PropertyValue* value) {
        int floats = 0;
        int ints = 0;
        int strings = 0;
        for (int i = 0; i < shape.count; ++i) {
            switch (shape.fields[i]) {
                case FieldKind::Float:
                    value->floats[floats++] = m_in.readFloat();
                    break;
                case FieldKind::Unsigned:
                    value->ints[ints++] = static_cast<int64_t>(m_in.readUnsigned());
                    break;
                case FieldKind::Signed:
                    value->ints[ints++] = m_in.readSigned();
                    break;
                case FieldKind::Byte:
                    value->ints[ints++] = m_in.readByte();
                    break;
                case FieldKind::Bool:
                    value->ints[ints++] = m_in.readBool() ? 1 : 0;
                    break;
                case FieldKind::CachedString:
                    value->strings[strings++] = readCachedString();
                    break;
            }
        }
    }

    void readKeyframe(PropertyType type, Keyframe* keyframe) {
        keyframe->time = m_in.readFloat();
        size_t start = m_in.offset();
        uint64_t easing = m_in.readUnsigned();
        if (!m_in.failed() && easing >= static_cast<uint64_t>(kEasingCount)) {
            m_in.failAt(start, "unknown easing " + std::to_string(easing));
            return;
        }
        keyframe->easing = static_cast<Easing>(easing);
        // The option is present only for easings that take one; reading it for the others would
        // consume bytes of the value.
        if (easingHasOption(keyframe->easing)) {
            keyframe->easingOption = m_in.readFloat();
        }
        // The type is stored once per animated property, not per keyframe, so it is copied into
        // each value here.
        keyframe->value.type = type;
        readValue(keyframeShape(type), &keyframe->value);
    }

    void readProperty(PropertyRecord* property) {
        // The type has to be known first, because it alone determines how many bytes the value at
        // the end of the record takes.
        property->value.type = readType();
        property->name = readCachedString();
        size_t start = m_in.offset();
        uint8_t platform = m_in.readByte();
        if (!m_in.failed() && platform > 2) {
            m_in.failAt(start, "platform " + std::to_string(platform) + " (0 to 2 expected)");
        }
        property->platform = static_cast<Platform>(platform);
        readValue(propertyShape(property->value.type), &property->value);
    }

    void readNode(NodeRecord* node, int depth) {
        // The root has depth 1, so level 200 is accepted and level 201 refused. This bounds the
        // recursion and with it the stack.
        if (depth > CcbiDecoder::kMaxDepth) {
            m_in.fail("nodes nested deeper than " + std::to_string(CcbiDecoder::kMaxDepth));
            return;
        }
        node->className = readCachedString();
        if (m_jsControlled) {
            node->jsController = readCachedString();
        }
        node->memberType = readTarget("member");
        // A member name follows only when there is a target to hold it.
        if (node->memberType != TargetType::None) {
            node->memberName = readCachedString();
        }

        size_t timelines = m_in.readCount("node timeline");
        for (size_t t = 0; t < timelines && !m_in.failed(); ++t) {
            NodeTimeline& timeline = node->timelines.emplace_back();
            timeline.sequenceId = static_cast<int64_t>(m_in.readUnsigned());
            size_t animatedCount = m_in.readCount("animated property");
            for (size_t p = 0; p < animatedCount && !m_in.failed(); ++p) {
                AnimatedProperty& animated = timeline.properties.emplace_back();
                animated.name = readCachedString();
                size_t typeOffset = m_in.offset();
                animated.type = readType();
                // Tested before the keyframes, whose layout depends on the type. The offset saved
                // above makes the error point at the type and not past it.
                if (!m_in.failed() && !isAnimatablePropertyType(animated.type)) {
                    m_in.failAt(typeOffset, std::string("property type ") + propertyTypeName(animated.type) +
                                                " cannot carry keyframes");
                }
                size_t keyframes = m_in.readCount("keyframe");
                for (size_t k = 0; k < keyframes && !m_in.failed(); ++k) {
                    readKeyframe(animated.type, &animated.keyframes.emplace_back());
                }
            }
        }

        size_t regular = m_in.readCount("property");
        size_t extra = m_in.readCount("custom property");
        // Both counts come before both lists, so each was checked alone. With 100 bytes left after
        // them, 60 and 60 would each pass, but together they need at least 120.
        if (!m_in.failed() && regular + extra > m_in.remaining()) {
            m_in.fail("property counts exceed the bytes left");
        }
        for (size_t i = 0; i < regular && !m_in.failed(); ++i) {
            readProperty(&node->properties.emplace_back());
        }
        for (size_t i = 0; i < extra && !m_in.failed(); ++i) {
            readProperty(&node->customProperties.emplace_back());
        }

        size_t children = m_in.readCount("child");
        for (size_t i = 0; i < children && !m_in.failed(); ++i) {
            // The recursive call appends only to the child's own lists, so the pointer into
            // node->children stays valid until it returns.
            readNode(&node->children.emplace_back(), depth + 1);
        }
    }

    ByteStream m_in;
    std::vector<std::string> m_strings;
    bool m_jsControlled = false;
};

}  // namespace

bool CcbiDecoder::decode(const uint8_t* data, size_t size, LayoutDocument* document, LayoutError* error,
                         std::vector<std::string>* strings) {
    *document = LayoutDocument();
    Decoder decoder(data, size);
    bool ok = decoder.run(document, error);
    // Done on failure too: the caller then gets the entries read up to that point, the last of
    // which may be an empty string left by the failed read.
    if (strings) {
        *strings = decoder.takeStrings();
    }
    return ok;
}

}  // namespace engine
