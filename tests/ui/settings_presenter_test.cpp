// The settings window's state and actions against a real configuration file.
#include <gtest/gtest.h>

#include <QFileSystemWatcher>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "commands/lightroom_plugin.h"
#include "platform/desktop/fake_desktop.h"
#include "settings_test_support.h"
#include "support/wait_until.h"
#include "ui/settings/config_file_watcher.h"
#include "ui/settings/settings_presenter.h"
#include "ui/settings/settings_texts.h"

namespace {

using namespace settings_test;
using test_support::waitUntil;

// The file system's notices of a change to the configuration file or its
// folder, seen by a watcher of the test's own: once they arrived here, the
// presenter's watcher has been sent its notices of the same change too.
class FileNotices {
  public:
    // The folder is watched as well as the file, so that a write which replaces the file, rather
    // than changing it in place, still counts as a notice.
    FileNotices() {
        m_watcher.addPath(AnalysisStore::configPath());
        m_watcher.addPath(QFileInfo(AnalysisStore::configPath()).absolutePath());
        QObject::connect(&m_watcher, &QFileSystemWatcher::fileChanged, [this] { m_seen = true; });
        QObject::connect(&m_watcher, &QFileSystemWatcher::directoryChanged, [this] { m_seen = true; });
    }
    // Returns waitUntil's result, so the caller can assert that a notice really came.
    bool arrived() {
        return waitUntil([this] { return m_seen; });
    }

  private:
    QFileSystemWatcher m_watcher;
    // Either signal sets this flag and nothing clears it, so one object covers one write.
    bool m_seen = false;
};

// Searches the section's advanced form, which is the longer list. On a miss it records a non-fatal
// failure and returns the first row of the whole table, so the caller still holds a valid
// reference.
const SettingsRow& rowLabelled(SettingsSection section, const QString& label) {
    for (const SettingsRow* row : SettingsRows::of(section, true))
        if (row->label == label) return *row;
    ADD_FAILURE() << "no row " << label.toStdString();
    return SettingsRows::all().front();
}

// The two success texts differ in one point: whether already analysed photos stay valid
// (kSavedSame) or must be analysed again (kSavedChanged).
const QString kSavedSame = QStringLiteral(
    "Salvo. As fotos já analisadas não precisam ser refeitas; reabra a pasta para ver o efeito.");
const QString kSavedChanged =
    QStringLiteral("Salvo. Esta mudança altera a análise: reabra a pasta para reanalisar as fotos.");

// Each call gets a fresh QUuid, so two lessons for the same path are still distinct.
EyeLesson lesson(const QString& path, bool closed) {
    return EyeLesson{QUuid::createUuid(), path, QFileInfo(path).fileName(), closed ? 0.1 : 0.3, closed};
}

class SettingsPresenterTest : public FreshConfiguration {
  protected:
    // The presenter is built on the store that FreshConfiguration prepared, and load() fills its
    // draft from that store. TearDown destroys the presenter first, so it never outlives the
    // configuration it watches.
    void SetUp() override {
        FreshConfiguration::SetUp();
        presenter = std::make_unique<SettingsPresenter>(store(), desktop);
        presenter->load();
    }
    void TearDown() override {
        presenter.reset();
        FreshConfiguration::TearDown();
    }
    // Lessons taught from the main window: saved through the store, as recording one does.
    AnalysisSettings teach(std::vector<EyeLesson> lessons, std::optional<double> learned = std::nullopt) {
        // Starting from the store's current settings keeps every other field as stored. Each
        // lesson also writes an override for its path, as the main window would.
        AnalysisSettings taught = store().settings();
        for (const EyeLesson& l : lessons) taught.closedEyes.overrides[l.path] = l.isClosed;
        taught.closedEyes.lessons = std::move(lessons);
        taught.closedEyes.learnedClosedEAR = learned;
        // save returns an optional error, so having no value means the file was written.
        EXPECT_FALSE(AnalysisStore::save(taught, store()).has_value());
        return taught;
    }
    std::vector<EyeLesson> twoLessons() const {
        return {lesson(QStringLiteral("/f/a.jpg"), true), lesson(QStringLiteral("/f/b.jpg"), false)};
    }
    // Comparing as std::string makes a failing check print the full message text.
    void expectStatus(const QString& text, bool problem) {
        ASSERT_TRUE(presenter->status().has_value());
        EXPECT_EQ(presenter->status()->toStdString(), text.toStdString());
        EXPECT_EQ(presenter->statusIsProblem(), problem);
    }

