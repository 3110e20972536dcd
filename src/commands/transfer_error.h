#pragma once

// The failure of a file command, carrying the pt-BR text shown to the user,
// and the value-or-failure result the file commands return.

#include <QString>
#include <utility>
#include <variant>

struct TransferError {
    QString text;
};

template <class T>
class Transfer {
  public:
    Transfer(T value) : m_state(std::move(value)) {}              // NOLINT(google-explicit-constructor)
    Transfer(TransferError error) : m_state(std::move(error)) {}  // NOLINT(google-explicit-constructor)

    bool ok() const { return std::holds_alternative<T>(m_state); }
    const T& value() const { return std::get<T>(m_state); }
    const QString& error() const { return std::get<TransferError>(m_state).text; }

  private:
    std::variant<T, TransferError> m_state;
};
