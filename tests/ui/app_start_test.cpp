// Start-up of the real application object with the test's temporary home:
// the configuration is seeded or read before the window exists, the window
// takes its size from it, and a broken file is told in the empty window. On
// shutdown the windows are gone before the marks are written and the workers
// joined.

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "app/app_updater.h"
#include "app/first_window_size.h"
#include "app/vantelio_app.h"
#include "library/library_model.h"
#include "settings/analysis_store.h"
#include "support/image_fixtures.h"
#include "support/synthetic_scenes.h"
#include "ui/kit/brand_welcome.h"
#include "ui/main_window/detail_workspace.h"
#include "ui/main_window/main_window.h"

namespace {

// The configured size as the first window shows it on this screen.
QSize shownSize(VantelioApp& app, QSize configured) {
    return FirstWindowSize::fitted(configured, app.window().minimumSize(),
                                   app.window().screen()->availableSize());
}

class AppStartTest : public ::testing::Test {
  protected:
    void SetUp() override { QFile::remove(AnalysisStore::configPath()); }
    // Back to a seeded default configuration for the other tests.
    void TearDown() override {
        QFile::remove(AnalysisStore::configPath());
        AnalysisStore::reload();
        AnalysisStore::shared().setSettings(AnalysisStore::currentSettingsCopy());
    }
    static void writeConfig(const QByteArray& json) {
        QDir().mkpath(QFileInfo(AnalysisStore::configPath()).path());
        QFile file(AnalysisStore::configPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
    }
};

TEST_F(AppStartTest, AFirstLaunchSeedsTheConfigurationAndOpensTheDefaultWindow) {
    VantelioApp app;
    app.start();
    EXPECT_TRUE(QFile::exists(AnalysisStore::configPath()));
    EXPECT_EQ(app.window().size(), shownSize(app, QSize(1280, 860)));
    EXPECT_TRUE(app.library().items().empty());  // no folder opened by itself
    EXPECT_EQ(app.library().lastError(), std::nullopt);
    EXPECT_EQ(app.window().windowTitle(), QStringLiteral("Vantelio"));
    EXPECT_FALSE(app.window().menuBar()->actions().isEmpty());
}

TEST_F(AppStartTest, TheWindowTakesItsSizeFromTheConfiguration) {
    writeConfig(R"({"ui": {"windowWidth": 2000, "windowHeight": 900}})");
    VantelioApp app;
    app.start();
    EXPECT_EQ(app.window().size(), shownSize(app, QSize(2000, 900)));
}

// The first size fits the screen's free area with room for the frame, down to the window's minimum.
TEST(FirstWindowSize, FitsTheScreenButNotBelowTheWindowsMinimum) {
    const QSize minimum(900, 560);
    const struct {
        QSize configured, available, expected;
    } cases[] = {
        {{1280, 860}, {2560, 1400}, {1280, 860}},  // room enough: as configured
        {{1280, 860}, {1366, 736}, {1280, 696}},   // a 768-pixel screen with a panel
        {{1280, 860}, {1280, 770}, {1280, 730}},   // an 800-pixel screen with a panel
        {{2000, 900}, {1600, 860}, {1600, 820}},
        {{1280, 860}, {800, 560}, {900, 560}},  // smaller than the minimum: the minimum
        {{1280, 860}, {0, 0}, {1280, 860}},     // no screen known: as configured
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirstWindowSize::fitted(c.configured, minimum, c.available), c.expected)
            << c.available.width() << "x" << c.available.height();
}

TEST_F(AppStartTest, ABrokenConfigurationIsToldInPlaceOfTheWelcome) {
    writeConfig("{ not json");
    VantelioApp app;
    app.start();
    const std::optional<QString> message = AnalysisStore::configErrorMessage();
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(app.library().lastError(), message);
    // The photo workspace fills the detail area and shows the welcome with the error in place of its text.
    const auto* area = dynamic_cast<DetailWorkspace*>(app.window().content()->workspace());
    ASSERT_TRUE(area);
    ASSERT_EQ(area->content(), DetailWorkspacePresenter::Content::welcome);
    const auto* welcome = dynamic_cast<BrandWelcome*>(area->currentView());
    ASSERT_TRUE(welcome);
    EXPECT_EQ(welcome->message(), *message);
    EXPECT_EQ(app.window().size(), shownSize(app, QSize(1280, 860)));  // the defaults are in force
}

// The broken file's text leaves the empty window as soon as the file is
// healthy again, whichever way it got healthy; another error is left alone.
TEST_F(AppStartTest, TheBrokenFileTextGoesWhenTheFileIsHealthyAgain) {
    const struct {
        const char* how;
        std::function<void()> heal;
    } ways[] = {
        {"fixed by hand, then read again",
         [] {
             writeConfig(R"({"ui": {"windowWidth": 1300}})");
             AnalysisStore::reload();
         }},
        {"restored", [] { ASSERT_FALSE(AnalysisStore::restoreDefaults()); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        writeConfig("{ not json");
        VantelioApp app;
        app.start();
        ASSERT_TRUE(app.library().lastError().has_value());
        const auto* area = dynamic_cast<DetailWorkspace*>(app.window().content()->workspace());
        ASSERT_TRUE(area);

        // Read again while still broken: the text follows the file's new explanation.
        writeConfig("{ still not json");
        AnalysisStore::reload();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return app.library().lastError() == AnalysisStore::configErrorMessage(); }));

        way.heal();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !app.library().lastError().has_value(); }));
        const auto* welcome = dynamic_cast<BrandWelcome*>(area->currentView());
        ASSERT_TRUE(welcome);
        EXPECT_EQ(welcome->message(), DetailWorkspacePresenter::welcomeMessage(std::nullopt));
    }

    // An error of the folder's own is not the file's to clear.
    writeConfig("{ not json");
    VantelioApp app;
    app.start();
    const QString folderError = QStringLiteral("A pasta Casamento não existe mais (disco desligado?).");
    app.library().setLastError(folderError);
    QSignalSpy told(&AnalysisStore::shared(), &AnalysisStore::applied);
    ASSERT_FALSE(AnalysisStore::restoreDefaults());
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.count() > 0; }));
    EXPECT_EQ(app.library().lastError(), folderError);
}

// Shutdown waits for the photos being analysed; the windows are hidden
// before, by the time the open folder's marks are written. The updater stops
// with the rest.
TEST_F(AppStartTest, ShutdownHidesEveryWindowBeforeWritingTheMarks) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(test_support::writeImage(folder.filePath(QStringLiteral("IMG_%1.jpg").arg(i)),
                                             test_support::shapesScene(i)));
    VantelioApp app;
    app.start();
    QWidget other;  // a second top-level window, as the settings window is
    other.show();
    app.library().openFolder(QUrl::fromLocalFile(folder.path()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.library().isSessionRestored(); }, 30000));
    ASSERT_TRUE(app.window().isVisible());

    std::optional<bool> shownWhenWritten;
    QObject::connect(&app.library(), &LibraryModel::sessionWritten, &app.library(), [&] {
        if (!shownWhenWritten) shownWhenWritten = app.window().isVisible() || other.isVisible();
    });
    app.shutdown();
    EXPECT_EQ(shownWhenWritten, false);
    EXPECT_FALSE(app.window().isVisible());
    EXPECT_FALSE(other.isVisible());
    // The updater is one of the owners the shutdown stops and joins.
    EXPECT_TRUE(AppUpdater::shared().controller().isShutDown());
}

}  // namespace