    FakeDesktop desktop;
    std::unique_ptr<SettingsPresenter> presenter;
};

// A new window opens on the export section and shows three sections, the basic ones. The default
// sample positions are shown as comma decimals joined by "; ".
TEST_F(SettingsPresenterTest, StartsWithThePlainSectionsAndTheStoredSettings) {
    EXPECT_EQ(presenter->section(), SettingsSection::export_);
    EXPECT_EQ(presenter->visibleSections().size(), 3u);
    EXPECT_EQ(presenter->draft(), store().settings());
    EXPECT_EQ(presenter->samplesText(), QStringLiteral("0,25; 0,5; 0,75"));
    EXPECT_FALSE(presenter->status().has_value());
    EXPECT_FALSE(presenter->fileProblem().has_value());
}

// All cases share one presenter, so each save also carries the earlier, already saved edits. The
// status still reflects only what differs from the last save. After three saves that change the
// analysis, the fourth case, the magnifier size, reports kSavedSame.
TEST_F(SettingsPresenterTest, SaveTellsWhetherThePhotosMustBeAnalysedAgain) {
    struct Case {
        SettingsSection section;
        const char* label;
        double value;
        bool changesAnalysis;
    };
    const Case cases[] = {
        {SettingsSection::focus, "Quando marcar como fora de foco", 85.5, true},
        {SettingsSection::closedEyes, "Abertura mínima do olho", 0.22, true},
        {SettingsSection::processing, "Tamanho máximo da imagem na análise", 2000, true},
        {SettingsSection::processing, "Tamanho máximo da lupa (pixels)", 3000, false},
        {SettingsSection::score, "Importância da nitidez", 0.5, false},
        {SettingsSection::ui, "Largura da janela", 1400, false},
        {SettingsSection::people, "Quão parecido o rosto precisa ser", 0.7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const SettingsRow& row = rowLabelled(c.section, QString::fromUtf8(c.label));
        // Whole-number rows take an int64, so the double from the table is cast; 2000.0 becomes
        // 2000.
        if (row.kind == SettingsRowKind::wholeNumber)
            presenter->setWholeNumber(row, static_cast<std::int64_t>(c.value));
        else
            presenter->setNumber(row, c.value);
        presenter->save();
        expectStatus(c.changesAnalysis ? kSavedChanged : kSavedSame, false);
        // The value must match in three places: the file on disk, the store, and the process-wide
        // copy of the current settings.
        EXPECT_EQ(row.numericValue(onDisk()), c.value);
        EXPECT_EQ(row.numericValue(store().settings()), c.value);
        EXPECT_EQ(row.numericValue(AnalysisStore::currentSettingsCopy()), c.value);
    }

    // An export option alone does not touch the analysis either.
    presenter->setExportMode(ExportMode::move);
    // The toggle row is looked up by label, like the number rows, so a renamed label fails the
    // lookup rather than editing another field.
    presenter->setToggle(
        rowLabelled(SettingsSection::export_, QStringLiteral("Enviar estrelas e bandeira para o Lightroom")),
        false);
    presenter->save();
    expectStatus(kSavedSame, false);
    EXPECT_EQ(onDisk().export_.mode, ExportMode::move);
    EXPECT_FALSE(onDisk().export_.sendRatingsToLightroom);
}

TEST_F(SettingsPresenterTest, RefusalsWriteNothingAndKeepTheEntries) {
    // The file's raw bytes are kept, so a refusal can be checked to have written nothing at all,
    // not even an identical rewrite.
    const QByteArray before = readFile(path());

    // The message names the section and label, joined by "›", and offers an example list.
    presenter->setSamplesText(QStringLiteral("0,25; abc"));
    presenter->save();
    expectStatus(
        QStringLiteral("Não salvei. Olhos › Onde medir a abertura do olho: não entendi a lista. Use, por "
                       "exemplo: 0,25; 0,50; 0,75"),
        true);
    EXPECT_EQ(readFile(path()), before);
    EXPECT_EQ(presenter->samplesText(), QStringLiteral("0,25; abc"));

    // Parsed but out of range: the positions rule of the limits.
    presenter->setSamplesText(QStringLiteral("0,25; 0,99"));
    // The text parses but breaks the limits rule: 0,99 lies above the allowed 0,95.
    presenter->save();
    expectStatus(
        QStringLiteral("Não salvei. Olhos › Onde medir a abertura do olho: de 1 a 9 pontos, cada um entre "
                       "0,05 e 0,95 (ex.: 0,25; 0,50; 0,75)."),
        true);
    // A valid list is restored here, so the next message lists only the number rows.
    presenter->setSamplesText(QStringLiteral("0,25; 0,50; 0,75"));

    // Five values out of range: the first three messages, then the count of the rest.
    presenter->setNumber(
        rowLabelled(SettingsSection::focus, QStringLiteral("Quando marcar como fora de foco")), 2500);
    presenter->setNumber(rowLabelled(SettingsSection::focus, QStringLiteral("Teto da nota de nitidez")), 10);
    presenter->setNumber(rowLabelled(SettingsSection::closedEyes, QStringLiteral("Abertura mínima do olho")),
                         0.9);
    presenter->setWholeNumber(
        rowLabelled(SettingsSection::face, QStringLiteral("Tamanho mínimo do recorte (pixels)")), 5);
    presenter->setNumber(
        rowLabelled(SettingsSection::people, QStringLiteral("Quão parecido o rosto precisa ser")), 2);
    // Five values are out of range. The message gives the first three in row order, each with its
    // bounds and the typed value in comma form, such as 0,9. The remaining two are shown as "(e
    // mais 2)".
    presenter->save();
    expectStatus(
        QStringLiteral("Não salvei. Foco › Quando marcar como fora de foco: use um valor entre 1 e 2000 "
                       "(está 2500). Foco › Teto da nota de nitidez: use um valor entre 50 e 5000 (está "
                       "10). Olhos › Abertura mínima do olho: use um valor entre 0,05 e 0,5 (está 0,9). "
                       "(e mais 2)"),
        true);
    EXPECT_EQ(readFile(path()), before);
    // The refused 2500 stays in the draft, so it can be corrected. The store still holds the
    // defaults.
    EXPECT_EQ(presenter->draft().focus.blurScore, 2500);
    EXPECT_EQ(store().settings(), AnalysisSettings::defaults());

    // Exactly three: no tail.
    presenter->setWholeNumber(
        rowLabelled(SettingsSection::face, QStringLiteral("Tamanho mínimo do recorte (pixels)")), 48);
    // Fixing two of the five leaves exactly three problems, so the message ends with the third one
    // and has no count of the rest.
    presenter->setNumber(
        rowLabelled(SettingsSection::people, QStringLiteral("Quão parecido o rosto precisa ser")), 0.6);
    presenter->save();
    EXPECT_FALSE(presenter->status()->contains(QStringLiteral("e mais")));
    EXPECT_TRUE(presenter->status()->endsWith(QStringLiteral("(está 0,9).")));
}

// Lessons taught after the draft was loaded come from the store, not from the draft, which has
// none. The draft equals the saved settings afterwards.
TEST_F(SettingsPresenterTest, SavedPositionsAreParsedAndLessonsTaughtMeanwhileSurvive) {
    presenter->setSamplesText(QStringLiteral("0,2; 0,5; 0,8"));
    presenter->setNumber(rowLabelled(SettingsSection::focus, QStringLiteral("Teto da nota de nitidez")), 500);

    // The main window teaches two lessons while this window has its draft.
    const AnalysisSettings taught = teach(twoLessons(), 0.2);

    presenter->save();
    expectStatus(kSavedChanged, false);  // the positions are part of the analysis
    const AnalysisSettings saved = onDisk();
    EXPECT_EQ(saved.closedEyes.verticalSamples, std::vector<double>({0.2, 0.5, 0.8}));
    EXPECT_EQ(saved.focus.scoreCap, 500);
    EXPECT_EQ(saved.closedEyes.lessons, taught.closedEyes.lessons);
    EXPECT_EQ(saved.closedEyes.overrides, taught.closedEyes.overrides);
    EXPECT_EQ(saved.closedEyes.learnedClosedEAR, 0.2);
    EXPECT_EQ(presenter->draft(), saved);
}

TEST_F(SettingsPresenterTest, AFailingWriteIsShownAsAProblemNeverAsSuccess) {
    // Teaching a lesson and reloading gives eraseEyeTraining something to write, so its failure is
    // a real write failure.
    teach({lesson(QStringLiteral("/f/a.jpg"), true)});
    presenter->load();
    const QByteArray before = readFile(path());
    {
        // While this object exists, writes into the configuration folder fail. The test then
        // expects writing to work again once the block closes.
        ReadOnlyConfigFolder readOnly;
        // Each failed action must report a problem status naming the file and leave the file's
        // bytes unchanged.
        const auto expectWriteFailure = [&](const char* action) {
            SCOPED_TRACE(action);
            ASSERT_TRUE(presenter->status().has_value());
            EXPECT_TRUE(presenter->status()->startsWith(
                QStringLiteral("Não foi possível gravar o arquivo de configuração AnalysisConfig.json (")))
                << presenter->status()->toStdString();
            EXPECT_TRUE(presenter->statusIsProblem());
            EXPECT_EQ(readFile(path()), before);
        };
        presenter->setNumber(rowLabelled(SettingsSection::focus, QStringLiteral("Teto da nota de nitidez")),
                             450);
        presenter->save();
        expectWriteFailure("save");
        presenter->eraseEyeTraining();
        expectWriteFailure("erase");
        presenter->restoreDefaults();
        expectWriteFailure("restore");
    }
    // Writable again: the next save goes through and says so.
    presenter->save();
    expectStatus(kSavedSame, false);
}

// The stored blurScore of 90 and the unsaved cap of 999 both go back to their defaults, but the
// lessons stay. The restore is written at once, so the store, the file and the draft end up equal.
TEST_F(SettingsPresenterTest, RestoreKeepsTheEyeTrainingAndReloadsTheForm) {
    AnalysisSettings taught = store().settings();
    taught.focus.blurScore = 90;
    taught.closedEyes.lessons = {lesson(QStringLiteral("/f/a.jpg"), true)};
    taught.closedEyes.learnedClosedEAR = 0.19;
    ASSERT_FALSE(AnalysisStore::save(taught, store()).has_value());
    presenter->load();
    presenter->setNumber(rowLabelled(SettingsSection::focus, QStringLiteral("Teto da nota de nitidez")), 999);

    presenter->restoreDefaults();
    expectStatus(QStringLiteral("Valores originais restaurados. Reabra a pasta para reanalisar."), false);
    EXPECT_EQ(presenter->draft().focus.blurScore, AnalysisSettings::defaults().focus.blurScore);
    EXPECT_EQ(presenter->draft().focus.scoreCap, AnalysisSettings::defaults().focus.scoreCap);
    EXPECT_EQ(presenter->draft().closedEyes.lessons, taught.closedEyes.lessons);
    EXPECT_EQ(store().settings(), presenter->draft()) << "the store has the values at once";
    EXPECT_EQ(onDisk(), presenter->draft());
}

// The lessons, overrides and learned opening are emptied on disk and in the store. The draft is
// reloaded as well, so the unsaved cap of 999 is lost.
TEST_F(SettingsPresenterTest, EraseTrainingEmptiesTheStoredTrainingAndDropsOtherEdits) {
    const AnalysisSettings taught = teach(twoLessons(), 0.2);
    presenter->load();
    presenter->setNumber(rowLabelled(SettingsSection::focus, QStringLiteral("Teto da nota de nitidez")), 999);

    presenter->eraseEyeTraining();
    expectStatus(QStringLiteral("Treino apagado. Voltou a usar a abertura mínima original."), false);
    const ClosedEyesSettings& eyes = onDisk().closedEyes;
    EXPECT_TRUE(eyes.lessons.empty());
    EXPECT_TRUE(eyes.overrides.empty());
    EXPECT_FALSE(eyes.learnedClosedEAR.has_value());
    EXPECT_EQ(store().settings().closedEyes.lessons.size(), 0u);
    EXPECT_EQ(presenter->draft().focus.scoreCap, AnalysisSettings::defaults().focus.scoreCap);
}

// While the file is broken, fileProblem carries the store's own error text. Saving is refused with
// a problem status, and erasing the training writes nothing and sets no status.
TEST_F(SettingsPresenterTest, ABrokenFileIsGuardedUntilReloadedOrRestored) {
    breakTheFile();
    presenter->load();
    ASSERT_TRUE(presenter->fileProblem().has_value());
    EXPECT_EQ(*presenter->fileProblem(), *AnalysisStore::configErrorMessage());
    EXPECT_TRUE(
        presenter->restoreMessage().startsWith(QStringLiteral("O arquivo com erro é guardado ao lado")));
    const QByteArray broken = readFile(path());

    presenter->save();
    expectStatus(
        QStringLiteral("Não salvei: o arquivo de configuração está com erro. Corrija e recarregue, ou "
                       "restaure."),
        true);
    presenter->load();
    presenter->eraseEyeTraining();
    EXPECT_FALSE(presenter->status().has_value()) << "erasing does nothing, not even a status";
    EXPECT_EQ(readFile(path()), broken);

    // The file parses as JSON, but an array where a number belongs still counts as broken, so the
    // reload sets no status and the problem banner remains.
    writeFile(path(), R"({"focus": {"blurScore": [1]}})");
    presenter->reloadConfig();
    EXPECT_FALSE(presenter->status().has_value()) << "still broken: the banner speaks";
    ASSERT_TRUE(presenter->fileProblem().has_value());

    // Once the file is valid, the reload clears the problem, reports success, and updates both the
    // draft and the store with 95.
    writeFile(path(), R"({"focus": {"blurScore": 95}})");
    presenter->reloadConfig();
    expectStatus(QStringLiteral("Arquivo lido sem erro."), false);
    EXPECT_FALSE(presenter->fileProblem().has_value());
    EXPECT_EQ(presenter->draft().focus.blurScore, 95);
    EXPECT_EQ(store().settings().focus.blurScore, 95);
}

// The broken file is kept next to the new one: exactly one file matching the "AnalysisConfig com
// erro *.json" pattern appears, and the configuration holds the defaults.
TEST_F(SettingsPresenterTest, RestoringABrokenFileSetsItAside) {
    breakTheFile();
    presenter->load();
    presenter->restoreDefaults();
    expectStatus(QStringLiteral("Valores originais restaurados. Reabra a pasta para reanalisar."), false);
    EXPECT_FALSE(presenter->fileProblem().has_value());
    EXPECT_EQ(QDir(folder()).entryList({QStringLiteral("AnalysisConfig com erro *.json")}).size(), 1);
    EXPECT_EQ(onDisk(), AnalysisSettings::defaults());
}

// "Abrir JSON" on a desktop where no application opens JSON files says so,
// with the file's path, in place of doing nothing visible.
TEST_F(SettingsPresenterTest, AbrirJsonWithoutAnApplicationSaysWhereTheFileIs) {
    // With opens set to false, the fake desktop fails every open but still records the path it was
    // asked to open.
    desktop.opens = false;
    presenter->revealConfigFile();
    EXPECT_EQ(desktop.opened, QStringList({path()}));
    expectStatus(SettingsTexts::noJsonApplication(path()), true);
    EXPECT_TRUE(presenter->status()->endsWith(QDir::toNativeSeparators(path())));

    desktop.opens = true;
    presenter->load();
    presenter->revealConfigFile();
    EXPECT_FALSE(presenter->status().has_value()) << "an opened file needs no word";
}

// "Abrir JSON" and then "Salvar" never write the window's older values over
// what was typed into the file meanwhile, and the window's own edits stay.
TEST_F(SettingsPresenterTest, HandEditsAreReadBeforeTheWindowSaves) {
    // Hand edits arrive after the window has its draft. The first save refuses and reads the file
    // in. A field edited in both places, scoreCap, keeps the window's 450 over the file's 300.
    presenter->revealConfigFile();
    EXPECT_EQ(desktop.opened, QStringList({path()}));

    const SettingsRow& cap = rowLabelled(SettingsSection::focus, QStringLiteral("Teto da nota de nitidez"));
    const SettingsRow& raw =
        rowLabelled(SettingsSection::export_, QStringLiteral("Levar o RAW junto quando a marca for JPEG"));
    presenter->setNumber(cap, 450);
    presenter->setToggle(raw, false);
    presenter->setSamplesText(QStringLiteral("0,3; 0,6"));
    editByHand(QStringLiteral("focus"), QStringLiteral("blurScore"), 91);
    editByHand(QStringLiteral("focus"), QStringLiteral("scoreCap"),
               300);  // also edited in the window: the window wins
    presenter->save();
    expectStatus(SettingsTexts::changedOnDiskRefusal(), true);
    EXPECT_EQ(onDisk().focus.blurScore, 91) << "the hand edit is kept";
    EXPECT_EQ(presenter->draft().focus.blurScore, 91) << "and shown";
    EXPECT_EQ(store().settings().focus.blurScore, 91);
    EXPECT_EQ(presenter->draft().focus.scoreCap, 450) << "the window's edits are still pending";
    EXPECT_FALSE(presenter->draft().export_.includeRawPairs);
    EXPECT_EQ(presenter->samplesText(), QStringLiteral("0,3; 0,6"));

    // Nothing has changed on disk since the refusal, so this save writes. kSavedChanged comes from
    // the new sample positions.
    presenter->save();
    expectStatus(kSavedChanged, false);
    const AnalysisSettings saved = onDisk();
    EXPECT_EQ(saved.focus.blurScore, 91);
    EXPECT_EQ(saved.focus.scoreCap, 450);
    EXPECT_FALSE(saved.export_.includeRawPairs);
    EXPECT_EQ(saved.closedEyes.verticalSamples, std::vector<double>({0.3, 0.6}));
}

// Each pass edits the file by hand, either in place or by renaming a new file over it. The test
// then waits up to 30 seconds for the draft to pick up the new blurScore, while the unsaved cap of
// 450 stays.
TEST_F(SettingsPresenterTest, WhileWatchedAHandEditIsLoadedAtOnce) {
    presenter->setWatchingConfigFile(true);
    presenter->setNumber(rowLabelled(SettingsSection::focus, QStringLiteral("Teto da nota de nitidez")), 450);
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "renamed over" : "written in place");
        const double value = replace ? 77 : 66;
        editByHand(QStringLiteral("focus"), QStringLiteral("blurScore"), value, replace);
        // QTest::qWaitFor processes events while it polls, which lets the watcher's notices reach
        // the presenter.
        EXPECT_TRUE(QTest::qWaitFor([&] { return presenter->draft().focus.blurScore == value; }, 30000));
        expectStatus(QStringLiteral("Arquivo lido sem erro."), false);
        EXPECT_EQ(AnalysisStore::read([](const AnalysisSettings& s) { return s.focus.blurScore; }), value);
        EXPECT_EQ(presenter->draft().focus.scoreCap, 450) << "the window's unsaved edit stays";
    }

