#pragma once

// The face the loupe and the panels highlight: one optional face id shared by
// the loupe layout's views for as long as the layout is on screen. Setting it
// notifies only on a real change. Main thread.

#include <QObject>
#include <QUuid>
#include <optional>

class FocusedFace final : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    std::optional<QUuid> value() const { return m_value; }
    void setValue(const std::optional<QUuid>& value) {
        if (m_value == value) return;
        m_value = value;
        Q_EMIT changed();
    }

  Q_SIGNALS:
    void changed();

  private:
    std::optional<QUuid> m_value;
};
