#pragma once

// A release version of the application: one to four dot-separated whole
// numbers ("0.2", "1.4.10"). Missing parts count as 0, so "1.2" equals
// "1.2.0"; parts compare as numbers, so "1.10" is above "1.9".

#include <QString>
#include <array>
#include <compare>
#include <optional>

class AppVersion {
  public:
    // Nothing for any other text (letters, empty parts, more than four parts,
    // parts above 999999).
    static std::optional<AppVersion> parse(const QString& text);

    QString toString() const { return m_text; }

    std::strong_ordering operator<=>(const AppVersion& other) const { return m_parts <=> other.m_parts; }
    bool operator==(const AppVersion& other) const { return m_parts == other.m_parts; }

  private:
    std::array<int, 4> m_parts{};
    QString m_text;
};