    // A write of the application itself (a lesson from the main window) is not an edit by hand.
    QSignalSpy reloads(presenter.get(), &SettingsPresenter::statusChanged);
    {
        // FileNotices is created before the write, so its own watcher sees it. Draining events and
        // waiting until the presenter's watcher is no longer settling gives the presenter every
        // chance to react before statusChanged is counted.
        FileNotices notices;
        teach({lesson(QStringLiteral("/f/a.jpg"), true)});
        ASSERT_TRUE(notices.arrived()) << "the write reached the file system's notices";
        test_support::drainEvents();
        ASSERT_TRUE(waitUntil([&] { return !presenter->configFileWatcher().isSettling(); }))
            << "the watcher has looked at the file";
        test_support::drainEvents();
    }
    EXPECT_EQ(reloads.count(), 0);

    // A file broken by hand shows the problem at once.
    writeFile(path(), "{ nada");
    // A file broken by hand raises the problem banner, with no status text.
    EXPECT_TRUE(QTest::qWaitFor([&] { return presenter->fileProblem().has_value(); }, 30000));
    EXPECT_FALSE(presenter->status().has_value());

    // With watching off, even a valid write is not picked up. The earlier problem stays, and the
    // watcher never starts settling.
    presenter->setWatchingConfigFile(false);
    {
        FileNotices notices;
        writeFile(path(), R"({"focus": {"blurScore": 55}})");
        ASSERT_TRUE(notices.arrived());
        test_support::drainEvents();
    }
    EXPECT_FALSE(presenter->configFileWatcher().isSettling());
    EXPECT_TRUE(presenter->fileProblem().has_value()) << "not watched while the window is hidden";
}

