#pragma once

// The one-line number field of the settings forms: 88 px wide, digits at the
// trailing edge, no placeholder, pt-BR format (SettingsNumberFormat). It holds
// no value of its own: it shows the value it is given and, when an entry is
// committed (Return or leaving the field), reports a text that reads as a
// number; a text that does not read shows the given value again. No range is
// checked here: every number that reads is reported, also one as far out as
// 1e300, and saving refuses it naming the row and its range.

#include <QLineEdit>
#include <cstdint>

class SettingsNumberField : public QLineEdit {
    Q_OBJECT
  public:
    enum class Kind { decimal, whole };

    explicit SettingsNumberField(Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }

    // Shows a value (leaves the text alone while it already reads so).
    void showValue(double value);
    void showValue(std::int64_t value);

    // Commits the typed text now, as Return does.
    void commit();

    static constexpr int kWidth = 88;

  Q_SIGNALS:
    void decimalCommitted(double value);
    void wholeCommitted(std::int64_t value);

  private:
    void showText(const QString& text);

    Kind m_kind;
    QString m_shown;
};
