/*
 * Appends compact JSON to the caller's byte array as calls arrive. beginObject pushes a per-object
 * flag that key() reads to decide whether a comma goes before the next key, and endObject pops it,
 * so begin and end calls must pair up. Scalars are appended as text; strings go through string(),
 * which copies escape-free ASCII directly and otherwise writes escaped UTF-8.
 */
#include "library/json_writer.h"

#include <QLocale>

void JsonWriter::beginObject() {
    m_out += '{';
    m_hasMembers.push_back(false);
}

void JsonWriter::endObject() {
    m_out += '}';
    m_hasMembers.pop_back();
}

void JsonWriter::key(QStringView name) {
    // A key with no open object gets no comma and sets no flag.
    if (!m_hasMembers.empty()) {
        if (m_hasMembers.back()) m_out += ',';
        m_hasMembers.back() = true;
    }
    string(name);
    m_out += ':';
}

void JsonWriter::key(QLatin1StringView name) {
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        // Any non-ASCII or escape-needing byte falls back to the QStringView overload, which
        // converts the Latin-1 text and lets string() encode and escape it.
        if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') return key(QStringView(QString(name)));
    }
    if (!m_hasMembers.empty()) {
        if (m_hasMembers.back()) m_out += ',';
        m_hasMembers.back() = true;
    }
    m_out += '"';
    // Every byte is below 0x80 here, so the Latin-1 bytes are already the UTF-8 bytes.
    m_out += QByteArrayView(name.data(), name.size());
    m_out += "\":";
}

void JsonWriter::value(bool v) {
    m_out += v ? "true" : "false";
}

namespace {

const QLocale& cLocale() {
    static const QLocale c = QLocale::c();
    return c;
}

}  // namespace

void JsonWriter::value(std::int64_t v) {
    // Only digits and a minus sign come out, so toLatin1 loses nothing.
    m_out += cLocale().toString(static_cast<qlonglong>(v)).toLatin1();
}

void JsonWriter::value(double v) {
    m_out += cLocale().toString(v, 'g', QLocale::FloatingPointShortest).toLatin1();
}

void JsonWriter::value(QStringView v) {
    string(v);
}

void JsonWriter::string(QStringView text) {
    // Plain ASCII without anything to escape, the usual file name, is copied as it is.
    bool plain = true;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x20 || u >= 0x80 || u == '"' || u == '\\') {
            plain = false;
            break;
        }
    }
    m_out += '"';
    if (plain) {
        const qsizetype at = m_out.size();
        // Each character is below 0x80 on this path, so one byte per character fits exactly.
        m_out.resize(at + text.size());  // grows geometrically
        char* d = m_out.data() + at;
        for (const QChar ch : text) *d++ = static_cast<char>(ch.unicode());
        m_out += '"';
        return;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    // Bytes of multi-byte UTF-8 sequences are 0x80 or above, so they reach the default branch and
    // are copied unescaped.
    const QByteArray utf8 = text.toUtf8();
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                m_out += "\\\"";
                break;
            case '\\':
                m_out += "\\\\";
                break;
            case '\b':
                m_out += "\\b";
                break;
            case '\f':
                m_out += "\\f";
                break;
            case '\n':
                m_out += "\\n";
                break;
            case '\r':
                m_out += "\\r";
                break;
            case '\t':
                m_out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    m_out += "\\u00";
                    m_out += kHex[c >> 4];
                    m_out += kHex[c & 0xF];
                } else {
                    m_out += ch;
                }
        }
    }
    m_out += '"';
}
