/*
 * Tests UpdateController, which governs when an update check may run: whether it may start, the
 * once-a-day background schedule kept in settings, cancellation, and a bounded shutdown. The
 * fixture serves a signed 0.2.0 over https while the current version is 0.1.0, so any check that
 * runs finds an update. The tests therefore use server requests and the recorded last-check date
 * to prove whether a check happened. UpdateControllerTestAccess reaches the private verifier pool
 * so that a test can keep it busy during shutdown.
 */
#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <chrono>
#include <future>

#include "platform/update/update_controller.h"
#include "update/update_test_support.h"

struct UpdateControllerTestAccess {
    static TaskPool& verifier(UpdateController& controller) { return controller.m_verifier; }
};

namespace {

TEST(UpdateController, ADailyCheckIsDueAfterADayOrWithoutAUsableDate) {
    const QDateTime now = QDateTime::fromString(QStringLiteral("2024-06-10T12:00:00Z"), Qt::ISODate);
    // A check is due once 24 hours have passed, and exactly a day counts as due. It is also due
    // when no date, an invalid date or a future date is stored.
    const struct {
        const char* what;
        std::optional<QDateTime> last;
        bool due;
    } cases[] = {
        {"never checked", std::nullopt, true},
        {"an hour ago", now.addSecs(-3600), false},
        {"just under a day", now.addSecs(-24 * 3600 + 1), false},
        {"a day ago", now.addSecs(-24 * 3600), true},
        {"a date in the future", now.addDays(3), true},
        {"an invalid date", QDateTime(), true},
    };
    for (const auto& c : cases) EXPECT_EQ(UpdateController::isCheckDue(c.last, now), c.due) << c.what;
}

class UpdateControllerTest : public ::testing::Test {
  protected:
    // Each test gets its own identity, server and key, unlike the single identity shared by the
    // check tests.
    UpdateControllerTest() {
        const QByteArray package("pacote");
        server.setBody(QStringLiteral("/p.deb"), package);
        server.setBody(QStringLiteral("/appcast.xml"),
                       update_test::feedXml(QStringLiteral("0.2.0"), server.url(QStringLiteral("/p.deb")),
                                            signer.signPackage(QStringLiteral("0.2.0"), package)));
    }

    UpdateController::Options options() {
        // The options are given in this order: configuration (feed URL and key), current version,
        // download folder, settings store, and extra trusted certificates.
        return {{server.url(QStringLiteral("/appcast.xml")), signer.publicKeyBase64},
                *AppVersion::parse(QStringLiteral("0.1.0")),
                downloads.path(),
                &settings,
                {identity.certificate}};
    }

