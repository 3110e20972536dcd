#pragma once

// Where the update controller keeps the user's automatic-check switch and the
// date of its last check. The application stores them in its preferences;
// tests keep them in memory. Main thread.

#include <QDateTime>
#include <optional>

class UpdateSettingsStore {
  public:
    virtual ~UpdateSettingsStore() = default;
    virtual bool checksAutomatically() const = 0;
    virtual void setChecksAutomatically(bool value) = 0;
    virtual std::optional<QDateTime> lastCheckDate() const = 0;
    virtual void setLastCheckDate(const QDateTime& date) = 0;
};
