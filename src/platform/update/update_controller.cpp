/*
 * Runs update checks on the main thread and tracks whether one may start. A single-shot timer
 * first fires kFirstCheckDelayMs after construction, then re-arms hourly, and each firing starts a
 * check only when one is due. runCheck keeps the new UpdateCheck in m_check, which blocks further
 * checks until the check's finished signal clears it and records the date. stop() halts the timer
 * and cancels any running check before marking the service shut down.
 */
#include "platform/update/update_controller.h"

#include "platform/update/update_settings_store.h"

UpdateController::UpdateController(Options options, bool startUpdater, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_started(startUpdater) {
    m_daily.setSingleShot(true);
    connect(&m_daily, &QTimer::timeout, this, [this] {
        checkInBackgroundIfDue();
        // Re-armed hourly so a due check waits at most an hour; it stays stopped once the switch
        // is off.
        if (automaticallyChecksForUpdates()) m_daily.start(kRecheckIntervalMs);
    });
    if (m_started && automaticallyChecksForUpdates()) m_daily.start(kFirstCheckDelayMs);
}

UpdateController::~UpdateController() {
    shutdown();
}

void UpdateController::stop() {
    m_daily.stop();
    cancelCheck();
    // The timer and the cancel run on every call, so a repeated shutdown still stops them; the
    // shut-down signal is sent once.
    if (m_isShutDown) return;
    const bool could = canCheckForUpdates();
    m_isShutDown = true;
    if (could) Q_EMIT canCheckForUpdatesChanged(false);
}

void UpdateController::shutdown() {
    stop();
    m_verifier.shutdown(TaskPool::Queued::run);
}

bool UpdateController::shutdown(std::chrono::milliseconds bound) {
    stop();
    return m_verifier.shutdown(bound, TaskPool::Queued::run);
}

bool UpdateController::isCheckDue(const std::optional<QDateTime>& last, const QDateTime& now) {
    if (!last || !last->isValid()) return true;
    if (*last > now) return true;  // the clock went back: the date says nothing
    // A last check 86399 seconds ago is not yet due; one second later it is.
    return last->secsTo(now) >= 24 * 60 * 60;
}

void UpdateController::checkForUpdates() {
    if (canCheckForUpdates()) runCheck(true);
}

void UpdateController::checkInBackgroundIfDue() {
    if (!canCheckForUpdates() || !automaticallyChecksForUpdates()) return;
    if (isCheckDue(lastUpdateCheckDate(), QDateTime::currentDateTimeUtc())) runCheck(false);
}

void UpdateController::cancelCheck() {
    if (m_check) m_check->cancel();
}

bool UpdateController::automaticallyChecksForUpdates() const {
    return m_options.settings && m_options.settings->checksAutomatically();
}

void UpdateController::setAutomaticallyChecksForUpdates(bool value) {
    if (!m_options.settings) return;
    m_options.settings->setChecksAutomatically(value);
    if (!value)
        m_daily.stop();
    else if (m_started && !m_daily.isActive())
        m_daily.start(kFirstCheckDelayMs);
}

std::optional<QDateTime> UpdateController::lastUpdateCheckDate() const {
    return m_options.settings ? m_options.settings->lastCheckDate() : std::nullopt;
}

void UpdateController::runCheck(bool userInitiated) {
    UpdateCheckOptions options;
    options.configuration = m_options.configuration;
    options.currentVersion = m_options.currentVersion;
    options.downloadFolder = m_options.downloadFolder;
    options.extraTrustedCertificates = m_options.extraTrustedCertificates;
    auto* check = new UpdateCheck(std::move(options), &m_verifier, this);
    m_check = check;
    connect(check, &UpdateCheck::finished, this,
            [this, check, userInitiated](const UpdateCheckResult& result) {
                // deleteLater, not delete, because this runs inside the check's own finished
                // signal.
                check->deleteLater();
                if (m_check == check) m_check = nullptr;
                // A cancelled check leaves the last-check date alone, so the daily check stays
                // due.
                if (result.outcome != UpdateCheckResult::Outcome::cancelled && m_options.settings)
                    m_options.settings->setLastCheckDate(QDateTime::currentDateTimeUtc());
                Q_EMIT canCheckForUpdatesChanged(canCheckForUpdates());
                Q_EMIT checkFinished(result, userInitiated);
            });
    // m_check is already set, so canCheckForUpdates() reads false; listeners learn this before the
    // check begins.
    Q_EMIT canCheckForUpdatesChanged(false);
    Q_EMIT checkStarted(userInitiated);
    check->start();
}
