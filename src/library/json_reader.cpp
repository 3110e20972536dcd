/*
 * Parses JSON text held as UTF-8 bytes on demand: the caller asks peek for the next value's type,
 * then calls the matching read function, or beginObject and nextMember to walk an object's keys,
 * and skipValue for anything unwanted. All calls share the position m_pos and the sticky flag
 * m_failed: the first error sets it, and peek, the read calls, beginObject, nextMember and atEnd
 * then fail, so one check at the end suffices. m_objects holds one entry per open object, telling
 * whether a member has been read and so whether a comma is required; its size is the object depth,
 * capped at kMaxDepth.
 */
#include "library/json_reader.h"

#include <charconv>
#include <cmath>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// −1 marks a non-hex character.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Length of the well-formed UTF-8 sequence starting at s[0] (no overlong forms, no surrogates,
// nothing above U+10FFFF), or 0.
int utf8SequenceLength(const unsigned char* s, qsizetype left) {
    // lo and hi narrow the allowed second byte: E0 needs A0–BF (no overlong forms), ED allows only
    // 80–9F (no surrogates, so ED A0 80 fails), F0 needs 90–BF, F4 allows only 80–8F (nothing
    // above U+10FFFF). C0, C1, F5–FF and stray continuation bytes as a lead give 0.
    const unsigned char c = s[0];
    if (c < 0x80) return 1;
    int length = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (left < length || s[1] < lo || s[1] > hi) return 0;
    for (int i = 2; i < length; ++i)
        if (s[i] < 0x80 || s[i] > 0xBF) return 0;
    return length;
}

}  // namespace

// An exact parsed integer wins; otherwise a whole, finite double within ±9.2e18, inside the int64
// range, is converted: 3e2 gives 300, while 1.5 and 1e19 give nothing.
std::optional<std::int64_t> JsonReader::exactInteger(const Number& n) {
    if (n.integer) return n.integer;
    const double d = n.value;
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9.2e18 || d > 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(d);
}

// Returns false so that callers can write "return fail();".
bool JsonReader::fail() {
    m_failed = true;
    return false;
}

void JsonReader::skipSpace() {
    while (m_pos < m_text.size()) {
        const char c = m_text[m_pos];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
        ++m_pos;
    }
}

bool JsonReader::expect(char c) {
    skipSpace();
    if (m_pos >= m_text.size() || m_text[m_pos] != c) return fail();
    ++m_pos;
    return true;
}

JsonReader::Type JsonReader::peek() {
    if (m_failed) return Type::invalid;
    skipSpace();
    // Running out of input reports invalid without setting m_failed.
    if (m_pos >= m_text.size()) return Type::invalid;
    switch (m_text[m_pos]) {
        case '{':
            return Type::object;
        case '[':
            return Type::array;
        case '"':
            return Type::string;
        case 't':
        case 'f':
            return Type::boolean;
        case 'n':
            return Type::null;
        default:
            // Only the first character is looked at: "+1" and ".5" are invalid, while "tru"
            // reports boolean and is rejected later by literal.
            return m_text[m_pos] == '-' || isDigit(m_text[m_pos]) ? Type::number : Type::invalid;
    }
}

bool JsonReader::beginObject() {
    // The depth check comes before the '{' is consumed; the new entry starts as false because no
    // member has been read yet.
    if (m_failed || static_cast<int>(m_objects.size()) >= kMaxDepth || !expect('{')) return fail();
    m_objects.push_back(false);
    return true;
}

// True leaves `key` set and the position just after the colon, so the caller must consume the
// value before calling again. False means either the closing brace (object popped, m_failed
// untouched) or an error (m_failed set).
bool JsonReader::nextMember(QString& key) {
    if (m_failed || m_objects.empty()) return fail();
    skipSpace();
    if (m_pos < m_text.size() && m_text[m_pos] == '}') {
        ++m_pos;
        m_objects.pop_back();
        return false;
    }
    // The '}' test comes first, so "{}" ends cleanly, while "{"a":1,}" passes the comma and then
    // fails at the quote test.
    if (m_objects.back() && !expect(',')) return false;
    m_objects.back() = true;
    skipSpace();
    if (m_pos >= m_text.size() || m_text[m_pos] != '"') return fail();
    return readString(key) && expect(':');
}

