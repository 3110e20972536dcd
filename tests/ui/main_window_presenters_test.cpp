// The main window's presenters: texts, counts, enabled rules and visibility as
// pure functions of model state.

#include <gtest/gtest.h>
#include <QTimeZone>
#include <cmath>
#include <limits>

#include "ui/kit/progress_track.h"
#include "ui/main_window/ai_preselect_presenter.h"
#include "ui/main_window/content_presenter.h"
#include "ui/main_window/sidebar_presenter.h"
#include "ui/main_window/strip_presenter.h"
#include "ui/main_window/toolbar_presenter.h"

namespace {

// An absent folder name falls back to the app's default title, while a present name is shown as
// given. An empty name is not replaced, so only std::nullopt selects the fallback.
TEST(ContentPresenter, TitleAndSubtitleFollowTheFolderAndItsFirstPhoto) {
    EXPECT_EQ(ContentPresenter::title(std::nullopt), QStringLiteral("Vantelio"));
    EXPECT_EQ(ContentPresenter::title(QStringLiteral("Casamento Ana")), QStringLiteral("Casamento Ana"));
    EXPECT_EQ(ContentPresenter::title(QString()), QString());  // an empty name stays empty

    // With no photos and no date the subtitle is a fixed tagline. A count uses a dot as thousands
    // separator, so 1234 becomes "1.234". A capture date is appended after a middle dot.
    EXPECT_EQ(ContentPresenter::toolbarSubtitle(0, std::nullopt),
              QStringLiteral("Triagem para casamento e evento"));
    EXPECT_EQ(ContentPresenter::toolbarSubtitle(1234, std::nullopt), QStringLiteral("1.234 fotos"));
    // The date is noon in the system time zone, which leaves hours of margin on either side of the
    // expected day.
    const QDateTime noon(QDate(2024, 5, 12), QTime(12, 0), QTimeZone::systemTimeZone());
    EXPECT_EQ(ContentPresenter::toolbarSubtitle(3, noon), QStringLiteral("3 fotos · 12 de mai. de 2024"));
}

// The strips need the filter bar and photos, and the sidebar needs a visible column and photos.
// With no photos neither shows, whatever the other flag says.
TEST(ContentPresenter, StripsAndSidebarNeedPhotos) {
    // Each case holds the inputs of both rules plus the photo flag, and the expected strip and
    // sidebar visibility.
    struct Case {
        bool filterBar;
        ColumnVisibility column;
        bool photos;
        bool strips;
        bool sidebar;
    };
    const Case cases[] = {
        {true, ColumnVisibility::all, false, false, false},
        {true, ColumnVisibility::all, true, true, true},
        {false, ColumnVisibility::all, true, false, true},
        {true, ColumnVisibility::detailOnly, true, true, false},
        {false, ColumnVisibility::detailOnly, true, false, false},
    };
    // showsTopStrips reads only filterBar and photos, and showsSidebar reads only column and
    // photos, so one table drives both checks.
    for (const Case& c : cases) {
        EXPECT_EQ(ContentPresenter::showsTopStrips(c.filterBar, c.photos), c.strips);
        EXPECT_EQ(ContentPresenter::showsSidebar(c.column, c.photos), c.sidebar);
    }
}

// The fraction is done over total for the current stage. Faces uses the first pair (3/12 = 0.25),
// grouping uses the second pair (2/8 = 0.25), and idle reads the faces pair (5/10 = 0.5).
TEST(StripPresenter, StageBarValueAndTextByStage) {
    using S = StripPresenter::Stage;
    struct Case {
        S stage;
        double fraction;
        const char* text;
    };
    // An empty faces stage (0 of 0) gives 0, but an empty grouping stage gives 1.0. A done count
    // above the total is not clamped: 1500 of 1234 gives about 1.216, and the text shows the raw
    // numbers.
    const Case cases[] = {
        {{AnalysisStage::faces, 3, 12, 0, 0}, 0.25, "Olhos e foco 3/12"},
        {{AnalysisStage::faces, 0, 0, 0, 0}, 0.0, "Olhos e foco 0/0"},
        {{AnalysisStage::idle, 5, 10, 9, 9}, 0.5, "Olhos e foco 5/10"},
        {{AnalysisStage::grouping, 10, 10, 2, 8}, 0.25, "Rajadas e pessoas 2/8"},
        {{AnalysisStage::grouping, 10, 10, 0, 0}, 1.0, "Rajadas e pessoas 0/0"},
        {{AnalysisStage::faces, 1500, 1234, 0, 0}, 1500.0 / 1234.0, "Olhos e foco 1500/1234"},
    };
    // The expected text is streamed into the fraction check, so a failing row names its stage.
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(StripPresenter::progressFraction(c.stage), c.fraction) << c.text;
        EXPECT_EQ(StripPresenter::progressText(c.stage), QString::fromUtf8(c.text));
    }
}

