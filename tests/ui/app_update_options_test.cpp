// The settings window's update options over the application's updater.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>

#include "app/app_update_options.h"
#include "app/app_updater.h"
#include "update/update_test_support.h"

namespace {

// The updater trusts only the generated certificate and verifies with the generated key; the spy
// counts every change the options announce.
TEST(AppUpdateOptions, TheSwitchAndTheDateAreTheService) {
    update_test::MemorySettings settings;
    update_test::TlsIdentity identity = update_test::TlsIdentity::generate();
    update_test::LocalServer server(&identity);
    update_test::SigningKey signer = update_test::SigningKey::generate();
    AppUpdater updater({server.url(QStringLiteral("/appcast.xml")), signer.publicKeyBase64}, &settings,
                       {identity.certificate});
    AppUpdateOptions options(updater);
    QSignalSpy changed(&options, &UpdateOptions::changed);

    EXPECT_TRUE(options.isConfigured());
    // The service's first value arrives through the event loop, so the options cannot check until
    // events have been processed once.
    EXPECT_FALSE(options.canCheckForUpdates());
    QApplication::processEvents();
    EXPECT_TRUE(options.canCheckForUpdates());
    EXPECT_GE(changed.count(), 1) << "the service's first value is announced";

    changed.clear();
    // Turning automatic checks on writes through to the settings and announces exactly one change.
    options.setChecksAutomatically(true);
    EXPECT_TRUE(settings.automatic);
    EXPECT_TRUE(options.checksAutomatically());
    EXPECT_EQ(changed.count(), 1);

    EXPECT_FALSE(options.lastCheckDate().has_value());
    // The date is read from the settings on each call, so a value written later shows without any
    // signal.
    settings.last = QDateTime(QDate(2026, 12, 16), QTime(9, 5));
    EXPECT_EQ(options.lastCheckDate(), settings.last);
}

TEST(AppUpdateOptions, AnUnconfiguredBuildNeverChecks) {
    update_test::MemorySettings settings;
    update_test::LocalServer plain(nullptr);
    AppUpdater updater({plain.url(QStringLiteral("/appcast.xml")), QStringLiteral("AAAA")}, &settings);
    AppUpdateOptions options(updater);
    EXPECT_FALSE(options.isConfigured());
    // Checking now and letting events run must still leave the server with no recorded request.
    options.checkForUpdatesNow();
    QApplication::processEvents();
    EXPECT_TRUE(plain.requests().isEmpty());
}

}  // namespace
