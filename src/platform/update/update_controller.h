#pragma once

// The update service: started only when the build is configured, it says
// whether a check can start now, runs a check on request (the user's) or once
// a day by itself (when the user asked for that), and reports each check's
// outcome. It never installs anything: a verified package is handed to the
// caller, which gives it to the system.
//
// Main thread. shutdown() (also run by the destructor) cancels a running check
// and waits for the verifying thread; no check starts after it.

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QTimer>
#include <chrono>
#include <optional>

#include "platform/tasks/task_pool.h"
#include "platform/update/app_version.h"
#include "platform/update/update_check.h"
#include "platform/update/update_configuration.h"

class UpdateSettingsStore;

class UpdateController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
  public:
    struct Options {
        UpdateConfiguration configuration;
        AppVersion currentVersion;
        QString downloadFolder;
        UpdateSettingsStore* settings = nullptr;  // not owned; outlives the controller
        QList<QSslCertificate> extraTrustedCertificates;
    };

    // `startUpdater` false leaves the service idle: it never checks.
    UpdateController(Options options, bool startUpdater, QObject* parent = nullptr);
    ~UpdateController() override;

    bool isStarted() const { return m_started; }
    // A check can start now: the service was started, is not shut down, and no check runs.
    bool canCheckForUpdates() const { return m_started && !m_isShutDown && !m_check; }

    // A check the user asked for; ignored when no check can start.
    void checkForUpdates();
    // The daily check: runs when the switch is on and the last check is a day
    // old or more (or unknown, or dated in the future).
    void checkInBackgroundIfDue();
    void cancelCheck();

    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool value);
    std::optional<QDateTime> lastUpdateCheckDate() const;

    // Stops the daily check, cancels a running check (which then keeps no
    // package) and waits for the verifying thread; the bounded form waits at
    // most `bound` and returns whether that thread is done (when not, it ends
    // by itself, writing nothing). May be called again to wait more.
    void shutdown();
    bool shutdown(std::chrono::milliseconds bound);
    bool isShutDown() const { return m_isShutDown; }

    // Whether a daily check is due at `now` after a check at `last`.
    static bool isCheckDue(const std::optional<QDateTime>& last, const QDateTime& now);

    // How long after start the first daily check waits, and how often it is reconsidered.
    static constexpr int kFirstCheckDelayMs = 15'000;
    static constexpr int kRecheckIntervalMs = 60 * 60 * 1000;

  Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheck);
    void checkStarted(bool userInitiated);
    void checkFinished(const UpdateCheckResult& result, bool userInitiated);

  private:
    friend struct UpdateControllerTestAccess;
    void runCheck(bool userInitiated);
    void stop();

    Options m_options;
    bool m_started;
    bool m_isShutDown = false;
    TaskPool m_verifier{1};
    QTimer m_daily;
    QPointer<UpdateCheck> m_check;
};
