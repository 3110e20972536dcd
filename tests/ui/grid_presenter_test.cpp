/*
 * Checks GridGeometry, which lays out thumbnail cells in centred columns within a viewport, and
 * GridCellPresenter's static helpers, which turn a photo into a short name, caption, stack, issue
 * dot and accessible label. The geometry cases fix 16 of padding per side and 14 of spacing
 * throughout, so widths, heights and hit tests can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/culling/grid_cell_presenter.h"
#include "ui/culling/grid_geometry.h"

namespace {

TEST(GridGeometry, ColumnsAtLeastTheThumbSizeAndAtMostHalfAgainWider) {
    const struct {
        double viewport;
        double thumb;
        int columns;
        double width;
    } cases[] = {
        // 1000 − 32 = 968 available: (968 + 14) / (190 + 14) = 4.8 → 4 columns of (968 − 42) / 4.
        {1000, 190, 4, 231.5},
        // Exactly five fit at the minimum: 5 × 190 + 4 × 14 = 1006.
        {1038, 190, 5, 190},
        {1037, 190, 4, (1005 - 42) / 4.0},
        // One column is never wider than 1.5 × the minimum; the block is centred.
        {400, 190, 1, 285},
        // Narrower than one minimum column: one column in the space there is.
        {150, 190, 1, 118},
        {1000, 340, 2, 477},
        {1000, 120, 7, (968 - 84) / 7.0},
    };
    for (const auto& c : cases) {
        // The arguments are viewport width, thumb size, spacing 14 and, last, whether stacks are
        // shown. 1000 − 32 leaves 968, and 968 − 3 × 14 split over four columns gives 231.5.
        const GridGeometry g(c.viewport, c.thumb, 14, false);
        EXPECT_EQ(g.columns(), c.columns) << c.viewport << " / " << c.thumb;
        EXPECT_DOUBLE_EQ(g.cellWidth(), c.width) << c.viewport << " / " << c.thumb;
        EXPECT_GE(g.cellWidth(), std::min(c.thumb, c.viewport - 32));
        // The 400 case shows the cap: the 368 available would fit one column, but that column
        // stops at 1.5 × 190 = 285 and is centred in the rest.
        EXPECT_LE(g.cellWidth(), 1.5 * c.thumb);
        const double block = g.columns() * g.cellWidth() + (g.columns() - 1) * 14;
        // left() includes the 16 of padding, and half the leftover width must sit on its left.
        EXPECT_NEAR(g.left() - 16, (c.viewport - 32 - block) / 2, 1e-9) << "centred";
    }
}

TEST(GridGeometry, StoredSizesOutsideTheSliderRangeAreBroughtIntoIt) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double stored;
        double usable;
    } cases[] = {{0, 120},    {-50, 120}, {nan, 190}, {inf, 190},
                 {-inf, 190}, {90, 120},  {500, 340}, {200, 200}};
    for (const auto& c : cases) {
        // Stored sizes are held to 120…340. Non-finite ones, −∞ included, fall back to 190 rather
        // than being clamped.
        EXPECT_EQ(GridGeometry::usableThumbSize(c.stored), c.usable) << c.stored;
        const GridGeometry g(1200, c.stored, 14, false);
        EXPECT_GE(g.columns(), 1);
        EXPECT_TRUE(std::isfinite(g.cellWidth()) && g.cellWidth() > 0) << c.stored;
    }
    // Even a NaN viewport must give one column and a finite content height rather than spreading
    // NaN.
    const GridGeometry nowhere(nan, 190, 14, true);
    EXPECT_EQ(nowhere.columns(), 1);
    EXPECT_TRUE(std::isfinite(nowhere.contentHeight(10)));
}

TEST(GridGeometry, CellsRowsAndHitTesting) {
    // 4 columns of 231.5, caption 14, stacks on: cell = 5 + 231.5 + 6 + 14 = 256.5.
    const GridGeometry g(1000, 190, 14, true);
    ASSERT_EQ(g.columns(), 4);
    EXPECT_DOUBLE_EQ(g.cellHeight(), 256.5);
    EXPECT_EQ(g.rowCount(0), 0);
    EXPECT_EQ(g.rowCount(9), 3);
    // Nine photos in four columns take three rows: padding of 16 top and bottom, three cell
    // heights and two gaps of 14.
    EXPECT_DOUBLE_EQ(g.contentHeight(9), 16 + 3 * 256.5 + 2 * 14 + 16);
    EXPECT_DOUBLE_EQ(g.contentHeight(0), 32);

    const QRectF sixth = g.cellRect(5);  // row 1, column 1
    EXPECT_DOUBLE_EQ(sixth.left(), 16 + 231.5 + 14);
    EXPECT_DOUBLE_EQ(sixth.top(), 16 + 256.5 + 14);
    EXPECT_DOUBLE_EQ(g.squareRect(5).top(), sixth.top() + 5);
    EXPECT_DOUBLE_EQ(g.captionRect(5).top(), g.squareRect(5).bottom() + 6);

    EXPECT_EQ(g.indexAt(sixth.center(), 9), 5);
    EXPECT_EQ(g.indexAt(g.captionRect(5).center(), 9), 5) << "the caption is part of the cell";
    EXPECT_EQ(g.indexAt(QPointF(sixth.right() + 5, sixth.center().y()), 9), -1) << "a gap between columns";
    EXPECT_EQ(g.indexAt(QPointF(sixth.center().x(), sixth.bottom() + 5), 9), -1) << "a gap between rows";
    EXPECT_EQ(g.indexAt(QPointF(10, 100), 9), -1);
    EXPECT_EQ(g.indexAt(g.cellRect(10).center(), 9), -1) << "past the last photo";
    EXPECT_EQ(g.indexAt(g.cellRect(8).center(), 9), 8);

    // Whole rows that meet a band of the content.
    EXPECT_EQ(g.indicesBetween(0, 20, 9), (std::pair<int, int>{0, 4}));
    // indicesBetween returns a half-open range of photo indices for the whole rows that touch the
    // band. A band in the top padding or beyond the content gives the empty {0, 0}, and a band
    // inside row 1 gives {4, 8}.
    EXPECT_EQ(g.indicesBetween(0, 10, 9), (std::pair<int, int>{0, 0})) << "only the padding";
    EXPECT_EQ(g.indicesBetween(sixth.top() + 1, sixth.top() + 2, 9), (std::pair<int, int>{4, 8}));
    EXPECT_EQ(g.indicesBetween(0, 10000, 9), (std::pair<int, int>{0, 9}));
    EXPECT_EQ(g.indicesBetween(5000, 6000, 9), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(g.indicesBetween(0, 100, 0), (std::pair<int, int>{0, 0}));
}

TEST(GridCellPresenter, ShortNamesKeepCameraCountersOnly) {
    const struct {
        const char* file;
        const char* shortName;
    } cases[] = {
        {"IMG_4821.JPG", "4821"},
        {"_DSC0042.NEF", "0042"},
        {"DSC_12.jpg", "DSC_12"},
        {"casamento.heic", "casamento"},
        {"123.jpg", "123"},
        {"12.jpg", "12"},
        {"foto.2024.05.jpg", "foto.2024.05"},
        {"IMG_٤٨٢١.jpg", "٤٨٢١"},  // Arabic-Indic digits
        {"noextension", "noextension"},
    };
    // The cases show that a four-digit counter after a prefix is kept alone, a shorter digit run
    // stays with its prefix, and Arabic-Indic digits count as digits. In every case with an
    // extension, the extension is dropped.
    for (const auto& c : cases)
        EXPECT_EQ(GridCellPresenter::shortName(QString::fromUtf8(c.file)), QString::fromUtf8(c.shortName))
            << c.file;
}

TEST(GridCellPresenter, CaptionsTellTheStack) {
    PhotoGroup burst;
    burst.kind = PhotoGroupKind::burst;
    burst.photoIDs = {QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid()};
    PhotoGroup duplicates = burst;
    duplicates.kind = PhotoGroupKind::duplicate;
    // resize keeps the first three ids, so the duplicates group has three photos and the lone
    // group has one.
    duplicates.photoIDs.resize(3);
    PhotoGroup lone = burst;
    lone.photoIDs.resize(1);

    EXPECT_EQ(GridCellPresenter::caption("IMG_4821.JPG", nullptr), QStringLiteral("4821"));
    EXPECT_EQ(GridCellPresenter::caption("IMG_4821.JPG", &burst), QStringLiteral("4821 · rajada"));
    EXPECT_EQ(GridCellPresenter::caption("IMG_4821.JPG", &duplicates), QStringLiteral("4821 · 3 parecidas"));
    EXPECT_EQ(GridCellPresenter::stackOf(&lone), nullptr) << "a group of one is no stack";
    EXPECT_EQ(GridCellPresenter::stackOf(&burst), &burst);
    EXPECT_EQ(GridCellPresenter::stackOf(nullptr), nullptr);
}

TEST(GridCellPresenter, IssueDotFollowsTheIssueRuleAndTheAnalysisState) {
    using Dot = GridCellPresenter::IssueDot;
    // Each case starts from a photo that is not analysing and applies one change, so that change
    // alone decides the dot.
    const auto photo = [](auto change) {
        PhotoItem p;
        p.isAnalyzing = false;
        change(p);
        return p;
    };
    const struct {
        const char* name;
        PhotoItem item;
        Dot dot;
    } cases[] = {
        {"analysing", photo([](PhotoItem& p) {
             p.isAnalyzing = true;
             p.hasClosedEyes = true;
         }),
         Dot::spinner},
        {"clean", photo([](PhotoItem&) {}), Dot::none},
        {"failed analysis", photo([](PhotoItem& p) { p.analysisError = QStringLiteral("x"); }), Dot::warn},
        {"closed eyes", photo([](PhotoItem& p) { p.hasClosedEyes = true; }), Dot::bad},
        {"out of focus and dark", photo([](PhotoItem& p) { p.isOutOfFocus = p.isTooDark = true; }), Dot::bad},
        {"tilted", photo([](PhotoItem& p) { p.isTilted = true; }), Dot::warn},
        {"unwanted expression", photo([](PhotoItem& p) { p.expression = PhotoExpression::unwanted; }),
         Dot::warn},
        {"mixed expression", photo([](PhotoItem& p) { p.expression = PhotoExpression::mixed; }), Dot::none},
    };
    // The table shows the order of the rules: analysing wins over closed eyes, a failed analysis
    // warns, closed eyes or out-of-focus-and-dark are bad, tilt and an unwanted expression warn,
    // and a mixed expression shows no dot.
    for (const auto& c : cases) EXPECT_EQ(GridCellPresenter::issueDot(c.item), c.dot) << c.name;

    // cases[2] is the failed-analysis photo. Its label is the file name followed by a fixed phrase
    // for the failure, not the error string "x".
    PhotoItem failed = cases[2].item;
    failed.url = QUrl::fromLocalFile("/f/IMG_1.JPG");
    EXPECT_EQ(GridCellPresenter::accessibleLabel(failed), QStringLiteral("IMG_1.JPG, Erro na análise"));
}

}  // namespace
