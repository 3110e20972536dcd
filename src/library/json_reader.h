#pragma once

// A pull reader of JSON text (RFC 8259, UTF-8): the caller walks the document value by value and
// builds its own records, so reading n members costs O(n) and keeps no tree in memory.
//
// Strict: invalid UTF-8, lone surrogates, control characters in strings, bad escapes, bad numbers,
// trailing commas and nesting deeper than kMaxDepth all fail. Once an operation fails, failed() is
// true and every later operation fails. Not thread-safe; the text must outlive the reader.

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class JsonReader {
  public:
    static constexpr int kMaxDepth = 512;

    enum class Type { object, array, string, number, boolean, null, invalid };

    struct Number {
        double value = 0;
        std::optional<std::int64_t> integer;  // written without fraction or exponent and in range
    };

    explicit JsonReader(QByteArrayView json) : m_text(json) {}

    // The number as a 64-bit integer when it is one exactly (2, 2.0 and 2e0 are), else nothing.
    static std::optional<std::int64_t> exactInteger(const Number& n);

    // The type of the next value (whitespace skipped); invalid at the end or on bad input.
    Type peek();

    // Consumes "{". Members then come from nextMember() until it returns false.
    bool beginObject();
    // The next member's key, its value to be read next; false at the closing "}" (consumed) or on
    // failure (then failed() is true).
    bool nextMember(QString& key);

    bool readString(QString& out);
    bool readNumber(Number& out);
    bool readBool(bool& out);
    bool readNull();
    // Reads and discards the next value, checking its syntax.
    bool skipValue();

    // Where the next value starts, to come back to it with skipValueFrom().
    struct Position {
        qsizetype offset = 0;
        std::size_t depth = 0;
    };
    Position position() const { return {m_pos, m_objects.size()}; }
    // Goes back to `at`, forgets a failure met since, and skips the value that
    // starts there, checking its syntax: for a value that is valid JSON but not
    // of the shape the caller reads. False (and failed()) when the text there
    // is not valid JSON.
    bool skipValueFrom(const Position& at);

    // True when only whitespace is left and nothing failed.
    bool atEnd();
    bool failed() const { return m_failed; }

  private:
    void skipSpace();
    bool fail();
    bool expect(char c);
    bool literal(const char* word);
    int readHexUnit();  // the four hex digits of a backslash-u escape, or -1
    bool skipValueAt(int depth);

    QByteArrayView m_text;
    qsizetype m_pos = 0;
    std::vector<bool> m_objects;  // per open object: a member was read
    bool m_failed = false;
};
