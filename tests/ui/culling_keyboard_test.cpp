// The culling keyboard layer with key events delivered through the
// application: a burst culled from the keyboard, keys typed into a text field,
// keys of another window and of an open sheet, the Escape chain, and the
// help sheet.

#include <gtest/gtest.h>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "culling_test_support.h"
#include "ui/culling/compare_view.h"
#include "ui/culling/culling_key_monitor.h"
#include "ui/culling/key_label.h"
#include "ui/culling/shortcuts_help_view.h"
#include "ui/kit/theme.h"

namespace {

using namespace culling_test;
using library_test::makeGroup;

// A window like the main window's content: a text field, the compare view
// and the keyboard layer.
class CullingKeyboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Burst 1: four photos, the key photo scores best. Then a lone photo
        // and burst 2 of two photos.
        a = photo("IMG_0001.JPG", 0, 0.5);
        b = photo("IMG_0002.JPG", 1, 0.9);
        c = photo("IMG_0003.JPG", 2, 0.7);
        d = photo("IMG_0004.JPG", 3, 0.6);
        lone = photo("IMG_0010.JPG", 10, 0.8);
        e = photo("IMG_0020.JPG", 20, 0.4);
        f = photo("IMG_0021.JPG", 21, 0.3);
        burst1 = makeGroup(PhotoGroupKind::burst, {&a, &b, &c, &d}, &b);
        burst2 = makeGroup(PhotoGroupKind::burst, {&e, &f}, &e);
        culling.setPhotos({a, b, c, d, lone, e, f}, {burst1, burst2});

        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        field = new QLineEdit;
        column->addWidget(field);
        compare = new CompareView(culling.services());
        column->addWidget(compare);
        monitor = new CullingKeyMonitor(culling.model, culling.commands.folders(), window.get());
        window->resize(1200, 800);
        window->show();
        QApplication::setActiveWindow(window.get());
        compare->setFocus();
    }

    QWidget* w() { return window.get(); }
    const PhotoItem& now(const PhotoItem& p) { return culling.item(p.id); }

    Culling culling;
    PhotoItem a, b, c, d, lone, e, f;
    PhotoGroup burst1, burst2;
    std::unique_ptr<QWidget> window;
    QLineEdit* field = nullptr;
    CompareView* compare = nullptr;
    CullingKeyMonitor* monitor = nullptr;
};

TEST_F(CullingKeyboardTest, ABurstIsCulledFromTheKeyboard) {
    LibraryModel& model = culling.model;
    model.setSelection(a.id);

    EXPECT_TRUE(pressLetter(w(), 'c', X11::c));
    EXPECT_EQ(model.viewMode(), DetailMode::compare);
    ASSERT_EQ(model.compareIDs(), (std::vector<QUuid>{b.id, c.id, d.id, a.id})) << "best score first";
    ASSERT_EQ(compare->cards().size(), 4u);
    EXPECT_EQ(compare->resolveTitle(), QStringLiteral("Ficar com a melhor e rejeitar as outras"));

    // 2 and 4 choose the cards in those places; each selects its photo.
    EXPECT_TRUE(pressDigit(w(), 2));
    EXPECT_TRUE(pressDigit(w(), 4));
    EXPECT_TRUE(now(c).isPicked);
    EXPECT_TRUE(now(a).isPicked);
    EXPECT_EQ(model.selection(), a.id);
    EXPECT_EQ(model.compareIDs().size(), 4u) << "choosing keeps the cards";
    EXPECT_EQ(compare->resolveTitle(), QStringLiteral("Ficar com as escolhidas e rejeitar as outras"));
    // 4 again takes the choice back, 4 once more chooses it again.
    pressDigit(w(), 4);
    EXPECT_FALSE(now(a).isPicked);
    pressDigit(w(), 4);

    // Return keeps the chosen, rejects the others and moves to the next group.
    EXPECT_TRUE(press(w(), Qt::Key_Return, X11::returnKey, "\r"));
    EXPECT_TRUE(now(c).isPicked && !now(c).isRejected);
    EXPECT_TRUE(now(a).isPicked && !now(a).isRejected);
    EXPECT_TRUE(now(b).isRejected && !now(b).isPicked) << "the app's suggestion was not chosen";
    EXPECT_TRUE(now(d).isRejected);
    EXPECT_EQ(model.selection(), e.id);
    EXPECT_EQ(model.compareIDs(), (std::vector<QUuid>{e.id, f.id})) << "the next burst is compared";

    // Ctrl+Z undoes the whole resolution in one step.
    EXPECT_TRUE(pressLetter(w(), 'z', X11::z, Qt::ControlModifier));
    EXPECT_FALSE(now(b).isRejected);
    EXPECT_FALSE(now(d).isRejected);
    EXPECT_TRUE(now(c).isPicked);
    EXPECT_TRUE(now(a).isPicked) << "the choices made before stay";

    // The arrows in compare jump between groups; Escape leaves compare for the loupe.
    model.setSelection(f.id);
    press(w(), Qt::Key_Left, X11::left);
    EXPECT_EQ(model.selection(), a.id) << "the first photo of the previous burst";
    press(w(), Qt::Key_Right, X11::right);
    EXPECT_EQ(model.selection(), e.id);
    EXPECT_TRUE(press(w(), Qt::Key_Escape, X11::escape));
    EXPECT_EQ(model.viewMode(), DetailMode::loupe);
}

