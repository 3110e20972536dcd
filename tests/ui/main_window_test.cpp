// The main window against a real model: strips, notices, the sidebar and the
// toolbar follow the model as it changes; drops; the AI pre-selection sheet.

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

#include "commands/library_commands.h"
#include "library/model_test_access.h"
#include "library/workspace_state.h"
#include "platform/desktop/fake_desktop.h"
#include "settings/analysis_store.h"
#include "support/wait_until.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/legend_dot.h"
#include "ui/kit/line_limited_label.h"
#include "ui/kit/person_face.h"
#include "ui/kit/progress_track.h"
#include "ui/main_window/ai_preselect_sheet.h"
#include "ui/main_window/content_view.h"
#include "ui/main_window/filter_row.h"
#include "ui/main_window/filter_sidebar.h"
#include "ui/main_window/framed_button.h"
#include "ui/main_window/main_toolbar.h"
#include "ui/main_window/mode_switch.h"
#include "ui/main_window/notice_strip.h"
#include "ui/main_window/person_row.h"
#include "ui/main_window/progress_strip.h"
#include "ui_test_support.h"

namespace {

using Access = LibraryModelTestAccess;
using StripPresenter::NoticeKind;

// Builds one photo with a fresh id and a zero-padded file name (i = 7 gives IMG_0007.jpg). Its
// capture time is i seconds after 10:00 on the same day. An analysed photo gets an empty
// ImageAnalysis and isAnalyzing off; an unanalysed one has no analysis and stays marked as
// analysing.
PhotoItem analysedPhoto(int i, bool analysed = true, double score = 0.9) {
    PhotoItem p;
    p.id = QUuid::createUuid();
    p.url = QUrl::fromLocalFile(QStringLiteral("/fotos/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
    // Every photo shares one day, so the subtitle shows a single date.
    p.capturedAt = QDateTime(QDate(2024, 5, 12), QTime(10, 0).addSecs(i));
    p.isAnalyzing = !analysed;
    if (analysed) p.analysis = ImageAnalysis{};
    // The default score of 0.9 lies above the sheet's default minimum of 35%, so analysed photos
    // pass on score.
    p.combinedScore = score;
    return p;
}

std::vector<PhotoItem> photos(int n) {
    std::vector<PhotoItem> rows;
    for (int i = 0; i < n; ++i) rows.push_back(analysedPhoto(i));
    return rows;
}

// Members are declared model, desktop, then commands, so commands is built after the two objects
// it takes and destroyed before them. The view is created per test in SetUp.
class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ui_test::applyTheme();
        // Stores the default AI options before every test, so options stored by one sheet test do
        // not carry into the next.
        AIPreselectOptions::save(AIPreselectOptions::defaults());
        view = std::make_unique<ContentView>(model, commands, nullptr, ContentView::Hooks{});
        view->resize(1280, 800);
    }
    // The view is built on the model and commands, so it goes first. Commands then shut down
    // before the model.
    void TearDown() override {
        view.reset();
        commands.shutdown();
        model.shutdown();
    }

    LibraryModel model;
    FakeDesktop desktop;
    LibraryCommands commands{model, desktop};
    std::unique_ptr<ContentView> view;
};

// Without items the title and subtitle fall back to their defaults, and the mode switch and both
// toolbar buttons are disabled.
TEST_F(MainWindowTest, AnEmptyLibraryHidesStripsAndSidebarWithItsControlsOff) {
    EXPECT_FALSE(view->showsTopStrips());
    EXPECT_FALSE(view->showsSidebar());
    EXPECT_EQ(view->toolbar()->title(), QStringLiteral("Vantelio"));
    EXPECT_EQ(view->toolbar()->subtitle(), QStringLiteral("Triagem para casamento e evento"));
    EXPECT_FALSE(view->toolbar()->modeSwitch()->isEnabled());
    EXPECT_FALSE(view->toolbar()->aiButton()->isEnabled());
    EXPECT_FALSE(view->toolbar()->lightroomButton()->isEnabled());
    EXPECT_TRUE(view->toolbar()->lightroomCountText().isEmpty());
}

TEST_F(MainWindowTest, StripsAndSidebarFollowMarksAndTheRun) {
    std::vector<PhotoItem> rows = photos(12);
    rows[3].hasClosedEyes = true;
    Access::setItems(model, rows);
    Access::setFolderName(model, QStringLiteral("Casamento"));
    // The selection is set because some parts of the view follow the selected photo.
    model.setSelection(rows[0].id);

    EXPECT_TRUE(view->showsTopStrips());
    EXPECT_TRUE(view->showsSidebar());
    EXPECT_EQ(view->toolbar()->title(), QStringLiteral("Casamento"));
    EXPECT_TRUE(view->toolbar()->subtitle().startsWith(QStringLiteral("12 fotos · 12 de mai. de 2024")));
    ProgressStrip* strip = view->progressStrip();
    FilterSidebar* sidebar = view->sidebar();
    EXPECT_EQ(strip->seenText(), QStringLiteral("0"));
    EXPECT_EQ(strip->seenSuffixText(), QStringLiteral("de 12 vistas"));
    EXPECT_EQ(sidebar->row(PhotoFilter::all)->countText(), QStringLiteral("12"));
    EXPECT_EQ(sidebar->row(PhotoFilter::closedEyes)->countText(), QStringLiteral("1"));
    // One closed-eyes photo gives that row a count of 1 and its accent.
    EXPECT_EQ(sidebar->row(PhotoFilter::closedEyes)->rowState().accent, true);

    // Marks.
    model.pick({rows[0].id, rows[1].id, rows[2].id});
    model.reject({rows[4].id});
    // Seen is picked plus rejected: 3 + 1 = 4, leaving 8 unmarked. The track's picked share is
    // 3/12 = 0.25.
    EXPECT_EQ(strip->seenText(), QStringLiteral("4"));
    EXPECT_EQ(strip->legend(0)->valueText(), QStringLiteral("3"));
    EXPECT_EQ(strip->legend(1)->valueText(), QStringLiteral("1"));
    EXPECT_EQ(strip->legend(2)->valueText(), QStringLiteral("8"));
    EXPECT_DOUBLE_EQ(strip->track()->picked(), 0.25);
    EXPECT_EQ(sidebar->row(PhotoFilter::picked)->countText(), QStringLiteral("3"));
    EXPECT_EQ(sidebar->row(PhotoFilter::unmarked)->countText(), QStringLiteral("8"));
    // The Lightroom count follows the picks. clearPreselection empties it and disables the button.
    EXPECT_EQ(view->toolbar()->lightroomCountText(), QStringLiteral("3"));
    EXPECT_TRUE(view->toolbar()->lightroomButton()->isEnabled());
    model.clearPreselection();
    EXPECT_TRUE(view->toolbar()->lightroomCountText().isEmpty());
    EXPECT_FALSE(view->toolbar()->lightroomButton()->isEnabled());

    // The analysis stages.
    EXPECT_FALSE(strip->showsStage());
    // setProgress takes processing, stage, done and total, plus the grouping pair when given.
    // Faces at 3/12 gives the text and a bar at 0.25. The AI button stays enabled while analysing,
    // with the waiting tooltip.
    Access::setProgress(model, true, AnalysisStage::faces, 3, 12);
    EXPECT_TRUE(strip->showsStage());
    EXPECT_EQ(strip->stageText(), QStringLiteral("Olhos e foco 3/12"));
    EXPECT_DOUBLE_EQ(strip->stageValue(), 0.25);
    EXPECT_TRUE(view->toolbar()->aiButton()->isEnabled());
    EXPECT_TRUE(view->toolbar()->aiButton()->toolTip().startsWith(QStringLiteral("Pode escolher")));
    Access::setProgress(model, true, AnalysisStage::grouping, 12, 12, 6, 8);
    EXPECT_EQ(strip->stageText(), QStringLiteral("Rajadas e pessoas 6/8"));
    // Once processing stops the stage bar hides, even though the counts are full.
    Access::setProgress(model, false, AnalysisStage::idle, 12, 12, 8, 8);
    EXPECT_FALSE(strip->showsStage());

    // The filter bar and the column.
    model.workspace().setShowsFilterBar(false);
    EXPECT_FALSE(view->showsTopStrips());
    EXPECT_TRUE(view->showsSidebar());
    model.workspace().setColumnVisibility(ColumnVisibility::detailOnly);
    EXPECT_FALSE(view->showsSidebar());
}

// The counts of the toolbar, the strip and the sidebar follow every mark. A
// count that keeps its width repaints its label and lays nothing out: laying
// out the window after every mark is what made a mark slow in a large folder.
TEST_F(MainWindowTest, AMarkRepaintsTheCountsAndLaysNothingOut) {
    std::vector<PhotoItem> rows = photos(12);
    // One photo starts picked, so the Lightroom count already reads "1" and the toggle below
    // changes it in place.
    rows[5].isPicked = true;
    Access::setItems(model, rows);
    model.setSelection(rows[0].id);
    view->show();
    // Layouts pending from show() must finish first, or they would be counted as caused by the
    // mark.
    ASSERT_TRUE(ui_test::settleLayouts());
    ASSERT_EQ(view->toolbar()->lightroomCountText(), QStringLiteral("1"));

    // Counts LayoutRequest events from here on. The toggle below makes two picks, and every
    // changed count keeps its digit count (1 to 2, 11 to 10).
    ui_test::EventCounter layouts(QEvent::LayoutRequest);
    model.togglePick({rows[0].id});
    // Delivers any posted layout requests before the count is read.
    QApplication::processEvents();
    EXPECT_EQ(layouts.count(), 0) << "laid out: " << layouts.receivers().toStdString();
    EXPECT_EQ(view->toolbar()->lightroomCountText(), QStringLiteral("2"));
    EXPECT_EQ(view->progressStrip()->seenText(), QStringLiteral("2"));
    EXPECT_EQ(view->sidebar()->row(PhotoFilter::picked)->countText(), QStringLiteral("2"));
    EXPECT_EQ(view->sidebar()->row(PhotoFilter::unmarked)->countText(), QStringLiteral("10"));
}

// A wedding folder's name is often long: it gives way (ending in "…") to the
// photo count and to the mode switch, which stays in the middle, and asks the
// window for no width. In a narrow window the name keeps a few words and the
// count gives way.
TEST_F(MainWindowTest, ALongFolderNameEndsInAnEllipsisAndTheModeSwitchStaysInTheMiddle) {
    // Runs four cases: a short and a long name at 1280 and at 900 wide. At 1280 only the long name
    // is cut. At 900 the subtitle is cut as well.
    Access::setItems(model, photos(3));
    view->show();
    MainToolbar* toolbar = view->toolbar();
    const QString longName = QStringLiteral(
        "2024-05-12 Casamento Ana Beatriz e Pedro Henrique - Fazenda Santa Luzia - Cerimônia, Festa e Making "
        "of");
    struct Case {
        QString name;
        int width;
        bool titleCut;
        bool subtitleCut;
    };
    for (const Case& c :
         {Case{QStringLiteral("Casamento"), 1280, false, false}, Case{longName, 1280, true, false},
          Case{QStringLiteral("Casamento"), 900, false, true}, Case{longName, 900, true, true}}) {
        SCOPED_TRACE((c.name + QLatin1Char(' ') + QString::number(c.width)).toStdString());
        // The width is set before the name, and the event loop runs so the layout settles before
        // widths are read.
        view->resize(c.width, 800);
        Access::setFolderName(model, c.name);
        QApplication::processEvents();
        EXPECT_EQ(toolbar->title(), c.name);
        const ElidedLabel* title = toolbar->titleLabel();
        const ElidedLabel* subtitle = toolbar->subtitleLabel();
        EXPECT_EQ(title->isElided(), c.titleCut);
        EXPECT_EQ(subtitle->isElided(), c.subtitleCut);
        // The title never gets narrower than the smaller of its size hint and 96 px. A short name
        // stays whole, and a long one keeps some room.
        EXPECT_GE(title->width(), std::min(title->sizeHint().width(), 96));  // never squeezed away
        if (title->isElided()) {
            EXPECT_TRUE(title->text().endsWith(QChar(0x2026)));
            // A cut title keeps the full name as its accessible name.
            EXPECT_EQ(title->accessibleName(), c.name);
        }
        const QRect modes = toolbar->modeSwitch()->geometry();
        // Centring within 1 px is checked only at the wide width.
        if (c.width == 1280) {
            EXPECT_LE(std::abs(modes.center().x() - toolbar->width() / 2), 1);
        }
        // At both widths the right edges of the title and subtitle stay left of the mode switch.
        for (const ElidedLabel* label : {title, subtitle}) {
            const int right = label->mapTo(toolbar, QPoint(label->width(), 0)).x();
            EXPECT_LE(right, modes.left());
        }
        // The toolbar's minimum width hint stays at or under 900, so even the long name asks no
        // width of the window.
        EXPECT_LE(toolbar->minimumSizeHint().width(), 900);
    }
}

TEST_F(MainWindowTest, NoticesAppearInOrderAndTheirControlsAct) {
    std::vector<PhotoItem> rows = photos(4);
    // One AI pick is what lets the promote link appear under the aiPicked filter.
    rows[1].isAIPicked = true;
    Access::setItems(model, rows);
    NoticeStrip* notices = view->noticeStrip();
    EXPECT_TRUE(notices->shownKinds().empty());

    model.setRestoredSessionCount(1234);
    model.setPreselectStatus(QStringLiteral("A IA marcou 1 foto(s)."));
    model.setExportStatus(QStringLiteral("Copiadas 2 foto(s)."));
    EXPECT_EQ(notices->shownKinds(), (std::vector<NoticeKind>{NoticeKind::restored, NoticeKind::preselect,
                                                              NoticeKind::exportStatus}));
    EXPECT_EQ(notices->text(NoticeKind::restored),
              QStringLiteral("Marcas da última vez restauradas: 1234 foto(s)."));
    // Under the "all" filter the promote link stays hidden. Switching to aiPicked shows it, and a
    // click marks the AI-picked photo as picked.
    EXPECT_TRUE(notices->promoteButton()->isHidden());
    model.setFilter(PhotoFilter::aiPicked);
    EXPECT_FALSE(notices->promoteButton()->isHidden());
    notices->promoteButton()->click();
    EXPECT_TRUE(model.items()[1].isPicked);

    model.setSessionNotice(
        QStringLiteral("Não consegui gravar as marcas da pasta Festa: o disco está cheio."));
    // The session notice goes on top of the three already shown.
    EXPECT_EQ(notices->shownKinds(),
              (std::vector<NoticeKind>{NoticeKind::session, NoticeKind::restored, NoticeKind::preselect,
                                       NoticeKind::exportStatus}));
    // Each close button clears its notice's model state. Session and export go back to nullopt,
    // and the restored count goes to 0.
    notices->closeButton(NoticeKind::session)->click();
    EXPECT_EQ(model.sessionNotice(), std::nullopt);

    notices->closeButton(NoticeKind::exportStatus)->click();
    EXPECT_EQ(model.exportStatus(), std::nullopt);
    notices->closeButton(NoticeKind::restored)->click();
    EXPECT_EQ(model.restoredSessionCount(), 0);
    EXPECT_EQ(notices->shownKinds(), (std::vector<NoticeKind>{NoticeKind::preselect}));

    // "Começar do zero…" asks first; cancelled, nothing changes.
    model.setRestoredSessionCount(2);
    notices->resetButton()->click();
    // The first click, with no answer queued, records one alert and leaves the pick in place. With
    // true queued, the second click clears the marks and the restored count.
    EXPECT_EQ(desktop.alerts.size(), 1);
    EXPECT_TRUE(model.items()[1].isPicked);
    desktop.confirmAnswers.push_back(true);
    notices->resetButton()->click();
    EXPECT_FALSE(model.items()[1].isPicked);
    EXPECT_EQ(model.restoredSessionCount(), 0);
}

// An export's status can be long (a folder path, what went wrong, what to do):
// the notice shows two whole lines, the second ending in "…", never lines cut
// in half, and its tooltip holds the whole text.
TEST_F(MainWindowTest, ALongNoticeShowsTwoWholeLinesEndingInAnEllipsis) {
    Access::setItems(model, photos(3));
    // At 900 px one sentence fits in two lines, while four repeats of it need more and must be
    // cut.
    view->resize(900, 600);
    view->show();
    const QString sentence = QStringLiteral(
        "Não consegui copiar 3 foto(s) para /home/fotografo/Imagens/Clientes/2024/Casamento Ana e Pedro: o "
        "disco "
        "está cheio. ");
    for (const int repeats : {1, 4}) {
        SCOPED_TRACE(repeats);
        const QString status = sentence.repeated(repeats).trimmed();
        model.setExportStatus(status);
        for (int i = 0; i < 3; ++i) QApplication::processEvents();  // the label refits, then the row
        NoticeStrip* notices = view->noticeStrip();
        EXPECT_EQ(notices->text(NoticeKind::exportStatus), status);
        const LineLimitedLabel* label = notices->label(NoticeKind::exportStatus);
        const int lineHeight = label->fontMetrics().lineSpacing();
        EXPECT_EQ(label->isCut(), repeats > 1);
        // The label needs at most two line spacings plus 2 px of slack. Its actual height is at
        // least that, so no line is drawn half.
        EXPECT_LE(label->heightForWidth(label->width()), 2 * lineHeight + 2);  // at most two lines
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));     // shown whole
        if (label->isCut()) {
            EXPECT_TRUE(label->text().endsWith(QChar(0x2026)));
            EXPECT_EQ(label->toolTip(), status);
        }
    }
}

