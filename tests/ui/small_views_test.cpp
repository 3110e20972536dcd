/*
 * Tests the small widgets of the interface kit and workspace one by one: key caps, painted text
 * and badges, the brand welcome, action chips, the toggle switch, the spinner and the loupe
 * controls. Most tests call ui_test::applyTheme first, because sizes, fonts and colours come from
 * the theme. Each widget is built on its own, and the test checks its sizes, geometry, rendered
 * pixels or signal counts. Tests that need layout or painting show the widget and run the event
 * loop, since both happen there. FontChange and LayoutRequest event counters prove that a change
 * of state restyles nothing and lays nothing out.
 */
#include <gtest/gtest.h>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <memory>

#include "support/wait_until.h"
#include "ui/kit/action_chip.h"
#include "ui/kit/brand_mark.h"
#include "ui/kit/brand_welcome.h"
#include "ui/kit/color.h"
#include "ui/kit/key_cap.h"
#include "ui/kit/rating_stars.h"
#include "ui/kit/spinner.h"
#include "ui/kit/toggle_switch.h"
#include "ui/workspace/action_bar_layout.h"
#include "ui/workspace/loupe_controls.h"
#include "ui/workspace/painted_text.h"
#include "ui_test_support.h"

namespace {

// A single letter gets the 18 × 18 minimum. A longer text is as wide as its advance in the
// 10-point semibold theme font plus 10, which is five pixels on each side, and stays 18 high.
TEST(KeyCap, IsAtLeastEighteenSquareAndWidensWithFivePixelsOfPadding) {
    EXPECT_EQ(KeyCap(QStringLiteral("P")).sizeHint(), QSize(18, 18));
    const QSizeF wide = KeyCap::sizeFor(QStringLiteral("Espaço"));
    const QFontMetricsF metrics(Theme::font(10, FontWeight::semibold));
    EXPECT_DOUBLE_EQ(wide.width(), metrics.horizontalAdvance(QStringLiteral("Espaço")) + 10);
    EXPECT_EQ(wide.height(), 18);
}

TEST(PaintedText, BadgesGoOnBelowRatherThanClippingAndTextWraps) {
    const QFont font = Theme::font(TextStyle::caption, FontWeight::semibold);
    // The accessible name joins the badge labels in order with ", ".
    std::unique_ptr<PaintedText> badges(PaintedText::badges({{QStringLiteral("Olhos fechados"), Qt::red},
                                                             {QStringLiteral("Desfocada"), Qt::red},
                                                             {QStringLiteral("Sorriso"), Qt::green}},
                                                            font));
    EXPECT_EQ(badges->accessibleName(), QStringLiteral("Olhos fechados, Desfocada, Sorriso"));
    // A width of 1e9 puts every badge on one line, so these rects serve as the reference layout.
    const auto wide = badges->badgeLayout(1e9);
    ASSERT_EQ(wide.size(), 3u);
    // The height of one badge row; heightForWidth at a huge width rounds it up to whole pixels.
    const qreal oneLine = wide[0].height();
    EXPECT_EQ(badges->heightForWidth(100000), std::ceil(oneLine));
    EXPECT_EQ(badges->sizeHint().width(), std::ceil(wide.back().right()));
    // Neighbouring badges sit exactly 8 apart on a line.
    EXPECT_EQ(wide[1].left(), wide[0].right() + 8);
    const qreal widest = badges->minimumSizeHint().width();
    struct Case {
        const char* name;
        qreal width;
        int lines;
    };
    // At the last badge's exact right edge everything fits on one line. One pixel less sends the
    // last badge to a second line. At the minimum hint width every badge gets its own line. Lines
    // are counted by distinct top coordinates.
    const Case cases[] = {
        {"all on one line", wide.back().right(), 1},
        {"the last one goes below", wide.back().right() - 1, 2},
        {"each on its own line", widest, 3},
    };
    for (const Case& c : cases) {
        const auto rects = badges->badgeLayout(c.width);
        QSet<qreal> tops;
        for (const QRectF& r : rects) {
            tops.insert(r.top());
            EXPECT_LE(r.right(), c.width) << c.name;
        }
        EXPECT_EQ(tops.size(), c.lines) << c.name;
        // The height must go beyond lines − 1 full rows; for three lines that is more than 2 ×
        // oneLine.
        EXPECT_GT(badges->heightForWidth(int(c.width)), (c.lines - 1) * oneLine) << c.name;
    }

    const QString sentence = QStringLiteral("Fotos muito parecidas: a outra está na mesma pasta.");
    PaintedText text(sentence, font, Qt::magenta);
    // Plain text yields no badge rects at any width. Narrowing it to 40 wraps it, so it grows
    // taller than at 100000.
    EXPECT_TRUE(text.badgeLayout(1e9).empty());
    EXPECT_EQ(text.accessibleName(), sentence);
    EXPECT_GT(text.heightForWidth(40), text.heightForWidth(100000));
}

TEST(BrandWelcome, OffersItsButtonOnlyWithBothTitleAndAction) {
    const std::function<void()> action = [] {};
    // The button is shown only when a title and a callable action are both present. An empty
    // std::function or a nullopt title each give false, and the built widget then has no button.
    EXPECT_TRUE(BrandWelcome::showsButton(QStringLiteral("Abrir pasta…"), action));
    EXPECT_FALSE(BrandWelcome::showsButton(QStringLiteral("Abrir pasta…"), {}));
    EXPECT_FALSE(BrandWelcome::showsButton(std::nullopt, action));

    BrandWelcome titleOnly(false, QStringLiteral("m"), QStringLiteral("Abrir pasta…"));
    EXPECT_EQ(titleOnly.button(), nullptr);
    BrandWelcome actionOnly(false, QStringLiteral("m"), std::nullopt, action);
    EXPECT_EQ(actionOnly.button(), nullptr);
}

TEST(BrandWelcome, ButtonRunsTheActionAndSizesFollowCompactness) {
    ui_test::applyTheme();
    int runs = 0;
    BrandWelcome full(
        false, QStringLiteral("Triagem para casamento e evento. Abra uma pasta de JPEG ou RAW para começar."),
        QStringLiteral("Abrir pasta…"), [&] { ++runs; });
    ASSERT_NE(full.button(), nullptr);
    full.button()->click();
    EXPECT_EQ(runs, 1);
    // The non-compact mark is 88 square and the compact one 56. After being shown at 1000 × 700,
    // the mark's parent is at most 400 or 260 wide, so the column does not stretch with the
    // window.
    EXPECT_EQ(full.brandMark()->sizeHint(), QSize(88, 88));
    full.resize(1000, 700);
    full.show();
    QApplication::processEvents();
    EXPECT_LE(full.brandMark()->parentWidget()->width(), 400);

    BrandWelcome compact(true, QStringLiteral("Mensagem"), std::nullopt);
    EXPECT_EQ(compact.brandMark()->sizeHint(), QSize(56, 56));
    compact.resize(1000, 700);
    compact.show();
    QApplication::processEvents();
    EXPECT_LE(compact.brandMark()->parentWidget()->width(), 260);
}

TEST(ActionChip, RunsItsActionFromAnywhereAndAStaticChipLeavesClicksToItsContent) {
    ui_test::applyTheme();
    int runs = 0;
    ActionChip chip(QStringLiteral("P"), QStringLiteral("Sinalizar"));
    chip.setAction([&] { ++runs; });
    chip.resize(chip.sizeHint());
    EXPECT_EQ(chip.height(), ActionChip::kHeight);
    // Clicks near the top-left corner and near the right edge both run the action, so the whole
    // chip takes clicks.
    QTest::mouseClick(&chip, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseClick(&chip, Qt::LeftButton, {}, QPoint(chip.width() - 3, chip.height() / 2));
    EXPECT_EQ(runs, 2);

    int star = 0;
    auto* stars = new RatingStars(0, 14, [&](int n) { star = n; });
    // A chip built around a widget instead of a text is static. A click on its own body at (2, 2)
    // emits no clicked, but the embedded stars still receive their clicks.
    ActionChip staticChip(QStringLiteral("1–5"), stars);
    staticChip.resize(staticChip.sizeHint());
    staticChip.show();
    QApplication::processEvents();
    QSignalSpy clicked(&staticChip, &QAbstractButton::clicked);
    QTest::mouseClick(&staticChip, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(clicked.count(), 0);
    // This assumes square stars of side h placed side by side, and aims at the centre of the
    // second one: 1.5h across and h/2 down from the stars' top-left, in chip coordinates. With h =
    // 14 that offset is (21, 7). The point is then mapped into the stars' own coordinates for the
    // click.
    const QPoint starTwo =
        stars->geometry().topLeft() + QPoint(stars->height() + stars->height() / 2, stars->height() / 2);
    QTest::mouseClick(stars, Qt::LeftButton, {}, stars->mapFrom(&staticChip, starTwo));
    EXPECT_EQ(star, 2);
}

TEST(ActionChip, ActiveChipTintsItsFillAndText) {
    ui_test::applyTheme();
    ActionChip chip(QStringLiteral("X"), QStringLiteral("Rejeitada"));
    chip.setActive(true);
    const QImage active = ui_test::render(chip);
    chip.setActive(false);
    const QImage plain = ui_test::render(chip);
    // Inside the fill, right of the text: gold-tinted when active, near white when not.
    const QPoint inside(chip.width() - 5, chip.height() / 2);
    const QColor activeFill = active.pixelColor(inside);
    EXPECT_GT(activeFill.red(), activeFill.blue() + 20);
    const QColor plainFill = plain.pixelColor(inside);
    EXPECT_LT(std::abs(plainFill.red() - plainFill.blue()), 8);
    auto* label = chip.findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    chip.setActive(true);
    // The label's foreground role colour is compared as an rgba value, so alpha counts too.
    EXPECT_EQ(label->palette().color(label->foregroundRole()).rgba(), Color::brandGoldLight().rgba());
}

// A chip's state follows every mark: a new state repaints the chip, and a text
// it keeps room for moves no chip after it. Restyling the label (a polish sets
// its font again) or a new width would lay out the bar and every layout above it.
TEST(ActionChip, AChangeOfStateOrOfAKeptTextRestylesAndMovesNothing) {
    ui_test::applyTheme();
    QWidget bar;
    auto* row = new QHBoxLayout(&bar);
    auto* pick = new ActionChip(QStringLiteral("P"), QStringLiteral("Sinalizar"));
    // Room is kept for the wider of the two texts, so switching between them should not change the
    // chip's width.
    pick->keepRoomFor({QStringLiteral("Sinalizar"), QStringLiteral("Sinalizada")});
    auto* next = new ActionChip(QStringLiteral("X"), QStringLiteral("Rejeitar"));
    row->addWidget(pick);
    row->addWidget(next);
    row->addStretch(1);
    bar.show();
    QApplication::processEvents();
    const QRect nextAt = next->geometry();
    const int width = pick->width();

    // The counters start after the first layout has settled, so they count only what the loop
    // below causes.
    ui_test::EventCounter fonts(QEvent::FontChange);
    ui_test::EventCounter layouts(QEvent::LayoutRequest);
    // Each pass changes both the active state and the text, then runs the event loop so any posted
    // LayoutRequest or FontChange would be delivered and counted.
    for (const bool on : {true, false, true}) {
        pick->setActive(on);
        pick->setChipText(on ? QStringLiteral("Sinalizada") : QStringLiteral("Sinalizar"));
        QApplication::processEvents();
    }
    // receivers() names the widgets that got the events, to show in the failure message which one
    // restyled or laid out.
    EXPECT_EQ(fonts.count(), 0) << "restyled: " << fonts.receivers().toStdString();
    EXPECT_EQ(layouts.count(), 0) << "laid out: " << layouts.receivers().toStdString();
    EXPECT_EQ(pick->width(), width);
    EXPECT_EQ(next->geometry(), nextAt);
    EXPECT_EQ(pick->chipText(), QStringLiteral("Sinalizada"));
    auto* label = pick->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->palette().color(label->foregroundRole()).rgba(), Color::brandGoldLight().rgba());
    // The label is at least as wide as the longer text, so the kept room really fits it.
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(QStringLiteral("Sinalizada")));
}

TEST(ToggleSwitch, ClickAndSpaceToggleIt) {
    ui_test::applyTheme();
    ToggleSwitch toggle(QStringLiteral("Caixas"));
    Theme::setControlSize(&toggle, ControlSize::mini);
    toggle.resize(toggle.sizeHint());
    QSignalSpy toggled(&toggle, &QAbstractButton::toggled);
    // A click near the right end, then Space, toggles it on and then off again, with one toggled
    // signal each.
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(toggle.width() - 5, toggle.height() / 2));
    EXPECT_TRUE(toggle.isChecked());
    QTest::keyClick(&toggle, Qt::Key_Space);
    EXPECT_FALSE(toggle.isChecked());
    EXPECT_EQ(toggled.count(), 2);
    // At the mini control size the track is 22 × 13.
    EXPECT_EQ(ToggleSwitch::trackSize(&toggle), QSizeF(22, 13));
}