// The seen count is the total minus the unmarked photos: 2000 − 1400 = 600. Each share divides by
// the total: 300/2000 = 0.15 picked and 200/2000 = 0.1 rejected.
TEST(StripPresenter, CountersComeFromOneCountOfTheFilters) {
    FilterCounts counts;
    counts.picked = 300;
    counts.rejected = 200;
    counts.unmarked = 1400;
    const auto c = StripPresenter::counters(2000, counts);
    EXPECT_EQ(c.seen, 600);
    EXPECT_DOUBLE_EQ(c.pickedShare, 0.15);
    EXPECT_DOUBLE_EQ(c.rejectedShare, 0.1);
    // The total in the suffix gets the dot thousands separator: 2000 shows as "2.000".
    EXPECT_EQ(StripPresenter::seenSuffix(2000), QStringLiteral("de 2.000 vistas"));

    // A zero total yields zero shares and a zero seen count rather than a division by zero.
    const auto empty = StripPresenter::counters(0, FilterCounts{});
    EXPECT_EQ(empty.seen, 0);
    EXPECT_EQ(empty.pickedShare, 0);
    EXPECT_EQ(empty.rejectedShare, 0);
}

// segments clamps each share into 0…1 and then limits rejected to what picked leaves. For example,
// 0.7 and 0.6 draw 0.7 and 0.3, and 1.4 draws a full bar with no room for rejected. Negative
// shares and NaN draw 0.
TEST(ProgressTrack, TrackPartsNeverOverflow) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double picked, rejected, drawnPicked, drawnRejected;
    };
    const Case cases[] = {
        {0.3, 0.2, 0.3, 0.2},  {0.7, 0.6, 0.7, 0.3}, {1.4, 0.5, 1.0, 0.0},
        {-0.2, 0.5, 0.0, 0.5}, {0.5, -1, 0.5, 0.0},  {nan, nan, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        const auto t = ProgressTrack::segments(c.picked, c.rejected);
        EXPECT_DOUBLE_EQ(t.picked, c.drawnPicked);
        // Rejected is compared within a tolerance because 1 − 0.7 is not exactly 0.3 in binary
        // floating point.
        EXPECT_NEAR(t.rejected, c.drawnRejected, 1e-12);
    }
}