// With photos the mode switch is enabled, and its grid segment sets the model's view mode.
TEST_F(MainWindowTest, ModeSwitchAndSummaryButton) {
    Access::setItems(model, photos(3));
    ModeSwitch* modes = view->toolbar()->modeSwitch();
    EXPECT_TRUE(modes->isEnabled());
    modes->segment(DetailMode::grid)->click();
    EXPECT_EQ(model.viewMode(), DetailMode::grid);

    ProgressStrip* strip = view->progressStrip();
    // The summary button opens the summary and turns its own title into the way back.
    strip->summaryButton()->click();
    EXPECT_TRUE(model.workspace().showingSummary());
    EXPECT_EQ(strip->summaryTitle(), QStringLiteral("Voltar"));
    // The current mode again: the summary closes, the mode stays.
    modes->segment(DetailMode::grid)->click();
    EXPECT_FALSE(model.workspace().showingSummary());
    EXPECT_EQ(model.viewMode(), DetailMode::grid);
    EXPECT_EQ(strip->summaryTitle(), QStringLiteral("Resumo"));
}

TEST_F(MainWindowTest, ChoosingAFilterKeepsASensibleSelection) {
    std::vector<PhotoItem> rows = photos(5);
    // Rows 2 and 4 are rejected, so the rejected filter shows exactly those two.
    rows[2].isRejected = true;
    rows[4].isRejected = true;
    Access::setItems(model, rows);

    model.setSelection(rows[0].id);
    // The current selection, rows[0], is not rejected, so choosing the filter moves the selection
    // to rows[2].
    FilterSidebar::select(model, PhotoFilter::rejected);  // the selection is hidden: first visible photo
    EXPECT_EQ(model.selection(), rows[2].id);
    FilterSidebar::select(model, PhotoFilter::rejected);  // again: kept
    EXPECT_EQ(model.selection(), rows[2].id);
    // Nothing is picked, so the filter changes but no photo is visible to move to.
    FilterSidebar::select(model, PhotoFilter::picked);  // nothing visible: the selection stays
    EXPECT_EQ(model.filter(), PhotoFilter::picked);
    EXPECT_EQ(model.selection(), rows[2].id);
    // A zero-count row stays listed while it is current.
    FilterRow* cropped = view->sidebar()->row(PhotoFilter::cropped);
    EXPECT_TRUE(cropped->isHidden());
    FilterSidebar::select(model, PhotoFilter::cropped);
    EXPECT_FALSE(cropped->isHidden());
    EXPECT_TRUE(cropped->rowState().isSelected);
    view->sidebar()->row(PhotoFilter::all)->click();
    EXPECT_TRUE(cropped->isHidden());
    EXPECT_EQ(model.filter(), PhotoFilter::all);
}

