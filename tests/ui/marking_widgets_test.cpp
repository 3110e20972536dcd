/*
 * Checks the marking widgets in two ways: by drawing them off-screen and sampling pixel colours,
 * and by calling their static text helpers for tooltips and accessible names. RatingStars is
 * tested for drawing, clamping, clicks and passive mode. MarksBadgeContent::of is tested for how a
 * photo's marks become a flag, a star count and a label. The star count is clamped, and rejection
 * outranks a pick. ColorLabelDot's fill and names are checked, and photoStateColor's good, warn
 * and bad order is traced case by case.
 */
#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QTest>

#include <vector>

#include "ui/kit/color.h"
#include "ui/kit/color_label_dot.h"
#include "ui/kit/marks_badge.h"
#include "ui/kit/photo_state_color.h"
#include "ui/kit/rating_stars.h"
#include "ui/kit/system_color.h"
#include "ui_test_support.h"

namespace {

// The centre of star n (1…5) of a row drawn at the widget's origin.
QPoint starCentre(const RatingStars& stars, int n) {
    // The row size comes from the star size alone, so the sample points do not depend on the
    // rating being drawn.
    const QSizeF row = RatingStars::sizeFor(stars.starSize());
    // The row is split into five equal slots, each one the row width plus one, divided by five.
    // For a row 99 wide, each slot is 20.
    const qreal step = (row.width() + 1) / 5;
    // When the widget is wider than the row, this offset centres the row. It is zero when the
    // widget has exactly the row's width.
    const qreal left = (stars.width() - row.width()) / 2;
    // With left 0 and step 20, star 3 gives 0 + 40 + 10 − 0.5 = 49.5, which truncates to pixel 49.
    // The y value is always the widget's vertical middle.
    return QPoint(static_cast<int>(left + (n - 1) * step + step / 2 - 0.5), stars.height() / 2);
}

TEST(RatingStars, LightsStarsUpToTheRatingWithinZeroToFive) {
    const struct {
        int rating;
        int lit;
    } cases[] = {{0, 0}, {1, 1}, {3, 3}, {5, 5}, {7, 5}, {-2, 0}};
    for (const auto& c : cases) {
        RatingStars stars(c.rating, 20);
        const QImage image = ui_test::render(stars);
        for (int n = 1; n <= 5; ++n) {
            const QColor centre = image.pixelColor(starCentre(stars, n));
            // A lit star must be nearly opaque and close to brand gold. An unlit star fails at
            // least one of these tests, whether it is faint or a different colour.
            const bool lit = centre.alpha() > 200 && ui_test::colorDistance(centre, Color::brandGold()) < 40;
            EXPECT_EQ(lit, n <= c.lit) << "rating " << c.rating << " star " << n;
        }
    }
}

TEST(RatingStars, AccessibilityLabelNamesTheRating) {
    EXPECT_EQ(RatingStars::accessibleLabel(0), QStringLiteral("Sem estrelas"));
    EXPECT_EQ(RatingStars::accessibleLabel(3), QStringLiteral("3 estrela(s)"));
    RatingStars stars(2, 14);
    // Building with 2 and then setting 0 shows that setRating refreshes the accessible name and
    // that it is not fixed at construction.
    stars.setRating(0);
    EXPECT_EQ(stars.accessibleName(), QStringLiteral("Sem estrelas"));
}

TEST(RatingStars, ClickingAStarAlwaysHandsItsNumberToTheCaller) {
    std::vector<int> chosen;
    // The third constructor argument is the click callback. Passing it is what makes the stars
    // take input.
    RatingStars stars(3, 14, [&](int n) { chosen.push_back(n); });
    // The widget is sized to its size hint so that starCentre's sample points land on the drawn
    // stars.
    stars.resize(stars.sizeHint());
    QTest::mouseClick(&stars, Qt::LeftButton, {}, starCentre(stars, 3));
    QTest::mouseClick(&stars, Qt::LeftButton, {}, starCentre(stars, 5));
    QTest::mouseClick(&stars, Qt::LeftButton, {}, starCentre(stars, 1));
    EXPECT_EQ(chosen, (std::vector<int>{3, 5, 1}));
    // After three clicks the rating is still 3, so the caller must apply the chosen value itself.
    EXPECT_EQ(stars.rating(), 3) << "the widget never changes the rating itself";
    EXPECT_EQ(RatingStars::starToolTip(4), QStringLiteral("4 estrela(s) — tecla 4"));
}

TEST(RatingStars, StarsWithoutAnInputTakeNoClicksAndShowNoTooltip) {
    RatingStars stars(2, 14);
    stars.resize(stars.sizeHint());
    EXPECT_FALSE(stars.isInput());
    // The help event carries both the local and the global position, as a real tooltip request
    // would.
    QHelpEvent help(QEvent::ToolTip, starCentre(stars, 2), stars.mapToGlobal(starCentre(stars, 2)));
    QApplication::sendEvent(&stars, &help);
    // An unaccepted help event means no tooltip was shown by this widget.
    EXPECT_FALSE(help.isAccepted());
    QMouseEvent press(QEvent::MouseButtonPress, starCentre(stars, 2), stars.mapToGlobal(starCentre(stars, 2)),
                      Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(&stars, &press);
    EXPECT_FALSE(press.isAccepted()) << "the press goes on to the parent";
}

TEST(MarksBadge, ShowsTheFlagStarsAndLabelThatApply) {
    using Flag = MarksBadgeContent::Flag;
    const struct {
        PhotoItem item;
        MarksBadgeContent expected;
    } cases[] = {
        {ui_test::markedPhoto(false, false, 0, std::nullopt), {Flag::none, 0, std::nullopt}},
        {ui_test::markedPhoto(true, true, 0, std::nullopt), {Flag::rejected, 0, std::nullopt}},
        {ui_test::markedPhoto(true, false, 4, std::nullopt), {Flag::picked, 4, std::nullopt}},
        {ui_test::markedPhoto(false, false, 0, ColorLabel::green), {Flag::none, 0, ColorLabel::green}},
        {ui_test::markedPhoto(false, true, 9, ColorLabel::red), {Flag::rejected, 5, ColorLabel::red}},
    };
    // In the second case rejection wins over a pick. In the last case the rating 9 is reported as
    // 5 and the label is kept next to the rejection.
    for (const auto& c : cases) EXPECT_EQ(MarksBadgeContent::of(c.item), c.expected);

    MarksBadge empty(ui_test::markedPhoto(false, false, 0, std::nullopt));
    EXPECT_TRUE(empty.content().isEmpty());
    // When there is no flag, no stars and no label, the badge asks for no space at all.
    EXPECT_EQ(empty.sizeHint(), QSize(0, 0));
    MarksBadge onlyLabel(ui_test::markedPhoto(false, false, 0, ColorLabel::blue));
    // A label alone gives a 9×9 size, which is the swatch with no flag or star area.
    EXPECT_EQ(onlyLabel.sizeHint(), QSize(9, 9)) << "just the swatch";
}

TEST(MarksBadge, RejectionMarkIsAWhiteCrossOnRedAndTheTooltipsNameTheKeys) {
    MarksBadge badge(ui_test::markedPhoto(true, true, 0, std::nullopt));
    const QImage image = ui_test::render(badge);
    const QPoint centre(image.width() / 2, image.height() / 2);
    EXPECT_LE(ui_test::colorDistance(image.pixelColor(centre), Qt::white), 60);
    // Sampling three pixels above the bottom edge reaches the red background below the cross at
    // the centre.
    EXPECT_LE(ui_test::colorDistance(image.pixelColor(centre.x(), image.height() - 3), SystemColor::red()),
              60);
    EXPECT_EQ(MarksBadge::flagToolTip(MarksBadgeContent::Flag::rejected), QStringLiteral("Rejeitada (X)"));
    // Each flag tooltip names its key letter in parentheses.
    EXPECT_EQ(MarksBadge::flagToolTip(MarksBadgeContent::Flag::picked), QStringLiteral("Pré-seleção (P)"));
}

TEST(ColorLabelDot, FillsWithTheLabelColourAndNamesItInLowerCase) {
    const struct {
        ColorLabel label;
        const char* tip;
    } cases[] = {{ColorLabel::red, "Rótulo vermelho"},
                 {ColorLabel::yellow, "Rótulo amarelo"},
                 {ColorLabel::green, "Rótulo verde"},
                 {ColorLabel::blue, "Rótulo azul"},
                 {ColorLabel::purple, "Rótulo roxo"}};
    for (const auto& c : cases) {
        ColorLabelDot dot(c.label, 11);
        EXPECT_EQ(dot.toolTip(), QString::fromUtf8(c.tip));
        EXPECT_EQ(dot.accessibleName(), QString::fromUtf8(c.tip));
        const QImage image = ui_test::render(dot);
        // The diameter passed to the constructor becomes the rendered image size on both axes.
        EXPECT_EQ(image.size(), QSize(11, 11));
        // Pixel (5, 5) is the centre of an 11-pixel dot. A distance of at most 3 allows only small
        // smoothing differences from the label colour.
        EXPECT_LE(ui_test::colorDistance(image.pixelColor(5, 5), SystemColor::forLabel(c.label)), 3);
    }
}

TEST(PhotoStateColor, FollowsTheIssueRule) {
    // The generic lambda takes any mutator, applies it to a default PhotoItem and returns the
    // result, so each case changes only one or two fields.
    auto with = [](auto set) {
        PhotoItem item;
        set(item);
        return item;
    };
    const struct {
        const char* what;
        PhotoItem item;
        QColor expected;
    } cases[] = {
        {"no flag, before analysis", PhotoItem{}, Color::good()},
        {"failed analysis, no flag", with([](PhotoItem& p) { p.analysisError = QStringLiteral("x"); }),
         Color::good()},
        {"mixed expression", with([](PhotoItem& p) { p.expression = PhotoExpression::mixed; }),
         Color::good()},
        {"unwanted expression", with([](PhotoItem& p) { p.expression = PhotoExpression::unwanted; }),
         Color::warn()},
        {"profile", with([](PhotoItem& p) { p.hasProfile = true; }), Color::warn()},
        {"uncertain eyes", with([](PhotoItem& p) { p.hasUncertainEyes = true; }), Color::warn()},
        {"out of focus", with([](PhotoItem& p) { p.isOutOfFocus = true; }), Color::bad()},
        {"unwanted and closed eyes", with([](PhotoItem& p) {
             p.expression = PhotoExpression::unwanted;
             p.hasClosedEyes = true;
         }),
         Color::bad()},
    };
    // Together these cases show that an analysis error or a mixed expression stays good. Unwanted
    // expression, profile or uncertain eyes give warn. Blur, or closed eyes added to warn, gives
    // bad.
    for (const auto& c : cases) EXPECT_EQ(photoStateColor(c.item), c.expected) << c.what;
}

}  // namespace
