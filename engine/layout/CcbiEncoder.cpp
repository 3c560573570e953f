/*
 * Encodes a layout by walking the document twice with the same Walker code over two different
 * sinks. The first walk validates values and lets StringCounter count string uses; the sorted
 * table is then written after the header, and the second walk has BitWriter emit the records, with
 * strings replaced by their table index. The walk order is the file format: it has to match, field
 * by field, the order in which CcbiDecoder reads. Nothing is written until the first walk has
 * succeeded.
 */
#include "engine/layout/CcbiEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace engine {

namespace {

constexpr int64_t kMaxUnsigned = 0xFFFFFFFELL;  // gamma code of value + 1 stays within 32 bits
// Signed values are stored as 2v + 1, or as -2v when negative. The minimum becomes 2^32, whose 32
// leading zeros are the most the decoder accepts; the maximum becomes 2^32 - 1.
constexpr int64_t kMinSigned = -(1LL << 31);
constexpr int64_t kMaxSigned = (1LL << 31) - 1;

// Receives the primitive values of a document in file order (after the string table).
class Sink {
public:
    virtual ~Sink() = default;
    virtual void writeUnsigned(uint64_t value) = 0;
    virtual void writeSigned(int64_t value) = 0;
    virtual void writeFloat(float value) = 0;
    virtual void writeByte(uint8_t value) = 0;
    virtual void writeString(const std::string& value) = 0;
};

// First pass: counts how often each string is used.
class StringCounter : public Sink {
public:
    void writeUnsigned(uint64_t) override {}
    void writeSigned(int64_t) override {}
    void writeFloat(float) override {}
    void writeByte(uint8_t) override {}
    void writeString(const std::string& value) override {
        // Either adds the text with the next free position or finds the position it already has;
        // in both cases it->second names the entry to count.
        auto [it, inserted] = m_index.try_emplace(value, m_entries.size());
        if (inserted) {
            m_entries.push_back({value, 0});
        }
        ++m_entries[it->second].uses;
    }

    // Most used first; std::stable_sort keeps first-use order among equals.
    std::vector<std::string> table() {
        // Low indexes have shorter codes: 0 to 14 fit in one byte, while 15 is stored as 16, needs
        // 9 bits and so takes two. Frequent strings therefore go first.
        std::stable_sort(m_entries.begin(), m_entries.end(),
                         [](const Entry& a, const Entry& b) { return a.uses > b.uses; });
        std::vector<std::string> strings;
        strings.reserve(m_entries.size());
        for (Entry& entry : m_entries) {
            // The texts are moved out and sorting has changed the positions m_index refers to, so
            // table() is called once, after all counting.
            strings.push_back(std::move(entry.text));
        }
        return strings;
    }

private:
    struct Entry {
        std::string text;
        size_t uses;
    };
    std::unordered_map<std::string, size_t> m_index;
    std::vector<Entry> m_entries;
};

// Second pass: the bit-level writer.
class BitWriter : public Sink {
public:
    // Appends to `out` without clearing it; the vector must outlive the writer.
    explicit BitWriter(std::vector<uint8_t>* out) : m_out(out) {}

    // Has to run before the first writeString(). The position in `strings` becomes the index in
    // the file, so the table must be written in this same order.
    void setStrings(const std::vector<std::string>& strings) {
        for (size_t i = 0; i < strings.size(); ++i) {
            m_index.emplace(strings[i], i);
        }
    }

    // The code cannot express 0, hence the added one, which the decoder takes off again.
    void writeUnsigned(uint64_t value) override { writeGamma(value + 1); }

    void writeSigned(int64_t value) override {
        // 3 becomes 7 and -3 becomes 6. Negating in 64 bits keeps -2^31 representable.
        writeGamma(value >= 0 ? static_cast<uint64_t>(value) * 2 + 1 : static_cast<uint64_t>(-value) * 2);
    }