// Sets up one person on two photos with three faces. The people row counts clusters, so it shows
// 1.
TEST_F(MainWindowTest, PeopleAreListedUnderThePeopleFilter) {
    std::vector<PhotoItem> rows = photos(4);
    PersonCluster ana;
    ana.id = QUuid::createUuid();
    ana.name = QStringLiteral("Pessoa 1");
    ana.photoIDs = {rows[1].id, rows[3].id};
    ana.faceCount = 3;
    rows[1].personIDs = {ana.id};
    rows[3].personIDs = {ana.id};
    Access::setItems(model, rows);
    Access::setPeople(model, {ana});
    FilterSidebar* sidebar = view->sidebar();
    EXPECT_EQ(sidebar->row(PhotoFilter::people)->countText(), QStringLiteral("1"));
    // Person rows are built only once the people filter is chosen, and switching to "all" removes
    // them.
    EXPECT_TRUE(sidebar->personRows().empty());

    sidebar->row(PhotoFilter::people)->click();
    ASSERT_EQ(sidebar->personRows().size(), 1u);
    PersonRow* row = sidebar->personRows()[0];
    EXPECT_EQ(row->detailText(), QStringLiteral("2 fotos · 3 rostos"));
    // The cluster carries no face image, so the face shows without one.
    EXPECT_FALSE(row->face()->hasImage());
    row->click();
    // Clicking a person selects that person and their first photo, rows[1].
    EXPECT_EQ(model.selectedPersonID(), ana.id);
    EXPECT_EQ(model.selection(), rows[1].id);

    sidebar->row(PhotoFilter::all)->click();
    EXPECT_TRUE(sidebar->personRows().empty());
}