TEST(StripPresenter, NoticesStackRestoredThenAIThenExport) {
    using K = StripPresenter::NoticeKind;
    // The arguments are the restored count, the pre-selection status, the export status, the
    // current filter and the AI-picked count. Zero and nullopt everywhere give no notices.
    EXPECT_TRUE(StripPresenter::notices(0, std::nullopt, std::nullopt, PhotoFilter::all, 0).empty());

    const auto all = StripPresenter::notices(1234, QStringLiteral("IA marcou 3 foto(s)."),
                                             QStringLiteral("Copiadas 3 foto(s)."), PhotoFilter::aiPicked, 3);
    ASSERT_EQ(all.size(), 3u);
    // The restored count is written as plain digits (1234), unlike the dotted counts used in the
    // subtitle and toolbar.
    EXPECT_EQ(all[0].kind, K::restored);
    // Plain digits inside the sentence.
    EXPECT_EQ(all[0].text, QStringLiteral("Marcas da última vez restauradas: 1234 foto(s)."));
    EXPECT_EQ(all[0].symbol, QStringLiteral("clock.arrow.circlepath"));
    EXPECT_EQ(all[1].kind, K::preselect);
    // The promote link is offered because the filter is aiPicked and the AI-picked count, 3, is
    // above zero.
    EXPECT_TRUE(all[1].offersPromote);
    EXPECT_EQ(all[2].kind, K::exportStatus);
    EXPECT_EQ(all[2].symbol, QStringLiteral("square.and.arrow.up"));

    // What happened to the marks' file stacks above the others.
    const auto withSession = StripPresenter::notices(2, std::nullopt, std::nullopt, PhotoFilter::all, 0,
                                                     QStringLiteral("Não consegui gravar as marcas."));
    // The optional sixth argument is the session message. Its notice comes before the restored
    // one.
    ASSERT_EQ(withSession.size(), 2u);
    EXPECT_EQ(withSession[0].kind, K::session);
    EXPECT_EQ(withSession[0].symbol, QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_EQ(withSession[0].text, QStringLiteral("Não consegui gravar as marcas."));
    EXPECT_EQ(withSession[1].kind, K::restored);

    // The promote link needs the AI filter and an AI pick.
    EXPECT_FALSE(
        StripPresenter::notices(0, QStringLiteral("x"), std::nullopt, PhotoFilter::all, 3)[0].offersPromote);
    // Either condition alone leaves the link off. An AI-picked count under the "all" filter does
    // not offer it, and neither does the aiPicked filter with a count of zero.
    EXPECT_FALSE(StripPresenter::notices(0, QStringLiteral("x"), std::nullopt, PhotoFilter::aiPicked, 0)[0]
                     .offersPromote);
}

// Searches every section for the filter's row. A missing row records a non-fatal failure and
// returns a default Row, so the caller's checks still run against it.
SidebarPresenter::Row findRow(const std::vector<SidebarPresenter::Section>& sections, PhotoFilter filter) {
    for (const auto& s : sections)
        for (const auto& r : s.rows)
            if (r.filter == filter) return r;
    ADD_FAILURE() << "no row";
    return {};
}

TEST(SidebarPresenter, EveryFilterHasOneRowInItsSection) {
    // Default figures have every count at zero. Rows are still built for filters that would not be
    // listed.
    const auto sections = SidebarPresenter::sections({}, PhotoFilter::all);
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].heading, QStringLiteral("VER"));
    EXPECT_EQ(sections[1].heading, QStringLiteral("PRECISA DE ATENÇÃO"));
    EXPECT_EQ(sections[2].heading, QStringLiteral("AGRUPADAS"));
    QList<PhotoFilter> seen;
    for (const auto& s : sections)
        for (const auto& r : s.rows) seen << r.filter;
    seen << SidebarPresenter::aiRow({}, PhotoFilter::all).filter;
    // The three sections plus the separate AI row hold 19 rows. The loop below requires each
    // PhotoFilter case to occur exactly once, so together the two checks allow no duplicate and no
    // extra row.
    EXPECT_EQ(seen.size(), 19);
    for (const PhotoFilter f : allCases<PhotoFilter>())
        EXPECT_EQ(seen.count(f), 1) << qPrintable(rawValue(f));
}