TEST_F(SettingsPresenterTest, OpeningTheFileSeedsItAndKeepsUnsavedEditsWhenNothingChanged) {
    // The file is removed first, so opening it must create it on disk. Doing so leaves the unsaved
    // cap of 450 and sets no status.
    QFile::remove(path());
    presenter->setNumber(rowLabelled(SettingsSection::focus, QStringLiteral("Teto da nota de nitidez")), 450);
    presenter->revealConfigFile();
    EXPECT_TRUE(QFileInfo::exists(path()));
    EXPECT_EQ(desktop.opened, QStringList({path()}));
    EXPECT_EQ(presenter->draft().focus.scoreCap, 450);
    EXPECT_FALSE(presenter->status().has_value());
}

TEST_F(SettingsPresenterTest, PluginInstallReportsSuccessOrTheProblem) {
    // The environment variable points the plugin's modules folder into a scratch directory. It is
    // put back afterwards: unset if it was unset before, otherwise to its old value.
    QTemporaryDir scratch;
    const QByteArray previous = qgetenv("VANTELIO_LIGHTROOM_MODULES");
    qputenv("VANTELIO_LIGHTROOM_MODULES", (scratch.path() + QStringLiteral("/Modules")).toUtf8());
    QSignalSpy changed(presenter.get(), &SettingsPresenter::lightroomStateChanged);
    presenter->installLightroomPlugin();
    expectStatus(SettingsTexts::pluginInstalled(), false);
    EXPECT_TRUE(LightroomHandoff::isPluginInstalled());
    EXPECT_EQ(changed.count(), 1);

    // A modules folder that cannot exist: below a plain file.
    writeFile(scratch.path() + QStringLiteral("/file"), "x");
    // A folder below a plain file cannot be created, so the install must fail with a problem
    // status and leave the draft alone.
    qputenv("VANTELIO_LIGHTROOM_MODULES", (scratch.path() + QStringLiteral("/file/Modules")).toUtf8());
    presenter->installLightroomPlugin();
    ASSERT_TRUE(presenter->status().has_value());
    EXPECT_TRUE(presenter->status()->startsWith(QStringLiteral("Não foi possível criar")))
        << presenter->status()->toStdString();
    EXPECT_TRUE(presenter->statusIsProblem());
    EXPECT_EQ(presenter->draft(), store().settings()) << "the draft is not touched";
    if (previous.isNull())
        qunsetenv("VANTELIO_LIGHTROOM_MODULES");
    else
        qputenv("VANTELIO_LIGHTROOM_MODULES", previous);
}

