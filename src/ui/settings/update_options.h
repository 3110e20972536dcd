#pragma once

// What the settings window reads and sets of the application's update service:
// whether this build can update itself, whether a check can start now, the
// automatic daily check, the date of the last check, and a check on request.
// The application shell provides the real one over its updater; tests provide
// their own. Main thread.

#include <QDateTime>
#include <QObject>
#include <optional>

class UpdateOptions : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    virtual bool isConfigured() const = 0;
    virtual bool canCheckForUpdates() const = 0;
    virtual bool checksAutomatically() const = 0;
    // Takes effect at once (not through the draft) and announces changed().
    virtual void setChecksAutomatically(bool value) = 0;
    virtual std::optional<QDateTime> lastCheckDate() const = 0;
    // Nothing when the build is not configured.
    virtual void checkForUpdatesNow() = 0;

  Q_SIGNALS:
    // Something above reads otherwise now.
    void changed();
};
