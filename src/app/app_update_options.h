#pragma once

// The settings window's update options over the application's updater: the
// service's automatic daily check and last check date, "a check can start
// now", and a check on request. Main thread; the updater outlives this object.

#include "ui/settings/update_options.h"

class AppUpdater;

class AppUpdateOptions : public UpdateOptions {
    Q_OBJECT
  public:
    explicit AppUpdateOptions(AppUpdater& updater, QObject* parent = nullptr);

    bool isConfigured() const override;
    bool canCheckForUpdates() const override;
    bool checksAutomatically() const override;
    void setChecksAutomatically(bool value) override;
    std::optional<QDateTime> lastCheckDate() const override;
    void checkForUpdatesNow() override;

  private:
    AppUpdater& m_updater;
};