// The switch is stored in the shared Preferences, so a new presenter starts with it on. Turning it
// off while on an advanced-only section, such as focus, moves to export_. Turning it off while on
// closedEyes, which is in the basic list, stays there. A hidden section's edit is still saved.
TEST_F(SettingsPresenterTest, TheAdvancedSwitchIsRememberedAndLeavesAnAdvancedSection) {
    presenter->setShowAdvanced(true);
    EXPECT_TRUE(Preferences::shared().settingsShowAdvanced());
    EXPECT_EQ(presenter->visibleSections().size(), 12u);
    EXPECT_TRUE(SettingsPresenter(store(), desktop).showAdvanced()) << "a new window starts as it was left";

    presenter->setSection(SettingsSection::focus);
    presenter->setShowAdvanced(false);
    EXPECT_EQ(presenter->section(), SettingsSection::export_);
    presenter->setShowAdvanced(true);
    presenter->setSection(SettingsSection::closedEyes);
    presenter->setShowAdvanced(false);
    EXPECT_EQ(presenter->section(), SettingsSection::closedEyes);

    // Hidden sections are saved with the rest of the draft.
    presenter->setNumber(rowLabelled(SettingsSection::ui, QStringLiteral("Largura da janela")), 1500);
    presenter->save();
    EXPECT_EQ(onDisk().ui.windowWidth, 1500);
}

}  // namespace
