/*
 * Wraps the update controller for the application and shows its dialogs. The constructor builds
 * the controller with this build's version and a download folder under the cache. It mirrors the
 * controller's can-check value through a queued connection and turns check start and finish
 * signals into a progress dialog, a result box or an install offer. Automatic checks stay silent
 * unless an update is offered, and an accepted offer hands the package path to m_packageHandler.
 */
#include "app/app_updater.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>

#include "app/preferences_update_settings.h"
#include "ui/kit/theme.h"

#ifndef VANTELIO_VERSION
// Used when the build defines no version.
#define VANTELIO_VERSION "0.0.0"
#endif

namespace {

AppVersion ourVersion() {
    // Falls back to the version parsed from "0" when the build's string does not parse; the
    // dereference relies on "0" parsing.
    return AppVersion::parse(QStringLiteral(VANTELIO_VERSION))
        .value_or(*AppVersion::parse(QStringLiteral("0")));
}

QString downloadFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .filePath(QStringLiteral("updates"));
}

// A window-modal-free message box that deletes itself when closed.
QMessageBox* messageBox(QMessageBox::Icon icon, const QString& text, const QString& details = QString()) {
    // The box starts without buttons, so each caller adds its own; its parent is whatever window
    // is active, which may be none.
    auto* box = new QMessageBox(icon, QStringLiteral("Atualizações do Vantelio"), text, QMessageBox::NoButton,
                                QApplication::activeWindow());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    if (!details.isEmpty()) {
        box->setInformativeText(details);
        // Release notes come from the feed: shown as they are, never as markup or links.
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            label->setTextFormat(Qt::PlainText);
    }
    return box;
}

}  // namespace

AppUpdater& AppUpdater::shared() {
    // Function-local statics are created once on first call and never deleted, so both outlive any
    // object that still refers to them.
    static PreferencesUpdateSettings* settings = new PreferencesUpdateSettings;
    static AppUpdater* instance = new AppUpdater(UpdateConfiguration::fromBuild(), settings);
    return *instance;
}

AppUpdater::AppUpdater(const UpdateConfiguration& configuration, UpdateSettingsStore* settings,
                       const QList<QSslCertificate>& extraTrustedCertificates, QObject* parent)
    : QObject(parent), m_configured(configuration.isConfigured()) {
    m_controller = std::make_unique<UpdateController>(
        UpdateController::Options{configuration, ourVersion(), downloadFolder(), settings,
                                  extraTrustedCertificates},
        m_configured);
    // The default handler opens the package with the desktop's handler and reports whether that
    // call succeeded.
    m_packageHandler = [](const QString& path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };

    // The service's value reaches the wrapper on the event loop, at first and after every change.
    connect(m_controller.get(), &UpdateController::canCheckForUpdatesChanged, this, &AppUpdater::setCanCheck,
            Qt::QueuedConnection);
    // The first value is also delivered on the event loop, so canCheckForUpdates stays false until
    // the loop runs.
    QMetaObject::invokeMethod(
        this, [this] { setCanCheck(m_controller->canCheckForUpdates()); }, Qt::QueuedConnection);

    connect(m_controller.get(), &UpdateController::checkStarted, this, [this](bool userInitiated) {
        // Only checks the user asked for show the progress dialog.
        if (userInitiated) showProgress();
    });
    connect(m_controller.get(), &UpdateController::checkFinished, this,
            [this](const UpdateCheckResult& result, bool userInitiated) {
                showResult(result, userInitiated);
                Q_EMIT changed();  // a new last check date
            });
}

AppUpdater::~AppUpdater() {
    if (m_progress) m_progress->deleteLater();
}

void AppUpdater::setCanCheck(bool value) {
    // Emits only on a real change, so observers are not refreshed on repeated values.
    if (value == m_canCheck) return;
    m_canCheck = value;
    Q_EMIT canCheckForUpdatesChanged(value);
}

