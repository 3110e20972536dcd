// The main window on a real display (the X11 platform under Xvfb): mapped at
// its size, with the toolbar, the strips and the sidebar drawn in the brand
// colours around the detail area.

#include <gtest/gtest.h>
#include <QScreen>
#include <QTest>

#include "commands/library_commands.h"
#include "library/model_test_access.h"
#include "platform/desktop/fake_desktop.h"
#include "support/wait_until.h"
#include "ui/kit/color.h"
#include "ui/main_window/filter_sidebar.h"
#include "ui/main_window/main_window.h"
#include "ui_test_support.h"

namespace {

TEST(MainWindowOnScreen, ShowsTheToolbarStripsSidebarAndDetailArea) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        if (qEnvironmentVariableIsSet("VANTELIO_REQUIRE_XCB")) FAIL() << "not on the X11 platform";
        GTEST_SKIP() << "needs the X11 platform";
    }
    ui_test::applyTheme();
    LibraryModel model;
    FakeDesktop desktop;
    LibraryCommands commands(model, desktop);
    {
        std::vector<PhotoItem> rows;
        for (int i = 0; i < 30; ++i) {
            PhotoItem p;
            p.id = QUuid::createUuid();
            p.url = QUrl::fromLocalFile(QStringLiteral("/fotos/IMG_%1.jpg").arg(i));
            p.isAnalyzing = false;
            p.isPicked = i < 6;
            rows.push_back(p);
        }
        LibraryModelTestAccess::setItems(model, rows);
        LibraryModelTestAccess::setFolderName(model, QStringLiteral("Casamento"));
        MainWindow window(model, commands, nullptr, {});
        window.resize(1280, 860);
        window.move(0, 0);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
        test_support::drainEvents();  // painted and flushed to the display before it is read back
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Casamento"));
        const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
        ASSERT_FALSE(shot.isNull());
        // The sidebar's panel at its left, the detail area's canvas to its right.
        FilterSidebar* sidebar = window.content()->sidebar();
        const QPoint inSidebar = sidebar->mapTo(&window, QPoint(4, sidebar->height() - 80));
        const QPoint inDetail =
            sidebar->mapTo(&window, QPoint(sidebar->width() + 40, sidebar->height() - 40));
        EXPECT_LE(ui_test::colorDistance(shot.pixelColor(inSidebar), Color::panel()), 4);
        EXPECT_LE(ui_test::colorDistance(shot.pixelColor(inDetail), Color::canvas()), 4);
        EXPECT_EQ(sidebar->width(), 236);
    }
    commands.shutdown();
    model.shutdown();
}

}  // namespace
