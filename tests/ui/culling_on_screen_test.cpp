// The culling keyboard layer on a real display (the X11 platform under Xvfb),
// with key presses sent by the X server's test extension, as a keyboard
// sends them: top-row digits by their key codes whatever they type with
// Shift, Caps Lock read from the X modifier state, Ctrl+Z.

#include <gtest/gtest.h>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

#include "culling_test_support.h"
#include "ui/culling/culling_key_monitor.h"
#include "ui/culling/photo_grid_view.h"

namespace {

using namespace culling_test;

bool xdotool(const QStringList& arguments) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (program.isEmpty()) return false;
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitCode() == 0;
}

// Presses keys on the focused window; the caller waits for their effect.
bool keys(const QStringList& names) {
    return xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} +
                   names);
}

TEST(CullingOnScreen, KeysFromTheKeyboardMarkByTheirPlace) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        if (qEnvironmentVariableIsSet("VANTELIO_REQUIRE_XCB")) FAIL() << "not on the X11 platform";
        GTEST_SKIP() << "needs the X11 platform";
    }
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        if (qEnvironmentVariableIsSet("VANTELIO_REQUIRE_XCB")) FAIL() << "xdotool is missing (scripts/setup)";
        GTEST_SKIP() << "needs xdotool";
    }
    Culling culling([](const QUrl&) { return QImage(); });
    std::vector<PhotoItem> rows;
    for (int i = 0; i < 6; ++i) rows.push_back(photo(QStringLiteral("IMG_%1.JPG").arg(i), i));
    culling.setPhotos(rows);
    culling.model.setViewMode(DetailMode::grid);
    culling.model.setGridStacksBursts(false);
    {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        column->addWidget(new PhotoGridView(culling.model, culling.source));
        new CullingKeyMonitor(culling.model, culling.commands.folders(), &window);
        window.resize(1000, 700);
        window.move(0, 0);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
        window.activateWindow();
        ASSERT_TRUE(xdotool(
            {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window.winId())}));
        ASSERT_TRUE(test_support::waitUntil([&] { return window.isActiveWindow(); }));
        culling.model.setSelection(rows[0].id);

        // "2" on the top row rates; Shift+3 types "#" but is the 3 key: it
        // rates and moves on.
        ASSERT_TRUE(keys({QStringLiteral("2")}));
        EXPECT_TRUE(test_support::waitUntil([&] { return culling.item(rows[0].id).rating == 2; }));
        ASSERT_TRUE(keys({QStringLiteral("shift+3")}));
        EXPECT_TRUE(test_support::waitUntil([&] { return culling.item(rows[0].id).rating == 3; }));
        EXPECT_TRUE(test_support::waitUntil([&] { return culling.model.selection() == rows[1].id; }));

        // Caps Lock on: "x" rejects and moves on, like Shift.
        ASSERT_TRUE(keys({QStringLiteral("Caps_Lock"), QStringLiteral("x"), QStringLiteral("Caps_Lock")}));
        EXPECT_TRUE(test_support::waitUntil([&] { return culling.item(rows[1].id).isRejected; }));
        EXPECT_TRUE(test_support::waitUntil([&] { return culling.model.selection() == rows[2].id; }));

        // Ctrl+Z undoes the last mark.
        ASSERT_TRUE(keys({QStringLiteral("ctrl+z")}));
        EXPECT_TRUE(test_support::waitUntil([&] { return !culling.item(rows[1].id).isRejected; }));
    }
}

}  // namespace