TEST(SidebarPresenter, ListingAccentAndSelectionFollowCountsAndTheCurrentFilter) {
    SidebarPresenter::Figures figures;
    figures.photoCount = 40;
    figures.counts.picked = 2;
    figures.counts.lookingAway = 5;
    figures.counts.rated = 1;
    figures.counts.closedEyes = 0;
    figures.burstGroupCount = 3;

    struct Case {
        PhotoFilter filter;
        PhotoFilter current;
        bool listed;
        bool accent;
        bool selected;
    };
    // These rows cover two listing rules. Some filters are listed only when counted or current,
    // and others are listed at any count. selected is simply filter == current. Closed eyes at 0
    // has no accent, picked at 2 has one, and rated at 1 has none.
    const Case cases[] = {
        // Listed only while counted or current.
        {PhotoFilter::uncertainEyes, PhotoFilter::all, false, false, false},
        {PhotoFilter::uncertainEyes, PhotoFilter::uncertainEyes, true, false, true},
        {PhotoFilter::cropped, PhotoFilter::all, false, false, false},
        {PhotoFilter::tilted, PhotoFilter::all, false, false, false},
        {PhotoFilter::unwanted, PhotoFilter::all, false, false, false},
        {PhotoFilter::smiling, PhotoFilter::smiling, true, false, true},
        // Always listed, even at 0.
        {PhotoFilter::lookingAway, PhotoFilter::all, true, false, false},
        {PhotoFilter::duplicates, PhotoFilter::all, true, false, false},
        {PhotoFilter::bursts, PhotoFilter::all, true, false, false},
        {PhotoFilter::people, PhotoFilter::all, true, false, false},
        {PhotoFilter::closedEyes, PhotoFilter::all, true, false, false},
        // Accent only where the table says so, and only above 0.
        {PhotoFilter::picked, PhotoFilter::picked, true, true, true},
        {PhotoFilter::rated, PhotoFilter::all, true, false, false},
    };
    for (const Case& c : cases) {
        const auto row = findRow(SidebarPresenter::sections(figures, c.current), c.filter);
        SCOPED_TRACE(rawValue(c.filter).toStdString());
        EXPECT_EQ(row.listed, c.listed);
        EXPECT_EQ(row.accent, c.accent);
        EXPECT_EQ(row.isSelected, c.selected);
    }
    // The bursts row shows burstGroupCount (3), not a photo count, and the "all" row shows
    // photoCount (40).
    EXPECT_EQ(findRow(SidebarPresenter::sections(figures, PhotoFilter::all), PhotoFilter::bursts).count, 3);
    EXPECT_EQ(findRow(SidebarPresenter::sections(figures, PhotoFilter::all), PhotoFilter::all).count, 40);

    // The AI row is built by aiRow, outside the sections. With 4 AI picks and aiPicked current it
    // is accented, selected and listed.
    figures.counts.aiPicked = 4;
    const auto ai = SidebarPresenter::aiRow(figures, PhotoFilter::aiPicked);
    EXPECT_EQ(ai.title, QStringLiteral("Sugestão da IA"));
    EXPECT_TRUE(ai.accent && ai.isSelected && ai.listed);
}

// burstGroupCount counts groups of the burst kind only. Three burst groups of five photos give 3,
// not 15, and the two duplicate groups are ignored.
TEST(SidebarPresenter, BurstRowCountsGroupsNotPhotos) {
    std::vector<PhotoGroup> groups(5);
    for (int i = 0; i < 5; ++i) {
        groups[i].kind = i < 3 ? PhotoGroupKind::burst : PhotoGroupKind::duplicate;
        groups[i].photoIDs.resize(5);
    }
    EXPECT_EQ(SidebarPresenter::burstGroupCount(groups), 3);
    EXPECT_EQ(SidebarPresenter::personDetail(12, 30), QStringLiteral("12 fotos · 30 rostos"));
    EXPECT_TRUE(SidebarPresenter::showsPeople(PhotoFilter::people));
    EXPECT_FALSE(SidebarPresenter::showsPeople(PhotoFilter::all));
}