int JsonReader::readHexUnit() {
    // With fewer than four bytes left, or a non-hex digit, nothing is consumed.
    if (m_text.size() - m_pos < 4) return -1;
    int unit = 0;
    for (int i = 0; i < 4; ++i) {
        const int h = hexValue(m_text[m_pos + i]);
        if (h < 0) return -1;
        unit = unit * 16 + h;
    }
    m_pos += 4;
    return unit;
}

// Plain bytes are copied in runs: runStart marks the current run, which is flushed into `out` at
// each backslash and at the closing quote. Each plain byte is checked as UTF-8, and raw control
// bytes below 0x20 fail as JSON requires. Example: "a\nb" assigns "a", appends the newline, moves
// runStart past the escape, then appends "b" at the quote.
bool JsonReader::readString(QString& out) {
    if (m_failed || peek() != Type::string) return fail();
    ++m_pos;
    out.clear();
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_text.data());
    const qsizetype size = m_text.size();
    qsizetype runStart = m_pos;
    bool escaped = false;
    const auto flushRun = [&] {
        if (m_pos == runStart) return;
        const QByteArrayView run = m_text.sliced(runStart, m_pos - runStart);
        if (escaped) {
            out += QString::fromUtf8(run);
        } else {
            out = QString::fromUtf8(run);  // the whole string so far: one conversion, no append
        }
    };
    while (true) {
        // An unterminated string fails.
        if (m_pos >= size) return fail();
        const unsigned char c = bytes[m_pos];
        if (c == '"') {
            flushRun();
            ++m_pos;
            return true;
        }
        if (c < 0x20) return fail();
        if (c != '\\') {
            const int length = utf8SequenceLength(bytes + m_pos, size - m_pos);
            if (length == 0) return fail();
            m_pos += length;
            continue;
        }
        flushRun();
        escaped = true;
        if (++m_pos >= size) return fail();
        const char e = m_text[m_pos++];
        switch (e) {
            case '"':
                out += QLatin1Char('"');
                break;
            case '\\':
                out += QLatin1Char('\\');
                break;
            case '/':
                out += QLatin1Char('/');
                break;
            case 'b':
                out += QLatin1Char('\b');
                break;
            case 'f':
                out += QLatin1Char('\f');
                break;
            case 'n':
                out += QLatin1Char('\n');
                break;
            case 'r':
                out += QLatin1Char('\r');
                break;
            case 't':
                out += QLatin1Char('\t');
                break;
            case 'u': {
                // A surrogate must come as a high-low pair: a lone one is no character, and no
                // file name holds one.
                const int unit = readHexUnit();
                if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return fail();
                out += QChar(static_cast<char16_t>(unit));
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    if (size - m_pos < 2 || m_text[m_pos] != '\\' || m_text[m_pos + 1] != 'u') return fail();
                    m_pos += 2;
                    const int low = readHexUnit();
                    if (low < 0xDC00 || low > 0xDFFF) return fail();
                    out += QChar(static_cast<char16_t>(low));
                }
                break;
            }
            default:
                return fail();
        }
        // The next plain run starts after the escape just handled.
        runStart = m_pos;
    }
}