TEST(Spinner, AnimatesOnlyWhileShown) {
    QWidget window;
    auto* spinner = new Spinner(&window);
    Theme::setControlSize(spinner, ControlSize::small);
    EXPECT_EQ(spinner->sizeHint(), QSize(16, 16));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    int paints = 0;
    struct Counter : QObject {
        int* paints;
        explicit Counter(int* p) : paints(p) {}
        // Counts Paint events and returns false, so painting still goes through.
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++*paints;
            return false;
        }
    } counter(&paints);
    spinner->installEventFilter(&counter);
    // At least two paints while shown shows that the animation repaints by itself.
    EXPECT_TRUE(test_support::waitUntil([&] { return paints >= 2; }));
    spinner->hide();
    // The count is reset after hiding, so only paints that arrive after the hide are counted.
    paints = 0;
    // Four frame intervals pass on this event loop, however slow the machine.
    int frames = 0;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&] { ++frames; });
    // A timer at the spinner's own frame interval measures four frames on this loop, and
    // drainEvents then flushes anything still pending before the count is checked.
    clock.start(Spinner::kFrameInterval);
    ASSERT_TRUE(test_support::waitUntil([&] { return frames >= 4; }));
    test_support::drainEvents();
    EXPECT_EQ(paints, 0);
}