void AppUpdater::checkForUpdates() {
    if (!m_configured) return;
    m_controller->checkForUpdates();
}

bool AppUpdater::shutdown(std::chrono::milliseconds bound) {
    return m_controller->shutdown(bound);
}

QString AppUpdater::menuTitle() {
    return QStringLiteral("Procurar atualizações…");
}

QString AppUpdater::menuHelpText() const {
    if (m_configured) return QStringLiteral("Confere se há uma versão nova do Vantelio.");
    return QStringLiteral(
        "As atualizações ainda não estão configuradas nesta cópia: ela precisa ser compilada com o endereço "
        "do site "
        "de atualizações e a chave de assinatura (opções VANTELIO_UPDATE_FEED_URL e "
        "VANTELIO_UPDATE_PUBLIC_KEY do "
        "CMake).");
}

void AppUpdater::setPackageHandler(std::function<bool(const QString&)> handler) {
    m_packageHandler = std::move(handler);
}

void AppUpdater::showProgress() {
    // The dialog is created once and reused. A 0…0 range shows a busy indicator, and auto-close
    // and auto-reset are off, so it stays open until showResult hides it; its Cancel button
    // cancels the controller's check.
    if (!m_progress) {
        m_progress = new QProgressDialog(QStringLiteral("Procurando atualizações…"),
                                         QStringLiteral("Cancelar"), 0, 0, QApplication::activeWindow());
        m_progress->setWindowTitle(QStringLiteral("Atualizações do Vantelio"));
        m_progress->setMinimumDuration(0);
        m_progress->setAutoClose(false);
        m_progress->setAutoReset(false);
        connect(m_progress, &QProgressDialog::canceled, m_controller.get(), &UpdateController::cancelCheck);
    }
    m_progress->show();
}

void AppUpdater::showResult(const UpdateCheckResult& result, bool userInitiated) {
    if (m_progress) {
        m_progress->hide();
        // Once the deferred deletion runs, the QPointer clears itself, so the next check builds a
        // new dialog.
        m_progress->deleteLater();
    }
    using Outcome = UpdateCheckResult::Outcome;
    // An available update is offered after any check, automatic or requested.
    if (result.outcome == Outcome::updateAvailable && result.offer) return offer(*result.offer);
    // A check of its own accord stays silent unless it found something.
    if (!userInitiated || result.outcome == Outcome::cancelled) return;
    QMessageBox* box =
        messageBox(result.outcome == Outcome::upToDate ? QMessageBox::Information : QMessageBox::Warning,
                   result.message);
    box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box->show();
}

void AppUpdater::offer(const UpdateOffer& offer) {
    QMessageBox* box = messageBox(QMessageBox::Information,
                                  QStringLiteral("O Vantelio ") + offer.version.toString() +
                                      QStringLiteral(" está disponível. Você tem a versão ") +
                                      QStringLiteral(VANTELIO_VERSION) + QStringLiteral("."),
                                  offer.notes);
    QPushButton* install = box->addButton(QStringLiteral("Instalar"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Agora não"), QMessageBox::RejectRole);
    box->setDefaultButton(install);
    Theme::setButtonRole(install, ButtonRole::prominent);
    // The path is copied into the lambda so it stays valid after offer's referenced object is
    // gone.
    const QString path = offer.packagePath;
    connect(install, &QPushButton::clicked, this, [this, path] {
        // When there is no handler or it fails, a warning with the stored path and selectable text
        // tells the user to open the package by hand.
        if (m_packageHandler && m_packageHandler(path)) return;
        QMessageBox* failed =
            messageBox(QMessageBox::Warning, QStringLiteral("Não consegui abrir o pacote da atualização."),
                       QStringLiteral("Ele foi verificado e está guardado em ") + path +
                           QStringLiteral(". Abra-o para instalar."));
        failed->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        failed->setTextInteractionFlags(Qt::TextSelectableByMouse);
        failed->show();
    });
    box->show();
}