bool JsonReader::readNumber(Number& out) {
    if (m_failed || peek() != Type::number) return fail();
    const qsizetype start = m_pos;
    const qsizetype size = m_text.size();
    if (m_text[m_pos] == '-') ++m_pos;
    if (m_pos >= size || !isDigit(m_text[m_pos])) return fail();
    // No leading zeros: for "012" only "0" is read and "12" is left, so the next step fails.
    if (m_text[m_pos] == '0') {
        ++m_pos;
    } else {
        while (m_pos < size && isDigit(m_text[m_pos])) ++m_pos;
    }
    bool whole = true;
    if (m_pos < size && m_text[m_pos] == '.') {
        whole = false;
        ++m_pos;
        if (m_pos >= size || !isDigit(m_text[m_pos])) return fail();
        while (m_pos < size && isDigit(m_text[m_pos])) ++m_pos;
    }
    if (m_pos < size && (m_text[m_pos] == 'e' || m_text[m_pos] == 'E')) {
        whole = false;
        ++m_pos;
        if (m_pos < size && (m_text[m_pos] == '+' || m_text[m_pos] == '-')) ++m_pos;
        if (m_pos >= size || !isDigit(m_text[m_pos])) return fail();
        while (m_pos < size && isDigit(m_text[m_pos])) ++m_pos;
    }
    const char* first = m_text.data() + start;
    const char* last = m_text.data() + m_pos;
    out.integer.reset();
    // Whole numbers try int64 first, keeping integers above 2^53 exact (9007199254740993 stays
    // exact in `integer` though `value` rounds); one out of int64 range falls through to the
    // double parse.
    if (whole) {
        std::int64_t integer = 0;
        const auto [end, error] = std::from_chars(first, last, integer);
        if (error == std::errc() && end == last) {
            out.integer = integer;
            out.value = static_cast<double>(integer);
            return true;
        }
    }
    const auto [end, error] = std::from_chars(first, last, out.value);
    // A double out of range, such as 1e400, fails here.
    if (error != std::errc() || end != last || !std::isfinite(out.value)) return fail();
    return true;
}

// The following character is not checked: "nullx" reads null and leaves "x" for the next step.
bool JsonReader::literal(const char* word) {
    for (const char* w = word; *w != '\0'; ++w, ++m_pos)
        if (m_pos >= m_text.size() || m_text[m_pos] != *w) return fail();
    return true;
}

bool JsonReader::readBool(bool& out) {
    if (m_failed || peek() != Type::boolean) return fail();
    // peek has already ensured the character is 't' or 'f'.
    out = m_text[m_pos] == 't';
    return literal(out ? "true" : "false");
}

bool JsonReader::readNull() {
    if (m_failed || peek() != Type::null) return fail();
    return literal("null");
}

// The starting depth is the count of open objects, so the nesting limit includes them.
bool JsonReader::skipValue() {
    return skipValueAt(static_cast<int>(m_objects.size()));
}

// Rewinds to a saved position, sets the open-object stack to exactly `at.depth` entries and clears
// the failure, so a value can be skipped again from a recorded start after an earlier attempt
// failed.
bool JsonReader::skipValueFrom(const Position& at) {
    m_pos = at.offset;
    m_objects.resize(at.depth);
    m_failed = false;
    return skipValue();
}

// `depth` grows by one per nested object or array; arrays are never pushed onto m_objects, so only
// this check bounds their nesting.
bool JsonReader::skipValueAt(int depth) {
    if (depth >= kMaxDepth) return fail();
    QString text;
    Number number;
    bool flag = false;
    switch (peek()) {
        case Type::object: {
            if (!beginObject()) return false;
            QString key;
            while (nextMember(key))
                if (!skipValueAt(depth + 1)) return false;
            // nextMember returns false both at '}' and on error; m_failed tells them apart.
            return !m_failed;
        }
        case Type::array: {
            ++m_pos;
            skipSpace();
            // Empty array; with "[1,]" the value after the comma sees ']' and fails.
            if (m_pos < m_text.size() && m_text[m_pos] == ']') {
                ++m_pos;
                return true;
            }
            while (true) {
                if (!skipValueAt(depth + 1)) return false;
                skipSpace();
                if (m_pos < m_text.size() && m_text[m_pos] == ']') {
                    ++m_pos;
                    return true;
                }
                if (!expect(',')) return false;
            }
        }
        case Type::string:
            return readString(text);
        case Type::number:
            return readNumber(number);
        case Type::boolean:
            return readBool(flag);
        case Type::null:
            return readNull();
        case Type::invalid:
            break;
    }
    return fail();
}

// True only when no error occurred and nothing but whitespace remains after the value read.
bool JsonReader::atEnd() {
    if (m_failed) return false;
    skipSpace();
    return m_pos == m_text.size();
}
