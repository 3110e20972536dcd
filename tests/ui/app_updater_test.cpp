/*
 * Runs the application's updater against a local feed server and a generated signing key. An
 * unconfigured build never sends a request. The menu entry turns on only after the service's first
 * queued value arrives. A user's check shows a progress dialog and then an offer whose notes are
 * plain text, and it hands the verified package to the handler only when Instalar is clicked. The
 * fixture serves a signed package and its feed, and its destructor closes every top-level window
 * so that dialogs do not carry over into the next test.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/app_updater.h"
#include "ui_test_support.h"
#include "update/update_test_support.h"

namespace {

// The visible top-level window of type T whose text contains `text`, if any.
template <typename T>
T* visibleWindow(const QString& text) {
    // Each top-level widget that is not a visible T is skipped; the first window with any QLabel
    // descendant whose text contains `text` wins, so a substring of a longer label is enough.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<T*>(widget);
        if (!window || !window->isVisible()) continue;
        for (QLabel* label : window->template findChildren<QLabel*>())
            if (label->text().contains(text)) return window;
    }
    return nullptr;
}

void closeAllWindows() {
    for (QWidget* widget : QApplication::topLevelWidgets()) widget->close();
    // Processing events here lets the close events be delivered before the fixture's server and
    // settings are destroyed.
    QApplication::processEvents();
}

TEST(AppUpdater, AnUnconfiguredBuildSaysSoAndNeverChecks) {
    update_test::MemorySettings settings;
    update_test::LocalServer plain(nullptr);
    AppUpdater updater({plain.url(QStringLiteral("/appcast.xml")), QStringLiteral("AAAA")}, &settings);
    EXPECT_FALSE(updater.isConfigured());
    EXPECT_FALSE(updater.controller().isStarted());
    QApplication::processEvents();
    EXPECT_FALSE(updater.canCheckForUpdates());
    // Both the updater's own check and a direct call on its controller are tried; neither may
    // reach the server.
    updater.checkForUpdates();
    updater.controller().checkForUpdates();
    QApplication::processEvents();
    EXPECT_TRUE(plain.requests().isEmpty());
    EXPECT_TRUE(updater.menuHelpText().contains(QStringLiteral("não estão configuradas")));
    EXPECT_EQ(AppUpdater::menuTitle(), QStringLiteral("Procurar atualizações…"));
}

class ConfiguredUpdaterTest : public ::testing::Test {
  protected:
    ConfiguredUpdaterTest() {
        server.setBody(QStringLiteral("/p.deb"), package);
        // The feed offers version 99.0 at /p.deb with the signer's signature over `package`, and
        // its notes hold markup so the offer's text format can be checked.
        server.setBody(QStringLiteral("/appcast.xml"),
                       update_test::feedXml(QStringLiteral("99.0"), server.url(QStringLiteral("/p.deb")),
                                            signer.signPackage(QStringLiteral("99.0"), package),
                                            QStringLiteral("<b>Grade</b> nova")));
    }
    ~ConfiguredUpdaterTest() override { closeAllWindows(); }

    update_test::TlsIdentity identity = update_test::TlsIdentity::generate();
    update_test::LocalServer server{&identity};
    update_test::SigningKey signer = update_test::SigningKey::generate();
    QByteArray package = QByteArray("pacote verificado");
    update_test::MemorySettings settings;
};

TEST_F(ConfiguredUpdaterTest, TheMenuFollowsTheServiceOnlyOnceItsValueArrives) {
    // The server's generated certificate is passed in so the updater accepts the local TLS server.
    AppUpdater updater({server.url(QStringLiteral("/appcast.xml")), signer.publicKeyBase64}, &settings,
                       {identity.certificate});
    EXPECT_TRUE(updater.isConfigured());
    EXPECT_EQ(updater.menuHelpText(), QStringLiteral("Confere se há uma versão nova do Vantelio."));
    // Until then the service's value has not arrived, because it is delivered through the event
    // loop and not during construction.
    EXPECT_FALSE(updater.canCheckForUpdates()) << "disabled until the first value arrives";
    QSignalSpy can(&updater, &AppUpdater::canCheckForUpdatesChanged);
    QApplication::processEvents();
    EXPECT_TRUE(updater.canCheckForUpdates());
    // Exactly one announcement, even though the value went from false to true in a single pass of
    // the event loop.
    EXPECT_EQ(can.count(), 1);
}

TEST_F(ConfiguredUpdaterTest, AUserCheckShowsProgressThenOffersTheVerifiedPackage) {
    AppUpdater updater({server.url(QStringLiteral("/appcast.xml")), signer.publicKeyBase64}, &settings,
                       {identity.certificate});
    ui_test::applyTheme();
    QStringList handedOver;
    updater.setPackageHandler([&](const QString& path) {
        handedOver << path;
        return true;
    });
    QApplication::processEvents();
    updater.checkForUpdates();
    // The progress dialog is already visible when checkForUpdates returns, before any event has
    // been processed.
    EXPECT_NE(visibleWindow<QProgressDialog>(QStringLiteral("Procurando atualizações…")), nullptr);

    QMessageBox* offer = nullptr;
    // The assignment inside the condition keeps the found message box for the checks below; the
    // bound is 20 seconds.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return (offer = visibleWindow<QMessageBox>(QStringLiteral("O Vantelio 99.0 está disponível")));
        },
        20'000));
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(visibleWindow<QProgressDialog>(QStringLiteral("Procurando atualizações…")), nullptr);
    EXPECT_TRUE(handedOver.isEmpty()) << "nothing is opened before the user says so";
    auto* notes = offer->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->text(), QStringLiteral("<b>Grade</b> nova"));
    EXPECT_EQ(notes->textFormat(), Qt::PlainText) << "the feed's notes are never read as markup";
    // A screenshot of the offer is saved only when VANTELIO_GALLERY_DIR is set and not empty.
    if (const QString folder = qEnvironmentVariable("VANTELIO_GALLERY_DIR"); !folder.isEmpty())
        offer->grab().save(folder + QStringLiteral("/update-offer.png"));
    QPushButton* install = nullptr;
    for (QAbstractButton* button : offer->buttons())
        if (button->text() == QStringLiteral("Instalar")) install = qobject_cast<QPushButton*>(button);
    ASSERT_NE(install, nullptr);
    install->click();
    // Clicking is handled at once: the handler has run exactly once, with a path to a file holding
    // the served bytes, and the settings hold a last-check time.
    ASSERT_EQ(handedOver.size(), 1);
    QFile kept(handedOver.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), package);
    EXPECT_TRUE(settings.last.has_value());
}

}  // namespace