TEST_F(CullingKeyboardTest, TypingInATextFieldMarksNothing) {
    culling.model.setSelection(lone.id);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("px"));
    press(w(), Qt::Key_P, X11::p, "p");
    EXPECT_EQ(field->text(), QStringLiteral("pxp"));
    EXPECT_FALSE(now(lone).isPicked);
    EXPECT_FALSE(now(lone).isRejected);
    EXPECT_FALSE(culling.model.canUndo());

    // Back in the photos, the same key marks and Caps Lock moves on.
    compare->setFocus();
    culling.model.setViewMode(DetailMode::grid);
    EXPECT_TRUE(press(w(), Qt::Key_P, X11::p, "P", Qt::NoModifier, 0x2));
    EXPECT_TRUE(now(lone).isPicked);
    EXPECT_NE(culling.model.selection(), lone.id) << "Caps Lock moves on after the mark";
}

TEST_F(CullingKeyboardTest, KeysOfOtherWindowsAndOfAnOpenSheetPass) {
    culling.model.setSelection(lone.id);
    QWidget other;
    auto* button = new QPushButton(QStringLiteral("ok"), &other);
    other.show();
    button->setFocus();
    press(&other, Qt::Key_P, X11::p, "p");
    EXPECT_FALSE(now(lone).isPicked) << "a key typed in another window";

    QDialog sheet(window.get());
    sheet.setWindowModality(Qt::WindowModal);
    sheet.show();
    press(w(), Qt::Key_P, X11::p, "p");
    EXPECT_FALSE(now(lone).isPicked) << "a sheet is open over the window";
    sheet.close();

    press(w(), Qt::Key_P, X11::p, "p");
    EXPECT_TRUE(now(lone).isPicked);

    // Without a parent widget the monitor acts on no window.
    monitor->setParent(nullptr);
    press(w(), Qt::Key_X, X11::x, "x");
    EXPECT_FALSE(now(lone).isRejected);
    delete monitor;
}

TEST_F(CullingKeyboardTest, EscapeBacksOutOneStepAtATimeThenPasses) {
    WorkspaceState& workspace = culling.model.workspace();
    culling.model.setSelection(a.id);
    culling.model.setViewMode(DetailMode::compare);
    workspace.setShowingSummary(true);
    workspace.setLightsLevel(2);
    EXPECT_TRUE(press(w(), Qt::Key_Escape, X11::escape));
    EXPECT_FALSE(workspace.showingSummary());
    EXPECT_EQ(workspace.lightsLevel(), 2);
    EXPECT_TRUE(press(w(), Qt::Key_Escape, X11::escape));
    EXPECT_EQ(workspace.lightsLevel(), 0);
    EXPECT_TRUE(press(w(), Qt::Key_Escape, X11::escape));
    EXPECT_EQ(culling.model.viewMode(), DetailMode::loupe);
    EXPECT_FALSE(press(w(), Qt::Key_Escape, X11::escape)) << "nothing left: the key goes on";

    // L cycles the lights, F toggles dark and back, Z asks the loupe to zoom.
    pressLetter(w(), 'l', X11::l);
    EXPECT_EQ(workspace.lightsLevel(), 1);
    pressLetter(w(), 'f', X11::f);
    EXPECT_EQ(workspace.lightsLevel(), 2);
    pressLetter(w(), 'f', X11::f);
    EXPECT_EQ(workspace.lightsLevel(), 0);
    culling.model.setViewMode(DetailMode::grid);
    const auto before = workspace.loupeCommand();
    pressLetter(w(), 'z', X11::z);
    EXPECT_EQ(culling.model.viewMode(), DetailMode::loupe);
    ASSERT_TRUE(workspace.loupeCommand().has_value());
    EXPECT_NE(workspace.loupeCommand(), before);
    EXPECT_EQ(workspace.loupeCommand()->kind, LoupeCommand::Kind::toggleZoom);
}

