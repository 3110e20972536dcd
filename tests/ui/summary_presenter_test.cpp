/*
 * Checks the culling summary built from photo rows and groups, and the texts and rules the summary
 * screen derives from it. The first test uses rows with overlapping marks so the summary's kept
 * count can be compared with the filter count. The second drives each text helper and the send
 * rule with edge values.
 */
#include <gtest/gtest.h>

#include <limits>

#include "ui/culling/summary_presenter.h"
#include "ui_test_support.h"

namespace {

TEST(SummaryPresenter, KeptPhotosAreTheOnesASendTakes) {
    std::vector<PhotoItem> rows;
    // Ten picked rows; the insert below shifts the last nine of them to rows 2 to 10.
    for (int i = 0; i < 10; ++i) rows.push_back(ui_test::markedPhoto(true, false, 0, {}));  // rows 0…9 kept
    rows.insert(rows.begin() + 1, ui_test::markedPhoto(true, true, 0, {}));  // picked and rejected
    rows.push_back(ui_test::markedPhoto(false, true, 0, {}));
    rows.push_back(ui_test::markedPhoto(false, false, 2, {}));
    rows.push_back(ui_test::markedPhoto(false, false, 0, {}));
    const FilterCounts counts = FilterCounts::of(rows);

    const SummaryContent c = SummaryPresenter::make(rows, {}, counts, 0, std::nullopt);
    EXPECT_EQ(counts.picked, 11) << "the filter count holds the photo both picked and rejected";
    // Kept leaves out the row that is both picked and rejected, so the 11 picked become 10 kept.
    EXPECT_EQ(c.kept, 10) << "the summary does not";
    EXPECT_EQ(c.total, 14);
    EXPECT_EQ(c.rejected, 2);
    // Only row 13 is unmarked; row 12 carries a rating of 2 and so counts as rated instead.
    EXPECT_EQ(c.unmarked, 1);
    EXPECT_EQ(c.rated, 1);
    // Row 1 is skipped because it is rejected, so the strip takes rows 0 and 2 to 6.
    EXPECT_EQ(c.stripRows, (std::vector<int>{0, 2, 3, 4, 5, 6})) << "the first six kept, in library order";
    EXPECT_EQ(SummaryPresenter::sendTitle(c.kept), QStringLiteral("Enviar as 10 ao Lightroom"));
    EXPECT_LE(SummaryPresenter::keptFraction(c) + SummaryPresenter::rejectedFraction(c), 1.0);
    EXPECT_EQ(c.folderName, QStringLiteral("Vantelio")) << "no folder name";
}

TEST(SummaryPresenter, TextsAndRules) {
    SummaryContent c;
    c.folderName = QStringLiteral("Casamento");
    c.unmarked = 0;
    EXPECT_EQ(SummaryPresenter::header(c), QStringLiteral("Triagem concluída · Casamento"));
    c.unmarked = 1;
    EXPECT_EQ(SummaryPresenter::header(c), QStringLiteral("Triagem em andamento · Casamento"));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double seconds;
        std::int64_t minutes;
    } times[] = {{59, 0}, {60, 1}, {179, 2}, {-5, 0}, {nan, 0}};
    for (const auto& t : times) EXPECT_EQ(SummaryPresenter::minutes(t.seconds), t.minutes) << t.seconds;
    EXPECT_EQ(SummaryPresenter::readyLine(0), QStringLiteral("fotos prontas para editar."));
    EXPECT_EQ(SummaryPresenter::readyLine(2),
              QStringLiteral("fotos prontas para editar, em 2 min de triagem nesta sessão."));

    EXPECT_EQ(SummaryPresenter::sendTitle(1), QStringLiteral("Enviar as 1 ao Lightroom"));
    // Counts above 999 are grouped with a dot.
    EXPECT_EQ(SummaryPresenter::sendTitle(1234), QStringLiteral("Enviar as 1.234 ao Lightroom"));
    EXPECT_TRUE(SummaryPresenter::canSend(1, false));
    EXPECT_FALSE(SummaryPresenter::canSend(1, true)) << "during an export";
    EXPECT_FALSE(SummaryPresenter::canSend(0, false));

    SummaryContent empty;
    EXPECT_EQ(SummaryPresenter::keptFraction(empty), 0.0) << "no photos divide by one";

    PhotoGroup burst;
    burst.kind = PhotoGroupKind::burst;
    PhotoGroup duplicate;
    duplicate.kind = PhotoGroupKind::duplicate;
    // Only burst-kind groups are counted, so two of the three.
    EXPECT_EQ(SummaryPresenter::make({}, {burst, duplicate, burst}, {}, 0, QString()).burstGroups, 2);
}

}  // namespace
