#pragma once

// The application's update wrapper: decides once, when it is created, whether
// this build can update itself (UpdateConfiguration::isConfigured), starts the
// update service only then, and mirrors the service's "a check can start now"
// into canCheckForUpdates, which the menu bar and the settings window follow.
// It shows the service's windows: the progress of a check the user asked for,
// its result, and the offer of a verified release, whose package it hands to
// the system (opened like any file), never installing anything in place.
//
// One instance for the process (shared()), created on first use and never
// released; the application's shutdown stops its service (shutdown()).
// Main thread only.

#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>

#include "platform/update/update_configuration.h"
#include "platform/update/update_controller.h"

class QProgressDialog;
class UpdateSettingsStore;

class AppUpdater : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
  public:
    // The process-wide wrapper over this build's configuration and the user's preferences.
    static AppUpdater& shared();

    // A wrapper over `configuration` keeping its switch and date in `settings`
    // (not owned; outlives the wrapper). Tests may pass certificates of their
    // local servers.
    AppUpdater(const UpdateConfiguration& configuration, UpdateSettingsStore* settings,
               const QList<QSslCertificate>& extraTrustedCertificates = {}, QObject* parent = nullptr);
    ~AppUpdater() override;

    bool isConfigured() const { return m_configured; }
    // False until the service's first value arrives on the event loop; false
    // for a build that is not configured.
    bool canCheckForUpdates() const { return m_canCheck; }

    // A check the user asked for, with the service's windows. Nothing when
    // the build is not configured.
    void checkForUpdates();

    // Stops the service: no check starts any more, a running one is
    // cancelled, and its verifying thread is waited for at most `bound`.
    // Returns whether that thread is done (see UpdateController::shutdown).
    bool shutdown(std::chrono::milliseconds bound);

    // The service: its automatic daily check switch, its last check date, and
    // checkForUpdates() with the same guard. A caller that changes the switch
    // calls notifyChanged() afterwards.
    UpdateController& controller() { return *m_controller; }
    void notifyChanged() { Q_EMIT changed(); }

    // The menu item's title and its help text for this build.
    static QString menuTitle();
    QString menuHelpText() const;

    // Where a verified package goes; by default it is opened with the
    // desktop's handler for its type. Returns whether the hand-off worked.
    void setPackageHandler(std::function<bool(const QString& path)> handler);

  Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheck);
    // Something observers show has changed (the automatic-check switch, the last check date).
    void changed();

  private:
    void setCanCheck(bool value);
    void showProgress();
    void showResult(const UpdateCheckResult& result, bool userInitiated);
    void offer(const UpdateOffer& offer);

    bool m_configured;
    bool m_canCheck = false;
    std::unique_ptr<UpdateController> m_controller;
    std::function<bool(const QString&)> m_packageHandler;
    QPointer<QProgressDialog> m_progress;
};
