#pragma once

// A streaming writer of compact JSON into a byte array: objects, keys and scalar values appended
// in the order given, with the commas and string escapes JSON needs. Writing n members costs O(n)
// (a QJsonObject keeps its keys sorted and inserts in O(n) each). The caller orders the keys.
//
// Not thread-safe; one writer per output. Numbers are written in the C locale.

#include <QByteArray>
#include <QStringView>

#include <cstdint>
#include <vector>

class JsonWriter {
  public:
    explicit JsonWriter(QByteArray& out) : m_out(out) {}

    void beginObject();
    void endObject();
    // The next member's key; its value follows with one of the calls below or beginObject().
    void key(QStringView name);
    void key(QLatin1StringView name);

    void value(bool v);
    void value(std::int64_t v);
    // `v` must be finite (JSON has no text for the others).
    void value(double v);
    void value(QStringView v);

  private:
    void string(QStringView text);

    QByteArray& m_out;
    std::vector<bool> m_hasMembers;  // one per open object
};