// While processing, running is refused and the line asks to wait, whatever the counts. With
// nothing analysed it is refused too. Otherwise the line reports matches of analysed in plain
// digits (1234, not "1.234").
TEST(AIPreselectPresenter, LiveLineAndRunRule) {
    struct Case {
        bool processing;
        std::int64_t analysed, matches;
        const char* line;
        bool canRun;
    };
    const Case cases[] = {
        {true, 120, 37, "Espere a análise terminar para pré-selecionar.", false},
        {false, 0, 0, "Nenhuma foto analisada ainda.", false},
        {false, 120, 37, "Vai marcar 37 de 120 fotos analisadas. Nada vai para pasta.", true},
        {false, 1500, 1234, "Vai marcar 1234 de 1500 fotos analisadas. Nada vai para pasta.", true},
    };
    for (const Case& c : cases) {
        const auto s = AIPreselectPresenter::status(c.processing, c.analysed, c.matches);
        EXPECT_EQ(s.line, QString::fromUtf8(c.line));
        EXPECT_EQ(s.canRun, c.canRun);
    }
}

// The slider moves in steps of 0.05. For example, 0.35 sits at position 7, and minScoreAt(7) gives
// it back. Scores are capped at 0.8 from position 16 up, and out-of-range input maps to the ends,
// with 2.0 at kSliderSteps and NaN at 0.
TEST(AIPreselectPresenter, SliderStepsAndValueText) {
    using namespace AIPreselectPresenter;
    EXPECT_EQ(sliderPosition(0.35), 7);
    EXPECT_EQ(minScoreAt(7), 0.35);
    EXPECT_EQ(minScoreAt(16), 0.8);
    EXPECT_EQ(minScoreAt(99), 0.8);
    EXPECT_EQ(sliderPosition(2.0), kSliderSteps);
    EXPECT_EQ(sliderPosition(std::nan("")), 0);
    // Each position's text is its score as a whole percentage, p × 5, so position 7 reads "35".
    for (int p = 0; p <= kSliderSteps; ++p) EXPECT_EQ(minScoreText(minScoreAt(p)), QString::number(p * 5));
    // 0.125 is 12.5 percent, which rounds up to "13".
    EXPECT_EQ(minScoreText(0.125), QStringLiteral("13"));  // halves away from zero
}

// Each switch holds a pointer to a bool member, and all.*(s.field) toggles that member on the
// options being built.
TEST(AIPreselectPresenter, EveryOptionHasExactlyOneSwitchOrTheSlider) {
    AIPreselectOptions all;
    int switches = 0;
    for (const auto& section : AIPreselectPresenter::switchSections())
        for (const auto& s : section.switches) {
            all.*(s.field) = !(all.*(s.field));
            ++switches;
        }
    // Flipping each switch once flips every Boolean field: none is bound twice or missing.
    AIPreselectOptions flipped = AIPreselectOptions::defaults();
    for (bool AIPreselectOptions::*f :
         {&AIPreselectOptions::skipClosedEyes, &AIPreselectOptions::skipUncertainEyes,
          &AIPreselectOptions::skipOutOfFocus, &AIPreselectOptions::skipTooDark,
          &AIPreselectOptions::skipTooBright, &AIPreselectOptions::skipLookingAway,
          &AIPreselectOptions::skipCropped, &AIPreselectOptions::skipTilted,
          &AIPreselectOptions::skipUnwanted, &AIPreselectOptions::requireSmile,
          &AIPreselectOptions::requirePeople, &AIPreselectOptions::keepBestBurst,
          &AIPreselectOptions::keepBestDuplicate, &AIPreselectOptions::replaceExisting})
        flipped.*f = !(flipped.*f);
    EXPECT_EQ(all, flipped);
    // The switch count equals the 14 Boolean fields listed above.
    EXPECT_EQ(switches, 14);
}