    update_test::TlsIdentity identity = update_test::TlsIdentity::generate();
    update_test::LocalServer server{&identity};
    update_test::SigningKey signer = update_test::SigningKey::generate();
    QTemporaryDir downloads;
    update_test::MemorySettings settings;
};

TEST_F(UpdateControllerTest, AnUnstartedServiceNeverChecks) {
    // Passing false leaves the service unstarted. Neither a user check nor a background check with
    // automatic on and no date may reach the server or record a date.
    UpdateController controller(options(), false);
    EXPECT_FALSE(controller.canCheckForUpdates());
    settings.automatic = true;
    controller.checkForUpdates();
    controller.checkInBackgroundIfDue();
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(settings.last.has_value());
}

TEST_F(UpdateControllerTest, AUserCheckBlocksAnotherUntilItEndsAndRecordsTheDate) {
    UpdateController controller(options(), true);
    QSignalSpy finished(&controller, &UpdateController::checkFinished);
    QSignalSpy can(&controller, &UpdateController::canCheckForUpdatesChanged);
    ASSERT_TRUE(controller.canCheckForUpdates());
    controller.checkForUpdates();
    EXPECT_FALSE(controller.canCheckForUpdates());
    controller.checkForUpdates();  // ignored while the first runs
    ASSERT_TRUE(finished.wait(20'000));
    // Exactly one finished signal is emitted, even though checkForUpdates was called twice.
    EXPECT_EQ(finished.count(), 1);
    const auto result = finished.at(0).at(0).value<UpdateCheckResult>();
    EXPECT_EQ(result.outcome, UpdateCheckResult::Outcome::updateAvailable) << result.message.toStdString();
    EXPECT_TRUE(finished.at(0).at(1).toBool()) << "user initiated";
    EXPECT_TRUE(controller.canCheckForUpdates());
    // There are at least two changes: false when the check starts and true when it ends.
    ASSERT_GE(can.count(), 2);
    EXPECT_FALSE(can.first().at(0).toBool());
    EXPECT_TRUE(can.last().at(0).toBool());
    ASSERT_TRUE(settings.last.has_value());
    // The last-check date is recorded in UTC and must fall within a minute of now.
    EXPECT_LE(settings.last->secsTo(QDateTime::currentDateTimeUtc()), 60);
    EXPECT_EQ(server.requests().count(QStringLiteral("/appcast.xml")), 1);
}

TEST_F(UpdateControllerTest, TheDailyCheckRunsOnlyWhenSwitchedOnAndDue) {
    UpdateController controller(options(), true);
    QSignalSpy finished(&controller, &UpdateController::checkFinished);

    controller.checkInBackgroundIfDue();  // switched off
    settings.automatic = true;
    settings.last = QDateTime::currentDateTimeUtc().addSecs(-3600);
    controller.checkInBackgroundIfDue();  // not due
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests().isEmpty());

    // A date two days old makes the check due. The second signal argument is false because this
    // check was not started by the user.
    settings.last = QDateTime::currentDateTimeUtc().addDays(-2);
    controller.checkInBackgroundIfDue();
    ASSERT_TRUE(finished.wait(20'000));
    EXPECT_FALSE(finished.at(0).at(1).toBool()) << "a background check";
    EXPECT_EQ(server.requests().count(QStringLiteral("/appcast.xml")), 1);
}

TEST_F(UpdateControllerTest, CancellingReportsCancelledAndRecordsNoDate) {
    UpdateController controller(options(), true);
    QSignalSpy finished(&controller, &UpdateController::checkFinished);
    controller.checkForUpdates();
    // finished is expected without waiting, so cancelCheck must report cancelled synchronously,
    // and no date is recorded.
    controller.cancelCheck();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).value<UpdateCheckResult>().outcome, UpdateCheckResult::Outcome::cancelled);
    EXPECT_FALSE(settings.last.has_value());
    EXPECT_TRUE(controller.canCheckForUpdates());
}

// The application's quit waits for the verifying thread within a bound: a
// thread still busy is reported, not waited for, and no check starts after.
TEST_F(UpdateControllerTest, ShutdownWaitsForTheVerifierWithinItsBoundAndStartsNoCheck) {
    UpdateController controller(options(), true);
    QSignalSpy can(&controller, &UpdateController::canCheckForUpdatesChanged);
    ASSERT_TRUE(controller.canCheckForUpdates());
    // The verifying thread held in its work until the test lets it go.
    std::promise<void> release;
    // The verifier's thread is blocked on this future, so a 20 ms shutdown cannot find it done.
    std::shared_future<void> released = release.get_future().share();
    UpdateControllerTestAccess::verifier(controller).start([released] { released.wait(); });

    // shutdown returns whether the verifier finished within the bound. Even when it did not, the
    // controller counts as shut down and announces exactly once that it can no longer check.
    EXPECT_FALSE(controller.shutdown(std::chrono::milliseconds(20))) << "the held thread is not done";
    EXPECT_TRUE(controller.isShutDown());
    EXPECT_FALSE(controller.canCheckForUpdates());
    ASSERT_EQ(can.count(), 1);
    EXPECT_FALSE(can.at(0).at(0).toBool());
    // With automatic on and no date stored, both kinds of check would otherwise start; after
    // shutdown, neither may.
    settings.automatic = true;
    controller.checkForUpdates();
    controller.checkInBackgroundIfDue();

    release.set_value();
    // A second shutdown with a long bound waits for the released thread and returns true. It emits
    // no further change.
    EXPECT_TRUE(controller.shutdown(std::chrono::minutes(10))) << "waiting again, once the thread is let go";
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(settings.last.has_value());
    EXPECT_EQ(can.count(), 1);
}

}  // namespace
