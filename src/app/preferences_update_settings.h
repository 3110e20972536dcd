#pragma once

// The update service's switch and date, kept in the user's preferences
// ("updates.checkAutomatically", "updates.lastCheckDate"). Main thread.

#include "platform/update/update_settings_store.h"

class PreferencesUpdateSettings : public UpdateSettingsStore {
  public:
    bool checksAutomatically() const override;
    void setChecksAutomatically(bool value) override;
    std::optional<QDateTime> lastCheckDate() const override;
    void setLastCheckDate(const QDateTime& date) override;
};