    void writeFloat(float value) override {
        // 0, 1 and -1 are whole numbers too; testing them before the integer case gives them a
        // single byte.
        if (value == 0.0f) {
            writeByte(0);
        } else if (value == 1.0f) {
            writeByte(1);
        } else if (value == -1.0f) {
            writeByte(2);
        } else if (value == 0.5f) {
            // Whole numbers go out as integers: 3.0 becomes the type byte 4 and one byte 0x1C, the
            // code of 7. The strict bound sends -2^31 and anything larger in magnitude to the raw
            // form, as happens with infinities and NaN.
            writeByte(3);
        } else if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 2147483648.0f) {
            writeByte(4);
            writeSigned(static_cast<int64_t>(value));
        } else {
            writeByte(5);
            uint32_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            // Low byte first whatever the host's byte order, as readFloat() expects: 1.5f, bits
            // 0x3FC00000, gives 00 00 C0 3F.
            for (int shift = 0; shift < 32; shift += 8) {
                m_out->push_back(static_cast<uint8_t>(bits >> shift));
            }
        }
    }

    void writeByte(uint8_t value) override { m_out->push_back(value); }

    // at() throws for a text that is not in the table. Both walks visit the same strings of the
    // same document, so each one has been entered.
    void writeString(const std::string& value) override { writeUnsigned(m_index.at(value)); }

    void writeRawString(const std::string& value) {
        // The length goes high byte first, the opposite of the float bits.
        m_out->push_back(static_cast<uint8_t>(value.size() >> 8));
        m_out->push_back(static_cast<uint8_t>(value.size() & 0xFF));
        m_out->insert(m_out->end(), value.begin(), value.end());
    }

private:
    // L zero bits, then n from its leading one down, bits filling each byte from bit 0 upwards;
    // padded to the byte boundary.
    void writeGamma(uint64_t n) {
        // Finds the position of the highest set bit, so n must be at least 1; both callers ensure
        // that. For 5, binary 101, length is 2.
        int length = 0;
        while ((n >> (length + 1)) != 0) {
            ++length;
        }
        uint8_t current = 0;
        int bit = 0;
        auto put = [&](bool one) {
            if (one) {
                current = static_cast<uint8_t>(current | (1u << bit));
            }
            if (++bit == 8) {
                m_out->push_back(current);
                current = 0;
                bit = 0;
            }
        };
        for (int i = 0; i < length; ++i) {
            put(false);
        }
        // Starts at the leading one, which also ends the run of zeros for the reader. For 5 the
        // bits are 0, 0, 1, 0, 1 and the byte is 0x14.
        for (int i = length; i >= 0; --i) {
            put((n >> i) & 1);
        }
        // The total of 2 * length + 1 bits is odd, so a partly filled byte remains here, its upper
        // bits zero.
        if (bit != 0) {
            m_out->push_back(current);
        }
    }

    std::vector<uint8_t>* m_out;
    std::unordered_map<std::string, size_t> m_index;
};

// Walks the document in file order, checking every value against what its field can hold.
class Walker {
public:
    // `error` may be null. Use a new Walker for each walk, since m_ok never returns to true.
    Walker(Sink* sink, std::string* error) : m_sink(sink), m_error(error) {}

    bool walk(const LayoutDocument& document) {
        m_jsControlled = document.jsControlled;
        m_sink->writeUnsigned(document.timelines.size());
        for (const Timeline& timeline : document.timelines) {
            m_sink->writeFloat(timeline.duration);
            m_sink->writeString(timeline.name);
            unsignedValue(timeline.sequenceId, "timeline id");
            signedValue(timeline.chainedSequenceId, "chained timeline id");
            m_sink->writeUnsigned(timeline.callbacks.size());
            for (const CallbackKeyframe& callback : timeline.callbacks) {
                m_sink->writeFloat(callback.time);
                m_sink->writeString(callback.name);
                target(static_cast<int64_t>(callback.target), "callback target");
            }
            m_sink->writeUnsigned(timeline.sounds.size());
            for (const SoundKeyframe& sound : timeline.sounds) {
                m_sink->writeFloat(sound.time);
                m_sink->writeString(sound.file);
                m_sink->writeFloat(sound.pitch);
                m_sink->writeFloat(sound.pan);
                m_sink->writeFloat(sound.gain);
            }
        }
        signedValue(document.autoPlaySequenceId, "auto-play timeline id");
        node(document.root);
        return m_ok;
    }

private:
    // Keeps the first message only. The walk goes on after a failure, and its result tells the
    // caller to drop the output.
    void fail(const std::string& message) {
        if (m_ok) {
            m_ok = false;
            if (m_error) {
                *m_error = message;
            }
        }
    }