// At a window too short for the whole sidebar, choosing "Pessoas" scrolls its
// people into sight above the pinned "Sugestão da IA", and a click on a person
// lands on that person.
TEST_F(MainWindowTest, PeopleOpenInSightAndTakeTheirOwnClicks) {
    // Four people with two photos each, in a view 640 px high, make the sidebar too short to show
    // everything at once.
    std::vector<PhotoItem> rows = photos(10);
    std::vector<PersonCluster> people;
    for (int i = 0; i < 4; ++i) {
        PersonCluster person;
        person.id = QUuid::createUuid();
        person.name = QStringLiteral("Pessoa %1").arg(i + 1);
        person.photoIDs = {rows[2 * i].id, rows[2 * i + 1].id};
        person.faceCount = 2;
        rows[2 * i].personIDs = rows[2 * i + 1].personIDs = {person.id};
        people.push_back(person);
    }
    Access::setItems(model, rows);
    Access::setPeople(model, people);
    view->resize(1280, 640);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), 30000));
    FilterSidebar* sidebar = view->sidebar();
    QWidget* pinned = sidebar->row(PhotoFilter::aiPicked);
    // Where a click at the middle of `w` lands, and whether it is on screen in the sidebar.
    const auto clickLandsOn = [&](QWidget* w) {
        const QPoint middle = w->mapTo(sidebar, w->rect().center());
        QWidget* hit = sidebar->childAt(middle);
        // The middle point must lie inside the sidebar, and the widget found there must be w or
        // one of its children. A row that is scrolled away or covered by the pinned row fails
        // this.
        return sidebar->rect().contains(middle) && hit && (hit == w || w->isAncestorOf(hit));
    };

    sidebar->row(PhotoFilter::people)->click();
    ASSERT_EQ(sidebar->personRows().size(), 4u);
    // Waits because scrolling the last person into sight may take several turns of the event loop.
    ASSERT_TRUE(test_support::waitUntil([&] { return clickLandsOn(sidebar->personRows().back()); }))
        << "the last person is scrolled into sight";
    for (PersonRow* row : sidebar->personRows()) {
        EXPECT_TRUE(clickLandsOn(row)) << row->accessibleName().toStdString();
        const QRect place(row->mapTo(sidebar, QPoint()), row->size());
        // No person row may overlap the pinned AI row.
        EXPECT_FALSE(place.intersects(QRect(pinned->mapTo(sidebar, QPoint()), pinned->size())));
    }
    EXPECT_TRUE(clickLandsOn(sidebar->row(PhotoFilter::people))) << "the row that opened them stays in sight";

    PersonRow* second = sidebar->personRows()[1];
    // A real mouse click goes to whatever child sits at the second row's middle, which tests
    // routing by position rather than calling click() on the row.
    QTest::mouseClick(sidebar->childAt(second->mapTo(sidebar, second->rect().center())), Qt::LeftButton);
    EXPECT_EQ(model.selectedPersonID(), people[1].id);
    EXPECT_EQ(model.filter(), PhotoFilter::people);
}