TEST_F(CullingKeyboardTest, HelpSheetListsTheRowsAndReturnClosesIt) {
    culling.model.setSelection(lone.id);
    ShortcutsHelpView sheet(cullingShortcutRows(), window.get());
    sheet.setWindowModality(Qt::WindowModal);
    sheet.open();
    EXPECT_EQ(sheet.width(), ShortcutsHelpView::kWidth);
    EXPECT_EQ(sheet.rows().size(), 27u);
    // Long actions wrap within the sheet's width and are never cut.
    for (const QLabel* label : sheet.findChildren<QLabel*>()) {
        if (label->wordWrap()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
        }
    }
    // Culling keys typed while it is open do nothing; Return closes it.
    press(&sheet, Qt::Key_P, X11::p, "p");
    EXPECT_FALSE(now(lone).isPicked);
    EXPECT_TRUE(sheet.isVisible());
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

// The sheet never reaches past its window: in a short window the keys scroll
// between the title and "Fechar", which stays inside the sheet; in a tall one
// nothing scrolls.
TEST_F(CullingKeyboardTest, HelpSheetFitsItsWindowAndScrollsTheKeysWhenShort) {
    struct Case {
        int windowHeight;
        bool scrolls;
    };
    for (const Case c : {Case{560, true}, Case{728, true}, Case{1400, false}}) {
        SCOPED_TRACE(c.windowHeight);
        window->resize(1200, c.windowHeight);
        ShortcutsHelpView sheet(cullingShortcutRows(), window.get());
        sheet.setWindowModality(Qt::WindowModal);
        sheet.open();
        EXPECT_LE(sheet.height(), c.windowHeight);
        QPushButton* close = nullptr;
        for (QPushButton* button : sheet.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Fechar")) close = button;
        ASSERT_NE(close, nullptr);
        EXPECT_TRUE(sheet.rect().contains(QRect(close->mapTo(&sheet, QPoint(0, 0)), close->size())));
        const auto* scroll = sheet.findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->verticalScrollBar()->maximum() > 0, c.scrolls);
        sheet.close();
    }
    window->resize(1200, 800);
}

// The arrows of the sheet's key column are turned copies of one arrow: each
// upright arrow is as long and as heavy as a sideways one, and none is drawn
// shorter than a capital beside it. (Measured on the pixels drawn, at three
// times the sheet's size: a proportion holds at any size.)
TEST(KeyLabel, ArrowsAreTurnedCopiesOfOneArrowAtLeastAsTallAsTheCapitals) {
    QFont font = Theme::font(TextStyle::body, FontWeight::semibold);
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(font.pixelSize() *
                      3);  // the sheet's font, large enough to measure within a pixel or two
    const KeyLabel label(QStringLiteral("← → ↑ ↓ P"), font, Qt::white);
    QImage image(label.sizeHint(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const_cast<KeyLabel&>(label).render(&image, {}, {}, QWidget::DrawChildren);

    // The ink of each character: columns with solid pixels, split at empty columns.
    const auto solid = [&](int x, int y) { return qAlpha(image.pixel(x, y)) > 128; };
    std::vector<QRect> glyphs;
    bool inGlyph = false;
    for (int x = 0; x < image.width(); ++x) {
        QRect column;
        for (int y = 0; y < image.height(); ++y)
            if (solid(x, y)) column |= QRect(x, y, 1, 1);
        if (column.isNull()) {
            inGlyph = false;
            continue;
        }
        if (!inGlyph) glyphs.emplace_back();
        glyphs.back() |= column;
        inGlyph = true;
    }
    ASSERT_EQ(glyphs.size(), 5u) << "← → ↑ ↓ P";
    const QRect &left = glyphs[0], &right = glyphs[1], &up = glyphs[2], &down = glyphs[3],
                &capital = glyphs[4];
    const auto near = [](int a, int b) { return std::abs(a - b) <= 2; };
    EXPECT_TRUE(near(up.height(), left.width())) << up.height() << " tall, " << left.width() << " long";
    EXPECT_TRUE(near(down.height(), right.width())) << down.height() << " tall, " << right.width() << " long";
    EXPECT_TRUE(near(up.width(), left.height())) << up.width() << " wide, " << left.height() << " high";
    EXPECT_TRUE(near(up.height(), down.height()));
    EXPECT_GE(up.height(), capital.height());
    EXPECT_GE(down.height(), capital.height());
}

}  // namespace