    void unsignedValue(int64_t value, const std::string& what) {
        if (value < 0 || value > kMaxUnsigned) {
            fail(what + " " + std::to_string(value) + " is outside the range 0.." +
                 std::to_string(kMaxUnsigned));
            // The sink still gets a value for this field, one that lies in range.
            value = 0;
        }
        m_sink->writeUnsigned(static_cast<uint64_t>(value));
    }

    void signedValue(int64_t value, const std::string& what) {
        if (value < kMinSigned || value > kMaxSigned) {
            fail(what + " " + std::to_string(value) + " is outside the 32-bit range");
            value = 0;
        }
        m_sink->writeSigned(value);
    }

    // Targets are stored as variable-length integers, not as the single raw byte used for a
    // property's platform.
    void target(int64_t value, const std::string& what) {
        if (value < 0 || value > 2) {
            fail(what + " " + std::to_string(value) + " is outside 0..2");
            value = 0;
        }
        m_sink->writeUnsigned(static_cast<uint64_t>(value));
    }

    void string(const std::string& value) {
        // An entry of the string table has a two-byte length, which ends at 65535.
        if (value.size() > 0xFFFF) {
            fail("a string of " + std::to_string(value.size()) + " bytes is longer than 65535 bytes");
        }
        m_sink->writeString(value);
    }

    // The mirror of Decoder::readValue(): the shape gives the file order, and each kind is taken
    // from its own array with its own cursor, the integer-like kinds sharing ints.
    void value(const ValueShape& shape, const PropertyValue& value, const std::string& name) {
        int floats = 0;
        int ints = 0;
        int strings = 0;
        for (int i = 0; i < shape.count; ++i) {
            switch (shape.fields[i]) {
                case FieldKind::Float:
                    m_sink->writeFloat(value.floats[floats++]);
                    break;
                case FieldKind::Unsigned:
                    unsignedValue(value.ints[ints++], "\"" + name + "\" value");
                    break;
                case FieldKind::Signed:
                    signedValue(value.ints[ints++], "\"" + name + "\" value");
                    break;
                case FieldKind::Byte: {
                    int64_t byte = value.ints[ints++];
                    if (byte < 0 || byte > 255) {
                        fail("\"" + name + "\" value " + std::to_string(byte) + " is outside 0..255");
                    }
                    m_sink->writeByte(static_cast<uint8_t>(byte));
                    break;
                }
                case FieldKind::Bool:
                    // Stored as exactly 0 or 1, so any other nonzero value reads back as 1.
                    m_sink->writeByte(value.ints[ints++] != 0 ? 1 : 0);
                    break;
                case FieldKind::CachedString:
                    string(value.strings[strings++]);
                    break;
            }
        }
    }

    void property(const PropertyRecord& property) {
        int type = static_cast<int>(property.value.type);
        if (type < 0 || type >= kPropertyTypeCount) {
            fail("\"" + property.name + "\" has an unknown property type " + std::to_string(type));
            type = 0;
        }
        m_sink->writeUnsigned(static_cast<uint64_t>(type));
        string(property.name);
        int platform = static_cast<int>(property.platform);
        if (platform < 0 || platform > 2) {
            fail("\"" + property.name + "\" has an unknown platform " + std::to_string(platform));
            platform = 0;
        }
        m_sink->writeByte(static_cast<uint8_t>(platform));
        value(propertyShape(property.value.type), property.value, property.name);
    }