// In a narrow loupe every zoom control stays whole inside its bar: the slider
// shortens first, then the controls after the zoom group wrap onto a second row.
TEST(LoupeControls, EveryControlIsWholeAtEveryWidth) {
    ui_test::applyTheme();
    LoupeControls controls;
    LoupePresenter::Controls state;
    state.zoomOutEnabled = state.zoomInEnabled = state.fitEnabled = state.showsFaceControls = true;
    state.percent = QStringLiteral("250%");
    controls.present(state, 2.5, 1, 8, true);
    controls.show();
    // Only direct visible children are taken as parts; seven are expected with face controls
    // enabled.
    QList<QWidget*> parts;
    for (QWidget* w : controls.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!w->isHidden()) parts.append(w);
    ASSERT_EQ(parts.size(), 7);
    const auto slider = [&] { return controls.findChild<QSlider*>()->width(); };

    controls.setAvailableWidth(QWIDGETSIZE_MAX);
    const QSize oneRow = controls.sizeHint();
    EXPECT_EQ(oneRow.height(), ActionBarLayout::kRowHeight);
    EXPECT_EQ(slider(), LoupeControls::kSliderWidth);
    // One pixel short of the one-row width, the slider shortens and the bar still keeps a single
    // row.
    controls.setAvailableWidth(oneRow.width() - 1);
    EXPECT_EQ(controls.sizeHint().height(), ActionBarLayout::kRowHeight) << "a shorter slider fits first";
    EXPECT_EQ(slider(), LoupeControls::kShortSliderWidth);
    controls.setAvailableWidth(0);
    // Available width 0 gives the smallest hint, used as the lower bound of the sweep.
    const int narrowest = controls.sizeHint().width();  // the zoom group alone, short

    // Every width from narrowest to 10 past one row is tried. The controls must take exactly their
    // hint and stay within the width. Each part must lie inside the bar and overlap no earlier
    // part, checked pairwise.
    for (int width = narrowest; width <= oneRow.width() + 10; ++width) {
        controls.setAvailableWidth(width);
        const QRect bar(QPoint(), controls.sizeHint());
        ASSERT_EQ(controls.size(), bar.size()) << width;
        ASSERT_LE(bar.width(), width);
        for (int i = 0; i < parts.size(); ++i) {
            ASSERT_TRUE(bar.contains(parts[i]->geometry())) << "part " << i << " at width " << width;
            for (int j = 0; j < i; ++j)
                ASSERT_FALSE(parts[i]->geometry().intersects(parts[j]->geometry()))
                    << "parts " << j << " and " << i << " at width " << width;
        }
    }
    controls.setAvailableWidth(narrowest);
    // At the narrowest width the bar is taller than one row, so the controls have wrapped.
    EXPECT_GT(controls.sizeHint().height(), ActionBarLayout::kRowHeight) << "wrapped";
}

}  // namespace