// Sends a drag and a drop of `data` to the view; returns whether the drag was accepted.
bool drop(QWidget& target, QMimeData* data) {
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    QDropEvent dropEvent(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &dropEvent);
    // Runs queued work started by the drop before the caller checks the model.
    QApplication::processEvents();
    return enter.isAccepted();
}

// The temporary directory holds an empty subfolder and an empty text file.
TEST_F(MainWindowTest, DropsOpenOneFolderAsAFolderAndAnythingElseAsFiles) {
    QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/Casamento");
    QDir().mkpath(folder);
    const QString text = root.path() + QStringLiteral("/notas.txt");
    // Opening the file for writing creates it. The temporary QFile closes at the end of the
    // statement.
    QFile(text).open(QIODevice::WriteOnly);

    // Text only, and a web address: refused, nothing changes.
    auto* plain = new QMimeData;
    // Plain text and a web address are refused, and the folder name stays unset. The caller
    // deletes both objects afterwards.
    plain->setText(QStringLiteral("/tmp"));
    EXPECT_FALSE(drop(*view, plain));
    auto* web = new QMimeData;
    web->setUrls({QUrl(QStringLiteral("https://example.com/a.jpg"))});
    EXPECT_FALSE(drop(*view, web));
    EXPECT_EQ(model.folderName(), std::nullopt);
    delete plain;
    delete web;

    // One folder: opened as a folder (its listing starts).
    QMimeData folderDrop;
    folderDrop.setUrls({QUrl::fromLocalFile(folder)});
    // One local folder sets the folder name at once. Its listing runs later, so the test waits for
    // lastErrorChanged, which reports that no JPEG or RAW image was found.
    EXPECT_TRUE(drop(*view, &folderDrop));
    EXPECT_EQ(model.folderName(), QStringLiteral("Casamento"));
    library_test::waitFor(&model, &LibraryModel::lastErrorChanged,
                          [&] { return model.lastError().has_value(); });
    EXPECT_EQ(model.lastError(), QStringLiteral("Nenhuma imagem JPEG/RAW encontrada em Casamento."));

    // A folder with a file, and a web address among local files: files, the folder not scanned.
    QMimeData mixed;
    // A folder mixed with a web address and a file is opened as files. The web address is ignored,
    // the folder is not scanned, and the text file is not a supported image.
    mixed.setUrls({QUrl::fromLocalFile(folder), QUrl(QStringLiteral("https://example.com/x.jpg")),
                   QUrl::fromLocalFile(text)});
    EXPECT_TRUE(drop(*view, &mixed));
    EXPECT_EQ(model.lastError(), QStringLiteral("Nenhuma imagem suportada no envio."));
    EXPECT_FALSE(model.isReadingFolder());

    // One file: a set of files, named after its folder.
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(text)});
    EXPECT_TRUE(drop(*view, &file));
    // A single file's set is named after the directory that holds it.
    EXPECT_EQ(model.folderName(), QFileInfo(root.path()).fileName());
    EXPECT_EQ(model.lastError(), QStringLiteral("Nenhuma imagem suportada no envio."));
}

