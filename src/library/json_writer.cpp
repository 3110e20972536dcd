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
    if (!m_hasMembers.empty()) {
        if (m_hasMembers.back()) m_out += ',';
        m_hasMembers.back() = true;
    }
    string(name);
    m_out += ':';
}

void JsonWriter::key(QLatin1StringView name) {
    key(QStringView(QString(name)));
}

void JsonWriter::value(bool v) {
    m_out += v ? "true" : "false";
}

void JsonWriter::value(std::int64_t v) {
    m_out += QLocale::c().toString(static_cast<qlonglong>(v)).toLatin1();
}

void JsonWriter::value(double v) {
    m_out += QLocale::c().toString(v, 'g', QLocale::FloatingPointShortest).toLatin1();
}

void JsonWriter::value(QStringView v) {
    string(v);
}

void JsonWriter::string(QStringView text) {
    static constexpr char kHex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    m_out.reserve(m_out.size() + utf8.size() + 2);
    m_out += '"';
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
