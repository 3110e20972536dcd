/*
 * Tests the presenter functions behind the loupe and the detail workspace. These cover info lines
 * and the time pill taken from a photo, the choice of bottom bar and zoom controls for a LoupeZoom
 * state, face-box colours, action-bar chip texts, and the content choice and empty-state texts of
 * the detail workspace. Photos and analyses are built with the workspace_test helpers.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "ui/kit/color.h"
#include "ui/kit/system_color.h"
#include "ui/main_window/detail_workspace_presenter.h"
#include "ui/workspace/action_bar_chips.h"
#include "ui/workspace/loupe_presenter.h"
#include "workspace_test_support.h"

namespace {

using namespace workspace_test;

// The fixture only inherits DefaultSettings, so each LoupePresenter test starts from those
// settings.
class LoupePresenterTest : public DefaultSettings {};

TEST_F(LoupePresenterTest, PillAndInfoLinesComeFromThePhoto) {
    PhotoItem item = analysedPhoto(analysis({face(true), face(true)}, "DSC_0042.JPG"));
    item.capturedAt = QDateTime(QDate(2024, 5, 18), QTime(16, 7, 9));
    const auto lines = LoupePresenter::infoLines(item);
    EXPECT_EQ(lines.fileName, "DSC_0042.JPG");
    EXPECT_EQ(lines.captureTime, item.captureTimeText());
    // The pill keeps hours and minutes only. A capture at 16:07:09 shows as "16:07".
    EXPECT_EQ(LoupePresenter::pillTime(item), "16:07");
    ASSERT_TRUE(lines.scoreLine);
    // The score line has two decimals and then the face count, which is 2 here.
    EXPECT_TRUE(
        QRegularExpression("^Score [01]\\.\\d\\d · 2 rosto\\(s\\)$").match(*lines.scoreLine).hasMatch())
        << lines.scoreLine->toStdString();
    EXPECT_EQ(lines.verdict, item.verdictText());

    // A photo still pending has no capture time, no score line and no pill. Only the file name and
    // verdict remain.
    PhotoItem pending = pendingPhoto();
    const auto bare = LoupePresenter::infoLines(pending);
    EXPECT_FALSE(bare.captureTime);
    EXPECT_FALSE(bare.scoreLine);
    EXPECT_FALSE(LoupePresenter::pillTime(pending));

    // Removing every face keeps the score line, with a count of 0.
    item.analysis->faces.clear();
    EXPECT_TRUE(LoupePresenter::infoLines(item).scoreLine->endsWith(" · 0 rosto(s)"));
}

// The switch happens between 1.01 and 1.02. At the fitted scale or at 1.01 the group note shows,
// or nothing if there is no note. At 1.02 the zoom controls replace it.
TEST_F(LoupePresenterTest, BottomShowsControlsWhenZoomedElseTheGroupNote) {
    LoupeZoom zoom;
    const std::optional<QString> note = QStringLiteral("Rajada · 3 fotos");
    EXPECT_EQ(LoupePresenter::bottomBar(zoom, note), LoupePresenter::BottomBar::groupNote);
    EXPECT_EQ(LoupePresenter::bottomBar(zoom, std::nullopt), LoupePresenter::BottomBar::nothing);
    zoom.setScale(1.01);
    EXPECT_EQ(LoupePresenter::bottomBar(zoom, note), LoupePresenter::BottomBar::groupNote);
    zoom.setScale(1.02);
    EXPECT_EQ(LoupePresenter::bottomBar(zoom, note), LoupePresenter::BottomBar::controls);
}

TEST_F(LoupePresenterTest, ControlsEnableByScaleAndOfferFaceControlsOnlyWithFaces) {
    const PhotoItem withFaces = analysedPhoto(analysis({face(true)}));
    const PhotoItem noFaces = analysedPhoto(analysis({}));
    const PhotoItem pending = pendingPhoto();

    LoupeZoom zoom;
    zoom.zoomIn();
    auto c = LoupePresenter::controls(zoom, withFaces);
    EXPECT_EQ(c.percent, "125%");
    EXPECT_TRUE(c.zoomOutEnabled && c.zoomInEnabled && c.fitEnabled && c.showsFaceControls);

    // From 1.25 the first toggle resets to 1, because it is above the 1.05 toggle threshold. The
    // second toggle then zooms to the plain 2.5, which reads as 250%.
    zoom.toggleZoom();
    zoom.toggleZoom();
    EXPECT_EQ(LoupePresenter::controls(zoom, withFaces).percent, "250%");
    zoom.setScale(8);
    c = LoupePresenter::controls(zoom, noFaces);
    EXPECT_EQ(c.percent, "800%");
    // At 8, the maximum scale, zooming in is disabled.
    EXPECT_FALSE(c.zoomInEnabled);
    EXPECT_FALSE(c.showsFaceControls);
    EXPECT_FALSE(LoupePresenter::controls(zoom, pending).showsFaceControls);

    // At scale 1 with no pan, zoom out and fit are both disabled.
    zoom.setScale(1);
    c = LoupePresenter::controls(zoom, withFaces);
    EXPECT_FALSE(c.zoomOutEnabled);
    EXPECT_FALSE(c.fitEnabled);
    zoom.setScale(1.5);
    zoom.dragChanged({4, 0});
    // The pinch scales from the gesture's start: 1.5 × 0.1 = 0.15, clamped to 1. Fit stays enabled
    // because the (4, 0) pan survives.
    zoom.magnifyChanged(0.1);  // back to 1 by pinching: the pan stays
    EXPECT_TRUE(LoupePresenter::controls(zoom, withFaces).fitEnabled);
}

TEST_F(LoupePresenterTest, FaceBoxColourFollowsTheFacesEyes) {
    SharpnessMeasurement sharp;
    sharp.landmarksReliable = true;
    FaceMeasurement uncertain = face(true);
    // The lids read as closed but the pupils are seen, which makes the face uncertain and gives
    // the orange box.
    for (EyeMeasurement& e : uncertain.eyes) e.ear = 0.1, e.pupilVisible = true;  // closed lids, pupil seen
    FaceMeasurement unreadable = face(true);
    unreadable.confidence = 0.05f;

    using Style = LoupePresenter::FaceBoxStyle;
    EXPECT_EQ(LoupePresenter::faceBoxStyle(face(true), sharp, false), (Style{Color::white(0.85), 1.5}));
    EXPECT_EQ(LoupePresenter::faceBoxStyle(face(false), sharp, false), (Style{SystemColor::red(), 1.5}));
    EXPECT_EQ(LoupePresenter::faceBoxStyle(uncertain, sharp, false), (Style{SystemColor::orange(), 1.5}));
    EXPECT_EQ(LoupePresenter::faceBoxStyle(unreadable, sharp, false), (Style{Color::white(0.45), 1.5}));
    // When the last argument is true, the box is yellow and 3 wide whatever the eyes show.
    EXPECT_EQ(LoupePresenter::faceBoxStyle(face(false), sharp, true), (Style{SystemColor::yellow(), 3}));
    EXPECT_EQ(LoupePresenter::groupNoteDot(true), Color::good());
    EXPECT_EQ(LoupePresenter::groupNoteDot(false), Color::textSecondary());
}

TEST(ActionBarChips, KeysHighlightsAndTextsFollowTheMarks) {
    PhotoItem item = pendingPhoto();
    auto chips = ActionBarChips::of(item, false);
    // Each chip compares as key, active flag, current text and the list of its texts. The second
    // argument of of sets the auto-advance chip's active flag.
    EXPECT_EQ(chips.pick, (ActionBarChip{"P", false, "Sinalizar", {"Sinalizar", "Sinalizada"}}));
    EXPECT_EQ(chips.reject, (ActionBarChip{"X", false, "Rejeitar", {"Rejeitar", "Rejeitada"}}));
    EXPECT_EQ(chips.clear, (ActionBarChip{"U", false, "Limpar", {"Limpar"}}));
    EXPECT_EQ(chips.stars.key, "1–5");
    EXPECT_EQ(chips.labels.key, "6–9");
    EXPECT_EQ(chips.autoAdvance, (ActionBarChip{"Shift", false, "Avanço automático", {"Avanço automático"}}));
    EXPECT_EQ(chips.zoom, (ActionBarChip{"Espaço", false, "Zoom", {"Zoom"}}));

    item.isPicked = true;
    item.isRejected = true;
    chips = ActionBarChips::of(item, true);
    EXPECT_EQ(chips.pick, (ActionBarChip{"P", true, "Sinalizada", {"Sinalizar", "Sinalizada"}}));
    EXPECT_EQ(chips.reject, (ActionBarChip{"X", true, "Rejeitada", {"Rejeitar", "Rejeitada"}}));
    EXPECT_TRUE(chips.autoAdvance.isActive);
}

// The cases follow a priority order. Reading a folder beats everything, then the summary, then no
// items gives the welcome. In grid mode, a filtered set shows the grid and a lone current photo
// shows the loupe. Compare and loupe modes need a current photo or ask for one.
TEST(DetailWorkspacePresenter, ChoosesTheFirstPresentationThatHolds) {
    using DetailWorkspacePresenter::Content;
    using M = DetailMode;
    const struct {
        DetailWorkspacePresenter::State state;  // reading, summary, items, mode, filtered, current
        Content expected;
    } cases[] = {
        {{true, true, true, M::grid, true, true}, Content::readingFolder},
        {{false, true, true, M::grid, true, true}, Content::summary},
        {{false, true, false, M::loupe, false, false}, Content::welcome},
        {{false, false, true, M::grid, true, false}, Content::grid},
        {{false, false, true, M::grid, false, true}, Content::loupe},
        {{false, false, true, M::grid, false, false}, Content::filterEmpty},
        {{false, false, true, M::compare, true, true}, Content::compare},
        {{false, false, true, M::compare, true, false}, Content::selectPhoto},
        {{false, false, true, M::loupe, true, true}, Content::loupe},
        {{false, false, true, M::loupe, true, false}, Content::selectPhoto},
        {{false, false, false, M::compare, false, false}, Content::welcome},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(DetailWorkspacePresenter::content(cases[i].state), cases[i].expected) << "case " << i;
}

// A given message replaces the default welcome text. The filter-empty text quotes the filter's
// title.
TEST(DetailWorkspacePresenter, EmptyStateTexts) {
    EXPECT_EQ(DetailWorkspacePresenter::welcomeMessage(std::nullopt),
              "Triagem para casamento e evento. Abra uma pasta de JPEG ou RAW para começar.");
    EXPECT_EQ(
        DetailWorkspacePresenter::welcomeMessage(QStringLiteral("Nenhuma imagem JPEG/RAW encontrada em X.")),
        "Nenhuma imagem JPEG/RAW encontrada em X.");
    EXPECT_EQ(DetailWorkspacePresenter::filterEmptyDescription(PhotoFilter::closedEyes),
              QStringLiteral("Nenhuma imagem corresponde a “") + title(PhotoFilter::closedEyes) + "”.");
}

}  // namespace