TEST_F(MainWindowTest, AISheetCountsLiveEscapeStoresNothingReturnRunsAndStores) {
    // Row 0 has closed eyes, row 1 scores 0.2, and row 4 is not analysed. That leaves 4 analysed
    // photos, and rows 2 and 3 pass the defaults, giving 2 of 4. Allowing closed eyes adds row 0
    // (3), and a 10% minimum admits row 1 (4).
    std::vector<PhotoItem> rows = photos(5);
    rows[0].hasClosedEyes = true;
    rows[1].combinedScore = 0.2;
    rows[4].isAnalyzing = true;  // not analysed yet
    rows[4].analysis.reset();
    Access::setItems(model, rows);
    const AIPreselectOptions stored = AIPreselectOptions::load();

    view->toolbar()->aiButton()->click();
    AIPreselectSheet* sheet = view->aiPreselectSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->statusLine(),
              QStringLiteral("Vai marcar 2 de 4 fotos analisadas. Nada vai para pasta."));
    EXPECT_EQ(sheet->minScoreText(), QStringLiteral("35"));
    sheet->checkBox(QStringLiteral("Olhos fechados"))->click();
    EXPECT_EQ(sheet->statusLine(),
              QStringLiteral("Vai marcar 3 de 4 fotos analisadas. Nada vai para pasta."));
    sheet->slider()->setValue(2);
    EXPECT_EQ(sheet->minScoreText(), QStringLiteral("10"));
    EXPECT_EQ(sheet->statusLine(),
              QStringLiteral("Vai marcar 4 de 4 fotos analisadas. Nada vai para pasta."));

    // Escape closes the sheet without storing or running. The stored options are unchanged and no
    // photo is AI-picked.
    QTest::keyClick(sheet, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(AIPreselectOptions::load(), stored);
    EXPECT_EQ(model.filterCounts().aiPicked, 0);

    // Reopened: the stored switches again. Changed and run with Return: stored and applied.
    view->openAIPreselect();
    sheet = view->aiPreselectSheet();
    ASSERT_NE(sheet, nullptr);
    // Escape stored nothing, so the default closed-eyes switch is checked again. Unchecking it and
    // pressing Return stores that choice and runs. The slider is back at 35%, so rows 0, 2 and 3
    // are picked (3), and the filter moves to aiPicked.
    EXPECT_TRUE(sheet->checkBox(QStringLiteral("Olhos fechados"))->isChecked());
    sheet->checkBox(QStringLiteral("Olhos fechados"))->click();
    QTest::keyClick(sheet, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(AIPreselectOptions::load().skipClosedEyes);
    EXPECT_EQ(model.filterCounts().aiPicked, 3);
    EXPECT_EQ(model.filter(), PhotoFilter::aiPicked);
}

// While the analysis runs the run button is disabled. Return changes nothing and the sheet stays
// open. Once progress stops the button turns on.
TEST_F(MainWindowTest, AISheetWaitsForTheAnalysis) {
    Access::setItems(model, photos(3));
    Access::setProgress(model, true, AnalysisStage::faces, 1, 3);
    view->openAIPreselect();
    AIPreselectSheet* sheet = view->aiPreselectSheet();
    EXPECT_EQ(sheet->statusLine(), QStringLiteral("Espere a análise terminar para pré-selecionar."));
    EXPECT_FALSE(sheet->runButton()->isEnabled());
    QTest::keyClick(sheet, Qt::Key_Return);  // ignored by the disabled button
    QApplication::processEvents();
    EXPECT_EQ(model.filterCounts().aiPicked, 0);
    EXPECT_TRUE(sheet->isVisible());
    Access::setProgress(model, false, AnalysisStage::idle, 3, 3);
    EXPECT_TRUE(sheet->runButton()->isEnabled());
    sheet->reject();
}

// Sets the move mode in the shared settings, and rebuildMenu rereads it. Separators are skipped,
// so there are ten titles.
TEST_F(MainWindowTest, ToolbarMenuFollowsTheModelAndTheExportMode) {
    Access::setItems(model, photos(3));
    AnalysisSettings settings = AnalysisStore::currentSettingsCopy();
    settings.export_.mode = ExportMode::move;
    AnalysisStore::shared().setSettings(settings);
    MainToolbar* toolbar = view->toolbar();
    toolbar->rebuildMenu();
    QStringList titles;
    QList<bool> enabled;
    for (QAction* action : toolbar->menu()->actions()) {
        if (action->isSeparator()) continue;
        titles << action->text();
        enabled << action->isEnabled();
    }
    EXPECT_EQ(titles, (QStringList{"Abrir pasta…", "Selecionar todos deste filtro", "Limpar seleção",
                                   "Mover pré-seleção…", "Gravar estrelas e rejeitadas em XMP (RAW)",
                                   "Copiar nomes da pré-seleção", "Exportar relatório CSV…",
                                   "Resumo da triagem", "Atalhos de teclado", "Configuração…"}));
    // With no picks and no ratings, clear selection and the XMP entry are off.
    EXPECT_EQ(enabled, (QList<bool>{true, true, false, true, false, true, true, true, true, true}));
    // Puts the copy mode back in the shared settings, so later tests do not see move.
    settings.export_.mode = ExportMode::copy;
    AnalysisStore::shared().setSettings(settings);

    // trigger runs an entry without the menu. Pick all marks the three photos under the "all"
    // filter.
    toolbar->trigger(ToolbarPresenter::Entry::pickAllInFilter);
    EXPECT_EQ(model.filterCounts().picked, 3);
    // The shortcuts entry sets the workspace flag and opens the sheet. Rejecting the sheet clears
    // the flag once events are processed.
    toolbar->trigger(ToolbarPresenter::Entry::shortcuts);
    EXPECT_TRUE(model.workspace().showingShortcuts());
    ASSERT_NE(view->shortcutsSheet(), nullptr);
    view->shortcutsSheet()->reject();
    QApplication::processEvents();
    EXPECT_FALSE(model.workspace().showingShortcuts());
}

// The cover is off at first, on at lights level 1 and off again at level 0.
TEST_F(MainWindowTest, LightsCoverTheContentWhileLowOrOut) {
    Access::setItems(model, photos(2));
    EXPECT_FALSE(view->showsLightsOut());
    model.workspace().setLightsLevel(1);
    EXPECT_TRUE(view->showsLightsOut());
    model.workspace().setLightsLevel(0);
    EXPECT_FALSE(view->showsLightsOut());
}

}  // namespace
