/*
 * Checks that applying the theme sets the application palette and font. It also checks that text
 * and tone roles on a widget give it its font and colour, and that a prominent button is filled
 * with the brand gold.
 */
#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>

#include "ui/kit/color.h"
#include "ui/kit/theme.h"
#include "ui_test_support.h"

namespace {

TEST(Theme, DrawsTheDarkBrandSchemeApplicationWide) {
    ui_test::applyTheme();
    const QPalette palette = QApplication::palette();
    EXPECT_EQ(palette.color(QPalette::Window), Color::canvas());
    EXPECT_EQ(palette.color(QPalette::WindowText), Color::textPrimary());
    EXPECT_EQ(palette.color(QPalette::Highlight), Color::brandGold());
    EXPECT_EQ(QApplication::font().pixelSize(), Theme::pixelSize(TextStyle::body));
}

TEST(Theme, RolesGiveWidgetsTheirFontAndColourWithoutSettingThem) {
    ui_test::applyTheme();
    QLabel label(QStringLiteral("Fora de foco"));
    Theme::setTextStyle(&label, TextStyle::callout, FontWeight::semibold);
    Theme::setTone(&label, TextTone::secondary);
    // Polishing lets the style act on the roles before the font and palette are read.
    label.ensurePolished();
    EXPECT_EQ(label.font().pixelSize(), 12);
    EXPECT_EQ(label.font().weight(), QFont::DemiBold);
    EXPECT_EQ(label.palette().color(QPalette::WindowText).rgba(), Color::textSecondary().rgba());

    // A role can change later; the style's own weight applies without one.
    Theme::setTone(&label, TextTone::accent);
    // No weight is given here, so the headline style's own DemiBold applies; this change is read
    // without another polish.
    Theme::setTextStyle(&label, TextStyle::headline);
    EXPECT_EQ(label.palette().color(QPalette::WindowText).rgba(), Color::brandGoldLight().rgba());
    EXPECT_EQ(label.font().pixelSize(), 13);
    EXPECT_EQ(label.font().weight(), QFont::DemiBold);
}

TEST(Theme, ProminentButtonsAreFilledWithTheBrandGold) {
    ui_test::applyTheme();
    QPushButton button(QStringLiteral("Pré-selecionar"));
    Theme::setButtonRole(&button, ButtonRole::prominent);
    button.resize(160, 30);
    const QImage image = ui_test::render(button);
    // Pixel (6, 15) lies near the left edge at mid-height; a summed channel distance of up to 6
    // allows for rounding in the fill.
    EXPECT_LE(ui_test::colorDistance(image.pixelColor(6, 15), Color::brandGold()), 6);
}

}  // namespace
