#include <gtest/gtest.h>
#include <QDir>
#include <QScreen>
#include <QTest>

#include <memory>

#include "kit_gallery.h"
#include "support/wait_until.h"
#include "ui/kit/color.h"
#include "ui_test_support.h"

namespace {

// Saves a picture for a person to look at when VANTELIO_GALLERY_DIR names a folder.
void keepForLooking(const QImage& image, const QString& name) {
    const QString folder = qEnvironmentVariable("VANTELIO_GALLERY_DIR");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    image.save(QDir(folder).filePath(name));
}

TEST(KitGallery, EveryViewRendersOnTheCanvas) {
    ui_test::applyTheme();
    std::unique_ptr<QWidget> gallery(makeKitGallery());
    gallery->resize(gallery->sizeHint());
    gallery->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(gallery.get(), 30000));
    const QImage image = gallery->grab().toImage();
    keepForLooking(image, QStringLiteral("kit-gallery-%1.png").arg(QGuiApplication::platformName()));
    EXPECT_EQ(image.pixelColor(4, 4).rgb(), Color::canvas().rgb());
}

// Runs on a real display (the X11 platform under Xvfb): the themed window is
// mapped and what the screen shows is the brand canvas.
TEST(KitOnScreen, ThemedWindowAppearsOnTheDisplay) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        if (qEnvironmentVariableIsSet("VANTELIO_REQUIRE_XCB")) FAIL() << "not on the X11 platform";
        GTEST_SKIP() << "needs the X11 platform";
    }
    ui_test::applyTheme();
    std::unique_ptr<QWidget> gallery(makeKitGallery());
    gallery->resize(gallery->sizeHint());
    gallery->move(0, 0);
    gallery->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(gallery.get(), 30000));
    test_support::drainEvents();  // painted and flushed to the display before it is read back
    const QImage shot = gallery->screen()->grabWindow(gallery->winId()).toImage();
    keepForLooking(shot, QStringLiteral("kit-gallery-screen.png"));
    ASSERT_FALSE(shot.isNull());
    EXPECT_LE(ui_test::colorDistance(shot.pixelColor(4, 4), Color::canvas()), 3);
}

}  // namespace