    void node(const NodeRecord& record) {
        string(record.className);
        // Must follow the same flag that encode() puts in the header, or the decoder would lose
        // its place in the record. With the flag off, a controller name in the record is not
        // stored.
        if (m_jsControlled) {
            string(record.jsController);
        }
        target(static_cast<int64_t>(record.memberType), "member type");
        // The decoder expects a name only for a target other than None, so a name set on such a
        // record is left out.
        if (record.memberType != TargetType::None) {
            string(record.memberName);
        }
        m_sink->writeUnsigned(record.timelines.size());
        for (const NodeTimeline& timeline : record.timelines) {
            unsignedValue(timeline.sequenceId, "timeline id");
            m_sink->writeUnsigned(timeline.properties.size());
            for (const AnimatedProperty& animated : timeline.properties) {
                string(animated.name);
                if (!isAnimatablePropertyType(animated.type)) {
                    fail("\"" + animated.name + "\": property type " + propertyTypeName(animated.type) +
                         " cannot carry keyframes");
                }
                m_sink->writeUnsigned(static_cast<uint64_t>(animated.type));
                m_sink->writeUnsigned(animated.keyframes.size());
                for (const Keyframe& keyframe : animated.keyframes) {
                    m_sink->writeFloat(keyframe.time);
                    int easing = static_cast<int>(keyframe.easing);
                    if (easing < 0 || easing >= kEasingCount) {
                        fail("\"" + animated.name + "\" has an unknown easing " + std::to_string(easing));
                        easing = 0;
                    }
                    m_sink->writeUnsigned(static_cast<uint64_t>(easing));
                    if (easingHasOption(keyframe.easing)) {
                        m_sink->writeFloat(keyframe.easingOption);
                    }
                    // Uses the type of the animated property and not keyframe.value.type, because
                    // the file has one type for all its keyframes and the decoder reads them by
                    // it.
                    value(keyframeShape(animated.type), keyframe.value, animated.name);
                }
            }
        }
        // Both counts come before either list; the decoder reads them as a pair.
        m_sink->writeUnsigned(record.properties.size());
        m_sink->writeUnsigned(record.customProperties.size());
        for (const PropertyRecord& item : record.properties) {
            property(item);
        }
        for (const PropertyRecord& item : record.customProperties) {
            property(item);
        }
        m_sink->writeUnsigned(record.children.size());
        for (const NodeRecord& child : record.children) {
            node(child);
        }
    }

    Sink* m_sink;
    std::string* m_error;
    bool m_jsControlled = false;
    bool m_ok = true;
};

}  // namespace

bool CcbiEncoder::encode(const LayoutDocument& document, std::vector<uint8_t>* out, std::string* error) {
    // Cleared before the checks, so a refused document leaves `out` empty rather than with old
    // contents.
    out->clear();
    if (document.version != 5) {
        if (error) {
            *error = "only layout format version 5 can be written (asked for " +
                     std::to_string(document.version) + ")";
        }
        return false;
    }
    StringCounter counter;
    // Finds unsuitable values before a byte is written, and collects the strings the table needs.
    if (!Walker(&counter, error).walk(document)) {
        return false;
    }
    std::vector<std::string> strings = counter.table();

    BitWriter writer(out);
    writer.setStrings(strings);
    // Written directly, since the magic is neither length-prefixed nor part of the string table.
    out->insert(out->end(), {'i', 'b', 'c', 'c'});
    // Stored as 6, binary 110, which gives the single byte 0x0C.
    writer.writeUnsigned(5);
    writer.writeByte(document.jsControlled ? 1 : 0);
    writer.writeUnsigned(strings.size());
    for (const std::string& text : strings) {
        writer.writeRawString(text);
    }
    // Repeats the checks on the unchanged document, now with a sink that writes.
    return Walker(&writer, error).walk(document);
}

}  // namespace engine