// The button is disabled when the first argument is off or the second is on. With the third on it
// stays enabled, and its help says the run waits for the analysis.
TEST(ToolbarPresenter, ButtonsFollowPhotosReadingAnalysisAndExports) {
    EXPECT_FALSE(ToolbarPresenter::aiButton(false, false, false).enabled);
    EXPECT_FALSE(ToolbarPresenter::aiButton(true, true, false).enabled);
    const auto running = ToolbarPresenter::aiButton(true, false, true);
    EXPECT_TRUE(running.enabled);
    EXPECT_EQ(running.help,
              QStringLiteral("Pode escolher os critérios agora; a pré-seleção só roda quando a análise "
                             "terminar."));
    EXPECT_EQ(ToolbarPresenter::aiButton(true, false, false).help,
              QStringLiteral("Marca as melhores fotos neste app, sem copiar para pasta."));

    // The Lightroom button needs a count above zero and the second flag off. lightroomCount hides
    // a zero count and dots larger ones, so 1234 shows as "1.234".
    EXPECT_FALSE(ToolbarPresenter::lightroomButton(0, false).enabled);
    EXPECT_FALSE(ToolbarPresenter::lightroomButton(3, true).enabled);
    EXPECT_TRUE(ToolbarPresenter::lightroomButton(3, false).enabled);
    EXPECT_EQ(ToolbarPresenter::lightroomCount(0), std::nullopt);
    EXPECT_EQ(ToolbarPresenter::lightroomCount(1234), QStringLiteral("1.234"));
}

TEST(ToolbarPresenter, MainMenuEntriesAndTheirRules) {
    using E = ToolbarPresenter::Entry;
    // Collects the enabled entries in menu order, so each comparison checks both the rules and the
    // order.
    auto enabledOf = [](const CommandState& s) {
        QList<E> out;
        for (const auto& item : ToolbarPresenter::mainMenu(s))
            if (item.enabled) out << item.entry;
        return out;
    };
    const CommandState empty;
    // With a default CommandState only opening a folder, the shortcuts and the settings are
    // enabled.
    EXPECT_EQ(enabledOf(empty), (QList<E>{E::openFolder, E::shortcuts, E::settings}));

    CommandState loaded;
    // With photos, filtered photos, export candidates, picks and a rating, every one of the ten
    // entries is enabled.
    loaded.hasPhotos = loaded.hasFilteredPhotos = loaded.hasExportCandidates = true;
    loaded.pickedCount = 2;
    loaded.ratedCount = 1;
    EXPECT_EQ(enabledOf(loaded),
              (QList<E>{E::openFolder, E::pickAllInFilter, E::clearPreselection, E::exportPreselection,
                        E::writeXMP, E::copyNames, E::saveReport, E::summary, E::shortcuts, E::settings}));

    CommandState exporting = loaded;
    exporting.isExporting = true;
    exporting.filter = PhotoFilter::picked;
    // Exporting under the picked filter turns off three entries: pick all in filter, export
    // pre-selection and write XMP.
    EXPECT_EQ(enabledOf(exporting), (QList<E>{E::openFolder, E::clearPreselection, E::copyNames,
                                              E::saveReport, E::summary, E::shortcuts, E::settings}));

    const auto menu = ToolbarPresenter::mainMenu(loaded);
    // Thirteen items are ten entries plus separators at 1, 4 and 9. Item 5 is the export entry,
    // whose verb follows exportMode.
    ASSERT_EQ(menu.size(), 13u);
    EXPECT_EQ(menu[5].title, QStringLiteral("Copiar pré-seleção…"));
    loaded.exportMode = ExportMode::move;
    EXPECT_EQ(ToolbarPresenter::mainMenu(loaded)[5].title, QStringLiteral("Mover pré-seleção…"));
    EXPECT_TRUE(menu[1].isSeparator() && menu[4].isSeparator() && menu[9].isSeparator());
    EXPECT_EQ(menu[12].title, QStringLiteral("Configuração…"));
}

}  // namespace
