// The settings window as a user sees and drives it (offscreen, and once on X11).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <tuple>

#include "app/settings_scene.h"
#include "platform/desktop/fake_desktop.h"
#include "settings_test_support.h"
#include "support/wait_until.h"
#include "ui/kit/toggle_switch.h"
#include "ui/settings/settings_number_field.h"
#include "ui/settings/settings_presenter.h"
#include "ui/settings/settings_texts.h"
#include "ui/settings/settings_view.h"
#include "ui_test_support.h"

namespace {

using namespace settings_test;

// Saves a picture for a person to look at when VANTELIO_GALLERY_DIR names a folder.
void keepForLooking(QWidget& widget, const QString& name) {
    // Without the variable nothing is saved, so ordinary runs skip the 200 ms wait below.
    const QString folder = qEnvironmentVariable("VANTELIO_GALLERY_DIR");
    if (folder.isEmpty()) return;
    // mkpath creates any missing parent folders and also succeeds when the folder already exists.
    QDir().mkpath(folder);
    QTest::qWait(200);  // layouts settle and switches finish sliding
    widget.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Keeps list order, so callers can compare the sections against an exact ordered list.
QStringList listed(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// Each test starts from the fresh configuration with the advanced switch off and the theme
// applied. The environment points external application lookups into an empty temporary folder. The
// view exists only after open() is called.
class SettingsViewTest : public FreshConfiguration {
  protected:
    void SetUp() override {
        FreshConfiguration::SetUp();
        ui_test::applyTheme();
        // Lightroom is not installed, unless a test says otherwise.
        qputenv("VANTELIO_LIGHTROOM_MODULES", (scratch.path() + QStringLiteral("/Modules")).toUtf8());
        // No file exists at these paths inside the fresh scratch folder, so every lookup comes
        // back empty.
        qputenv("VANTELIO_LIGHTROOM", (scratch.path() + QStringLiteral("/nowhere.exe")).toUtf8());
        qputenv("WINEPREFIX", (scratch.path() + QStringLiteral("/wine")).toUtf8());
    }
    void TearDown() override {
        // The window is destroyed before the base class removes the folder and applies defaults,
        // so it never sees those changes.
        view.reset();
        qunsetenv("VANTELIO_LIGHTROOM_MODULES");
        qunsetenv("VANTELIO_LIGHTROOM");
        qunsetenv("WINEPREFIX");
        FreshConfiguration::TearDown();
    }
    // The view is built over the shared store and both fakes. A failed 30-second wait for exposure
    // fails the test, but the ASSERT returns only from this helper.
    void open() {
        view = std::make_unique<SettingsView>(store(), desktop, updates);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), 30000));
    }

    // Looks a child up by object name and returns null when no child has that name.
    template <typename T>
    T* child(const QString& name) const {
        return view->findChild<T*>(name);
    }
    // Exact text, and only buttons visible inside the view, so buttons of sections not shown count
    // as absent. Returns null so tests can assert that a button is not offered.
    QPushButton* button(const QString& text) const {
        for (QPushButton* b : view->findChildren<QPushButton*>())
            if (b->text() == text && b->isVisibleTo(view.get())) return b;
        return nullptr;
    }
    ToggleSwitch* toggle(const QString& text) const {
        for (ToggleSwitch* t : view->findChildren<ToggleSwitch*>())
            if (t->text() == text && t->isVisibleTo(view.get())) return t;
        return nullptr;
    }
    // Number fields are matched by accessible name, which holds the row's label text.
    SettingsNumberField* field(const QString& label) const {
        for (SettingsNumberField* f : view->findChildren<SettingsNumberField*>())
            if (f->accessibleName() == label && f->isVisibleTo(view.get())) return f;
        return nullptr;
    }
    // True only for a visible label whose whole text matches; a label that merely contains the
    // text does not count.
    bool showsText(const QString& text) const {
        for (QLabel* label : view->findChildren<QLabel*>())
            if (label->isVisibleTo(view.get()) && label->text() == text) return true;
        return false;
    }
    // The status text sits in a label inside the "settingsStatus" container.
    QLabel* status() const {
        return view->findChild<QWidget*>(QStringLiteral("settingsStatus"))->findChild<QLabel*>();
    }
    bool statusShown() const {
        return view->findChild<QWidget*>(QStringLiteral("settingsStatus"))->isVisibleTo(view.get());
    }
    // Selects a section by its exact title and fails unless exactly one item matches.
    void choose(const QString& title) {
        auto* list = child<QListWidget>(QStringLiteral("settingsSections"));
        const QList<QListWidgetItem*> items = list->findItems(title, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << title.toStdString();
        list->setCurrentItem(items.front());
        QApplication::processEvents();  // rows added to a shown window appear on the next turn
    }
    // selectAll makes the typed text replace the old value, and Return makes the field commit it
    // to the draft.
    void type(SettingsNumberField* f, const QString& text) {
        ASSERT_NE(f, nullptr);
        f->setFocus();
        f->selectAll();
        QTest::keyClicks(f, text);
        QTest::keyClick(f, Qt::Key_Return);
    }
    // Only finds boxes whose parent chain leads to the view.
    QMessageBox* confirmation(const QString& name) const { return view->findChild<QMessageBox*>(name); }
    // Clicks the first button with the given text and returns; when none matches, the test fails
    // and names the missing text.
    static void press(QMessageBox* box, const QString& text) {
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* b : box->buttons())
            if (b->text() == text) return b->click();
        FAIL() << "no button " << text.toStdString();
    }

    // Deleted with the fixture; the environment paths set in SetUp all point inside it.
    QTemporaryDir scratch;
    FakeDesktop desktop;
    FakeUpdateOptions updates;
    // Built only in open(), so a test can change the store or preferences before the window reads
    // them.
    std::unique_ptr<SettingsView> view;
};

TEST_F(SettingsViewTest, FirstOpeningShowsThePlainSections) {
    // With advanced settings off, only three sections are listed and Pré-seleção is current.
    open();
    EXPECT_EQ(listed(child<QListWidget>(QStringLiteral("settingsSections"))),
              QStringList({QStringLiteral("Olhos"), QStringLiteral("Pré-seleção"),
                           QStringLiteral("Velocidade da análise")}));
    EXPECT_EQ(child<QLabel>(QStringLiteral("settingsTitle"))->text(), QStringLiteral("Pré-seleção"));
    // "Abrir JSON" is offered only once advanced settings are shown.
    EXPECT_EQ(button(QStringLiteral("Abrir JSON")), nullptr);
    EXPECT_NE(button(QStringLiteral("Restaurar…")), nullptr);
    EXPECT_TRUE(button(QStringLiteral("Salvar"))->isEnabled());
    EXPECT_FALSE(statusShown());
    EXPECT_FALSE(child<QWidget>(QStringLiteral("settingsFileProblem"))->isVisibleTo(view.get()));
    EXPECT_GE(view->minimumWidth(), 840);
    EXPECT_GE(view->minimumHeight(), 560);
    keepForLooking(*view, QStringLiteral("settings-01-pre-selecao"));

    // Turning advanced on lists all 12 sections. Turning it off while an advanced section is
    // current goes back to Pré-seleção, in both the title and the list selection.
    toggle(QStringLiteral("Ajustes avançados"))->click();
    EXPECT_EQ(child<QListWidget>(QStringLiteral("settingsSections"))->count(), 12);
    EXPECT_NE(button(QStringLiteral("Abrir JSON")), nullptr);
    choose(QStringLiteral("Foco"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("settingsTitle"))->text(), QStringLiteral("Foco"));
    toggle(QStringLiteral("Ajustes avançados"))->click();
    EXPECT_EQ(child<QLabel>(QStringLiteral("settingsTitle"))->text(), QStringLiteral("Pré-seleção"));
    EXPECT_EQ(child<QListWidget>(QStringLiteral("settingsSections"))->currentItem()->text(),
              QStringLiteral("Pré-seleção"));
}

TEST_F(SettingsViewTest, EverySectionShowsItsRows) {
    // Set before opening, so all 12 sections are listed from the start.
    Preferences::shared().setSettingsShowAdvanced(true);
    open();
    // A tall window keeps the longest section, "Melhor foto" with 17 fields, on screen for the
    // pictures.
    view->resize(900, 1400);  // room for the longest sections in the pictures
    const struct {
        const char* title;
        int numberFields;
        int switches;  // besides "Ajustes avançados"
    } sections[] = {
        {"Foco", 4, 0},
        {"Olhos", 9, 3},
        {"Exposição", 10, 0},
        {"Sorriso e careta", 6, 0},
        {"Detecção de rosto", 10, 0},
        {"Duplicatas", 3, 0},
        {"Rajadas", 3, 0},
        {"Pessoas", 1, 0},
        {"Melhor foto", 17, 0},
        {"Pré-seleção", 0, 4},
        {"Tela", 15, 0},
        {"Velocidade da análise", 7, 2},
    };
    // Picture numbers start at 02, because 01 is the picture from the first-opening test.
    int n = 2;
    for (const auto& s : sections) {
        const QString title = QString::fromUtf8(s.title);
        // Names the section in any failure from this pass of the loop.
        SCOPED_TRACE(s.title);
        choose(title);
        int fields = 0;
        for (SettingsNumberField* f : view->findChildren<SettingsNumberField*>())
            if (f->isVisibleTo(view.get())) ++fields;
        // Starting at -1 leaves out the "Ajustes avançados" switch, which is visible in every
        // section.
        int switches = -1;
        for (ToggleSwitch* t : view->findChildren<ToggleSwitch*>())
            if (t->isVisibleTo(view.get())) ++switches;
        EXPECT_EQ(fields, s.numberFields);
        EXPECT_EQ(switches, s.switches);
        // Names such as "settings-02-" followed by the section's stored text; the number is padded
        // to two digits.
        keepForLooking(*view, QStringLiteral("settings-%1-%2")
                                  .arg(n++, 2, 10, QLatin1Char('0'))
                                  .arg(SettingsSections::storedText(view->presenter().section())));
    }
    // Every number field shows its draft value in the pt-BR format.
    choose(QStringLiteral("Foco"));
    EXPECT_EQ(field(QStringLiteral("Margem extra no recorte do rosto"))->text(), QStringLiteral("0,08"));
    EXPECT_EQ(field(QStringLiteral("Quando marcar como fora de foco"))->text(), QStringLiteral("70"));
    choose(QStringLiteral("Sorriso e careta"));
    EXPECT_EQ(field(QStringLiteral("Quando conta como careta"))->text(), QStringLiteral("-0,02"));
    choose(QStringLiteral("Velocidade da análise"));
    EXPECT_EQ(field(QStringLiteral("Tamanho máximo da imagem na análise"))->text(), QStringLiteral("1600"));
    EXPECT_NE(toggle(QStringLiteral("Usar processador e GPU juntos na análise")), nullptr);
    // This caption stays with the switch, since the switch does not change the speed.
    EXPECT_TRUE(showsText(QStringLiteral(
        "Esta versão analisa só no processador: ligada ou desligada, a análise tem a mesma velocidade.")));
}

TEST_F(SettingsViewTest, TypedValuesReachTheDraftAndSalvarSaysWhatHappened) {
    Preferences::shared().setSettingsShowAdvanced(true);
    open();
    choose(QStringLiteral("Foco"));
    SettingsNumberField* blur = field(QStringLiteral("Quando marcar como fora de foco"));
    // The comma is the decimal separator: "85,5" reaches the draft as 85.5 before anything is
    // saved.
    type(blur, QStringLiteral("85,5"));
    EXPECT_EQ(view->presenter().draft().focus.blurScore, 85.5);
    EXPECT_EQ(blur->text(), QStringLiteral("85,5"));

    // A word is not a number: the value stays and is shown again.
    type(blur, QStringLiteral("setenta"));
    EXPECT_EQ(view->presenter().draft().focus.blurScore, 85.5);
    EXPECT_EQ(blur->text(), QStringLiteral("85,5"));

    // However far out of every range a number is, it reads, and "Salvar"
    // refuses it with the row, the range and the value, as for any other.
    struct FarOut {
        const char* section;
        const char* row;
        const char* typed;
        const char* shown;
        const char* refusal;
    };
    // Each case gives the row, the typed text, the text the field shows after Return, and the
    // refusal. Large numbers appear in exponent form. On the magnifier row, typed 1e300 is shown
    // and refused as 1e+18, so that field limits the value before "Salvar" checks it.
    const FarOut farOut[] = {
        {"Foco", "Quando marcar como fora de foco", "1e300", "1e+300",
         "Foco › Quando marcar como fora de foco: use um valor entre 1 e 2000 (está 1e+300)."},
        {"Foco", "Quando marcar como fora de foco", "-5000", "-5000",
         "Foco › Quando marcar como fora de foco: use um valor entre 1 e 2000 (está -5000)."},
        {"Velocidade da análise", "Tamanho máximo da lupa (pixels)", "99999999", "99999999",
         "Velocidade da análise › Tamanho máximo da lupa (pixels): use um valor entre 800 e 8000 (está "
         "99999999)."},
        {"Velocidade da análise", "Tamanho máximo da lupa (pixels)", "1e300", "1e+18",
         "Velocidade da análise › Tamanho máximo da lupa (pixels): use um valor entre 800 e 8000 (está "
         "1e+18)."},
    };
    for (const FarOut& c : farOut) {
        choose(QString::fromUtf8(c.section));
        SettingsNumberField* f = field(QString::fromUtf8(c.row));
        // The stored text is typed back after each case, so the next refusal names only its own
        // row.
        const QString stored = f->text();
        type(f, QString::fromLatin1(c.typed));
        EXPECT_EQ(f->text(), QString::fromUtf8(c.shown)) << c.typed;
        button(QStringLiteral("Salvar"))->click();
        ASSERT_TRUE(statusShown()) << c.typed;
        EXPECT_EQ(status()->text(), QStringLiteral("Não salvei. ") + QString::fromUtf8(c.refusal));
        EXPECT_EQ(status()->property("tone").toString(), QStringLiteral("orange"));
        // A refused save writes nothing, so the file still decodes to the defaults.
        EXPECT_EQ(onDisk(), AnalysisSettings::defaults()) << c.typed;
        type(f, stored);
    }
    // After every far-out case is undone, the earlier 85.5 is still in the draft.
    EXPECT_EQ(view->presenter().draft().focus.blurScore, 85.5);
    choose(QStringLiteral("Foco"));
    blur = field(QStringLiteral("Quando marcar como fora de foco"));  // the section's rows are built anew

    // Out of range is accepted by the field; only "Salvar" refuses it.
    SettingsNumberField* padding = field(QStringLiteral("Margem extra no recorte do rosto"));
    type(padding, QStringLiteral("9"));
    // 9 lies outside the range 0 to 1, yet the field accepts it into the draft.
    EXPECT_EQ(view->presenter().draft().focus.facePadding, 9);
    button(QStringLiteral("Salvar"))->click();
    ASSERT_TRUE(statusShown());
    EXPECT_EQ(status()->text(),
              QStringLiteral("Não salvei. Foco › Margem extra no recorte do rosto: use um valor entre 0 "
                             "e 1 (está 9)."));
    EXPECT_EQ(status()->property("tone").toString(), QStringLiteral("orange"));
    // The refusal can be selected with the mouse, so its text can be copied.
    EXPECT_TRUE(status()->textInteractionFlags() & Qt::TextSelectableByMouse);
    keepForLooking(*view, QStringLiteral("settings-20-refusal"));

    // 0,2 is in range, so this save writes both edits, blurScore 85.5 and facePadding 0.2.
    type(padding, QStringLiteral("0,2"));
    button(QStringLiteral("Salvar"))->click();
    EXPECT_EQ(
        status()->text(),
        QStringLiteral("Salvo. Esta mudança altera a análise: reabra a pasta para reanalisar as fotos."));
    // Success uses the "secondary" tone and a refusal "orange"; tests read the tone as a property.
    EXPECT_EQ(status()->property("tone").toString(), QStringLiteral("secondary"));
    EXPECT_EQ(onDisk().focus.blurScore, 85.5);
    EXPECT_EQ(onDisk().focus.facePadding, 0.2);

    // Closing without saving drops the edits; reopening shows the stored values.
    type(blur, QStringLiteral("99"));
    // Showing the window again rebuilds the draft from the store: the unsaved 99 goes and the
    // status line is hidden.
    view->hide();
    view->show();
    EXPECT_EQ(field(QStringLiteral("Quando marcar como fora de foco"))->text(), QStringLiteral("85,5"));
    EXPECT_FALSE(statusShown());
}

TEST_F(SettingsViewTest, FiveBadValuesShowThreeAndCountTheOthers) {
    Preferences::shared().setSettingsShowAdvanced(true);
    open();
    choose(QStringLiteral("Melhor foto"));
    // 1,5 is outside the range 0 to 1 on all five rows, so five refusals are made.
    for (const char* label :
         {"Nota se estiver sorrindo", "Nota se a expressão for mista", "Nota se a expressão for neutra",
          "Nota se for careta ou falando", "Nota se a expressão for desconhecida"})
        type(field(QString::fromUtf8(label)), QStringLiteral("1,5"));
    button(QStringLiteral("Salvar"))->click();
    // The first refusal listed is the first row, "Nota se estiver sorrindo". The text ends with
    // the third refusal and "(e mais 2)" for the other two.
    EXPECT_TRUE(status()->text().startsWith(QStringLiteral(
        "Não salvei. Melhor foto › Nota se estiver sorrindo: use um valor entre 0 e 1 (está 1,5). ")));
    EXPECT_TRUE(status()->text().endsWith(QStringLiteral("(está 1,5). (e mais 2)")));
    EXPECT_EQ(onDisk(), AnalysisSettings::defaults());
}

TEST_F(SettingsViewTest, EyeSectionShowsTheTrainingAndAsksBeforeErasingIt) {
    // Three open and two closed lessons, plus a learned threshold, are saved before the window
    // opens, so it reads them on its first showing.
    AnalysisSettings taught = store().settings();
    for (int i = 0; i < 3; ++i)
        taught.closedEyes.lessons.push_back(
            EyeLesson{QUuid::createUuid(), QStringLiteral("/o%1.jpg").arg(i), {}, 0.3, false});
    for (int i = 0; i < 2; ++i)
        taught.closedEyes.lessons.push_back(
            EyeLesson{QUuid::createUuid(), QStringLiteral("/c%1.jpg").arg(i), {}, 0.1, true});
    taught.closedEyes.learnedClosedEAR = 0.2134;
    // The test takes an empty result from save as success.
    ASSERT_FALSE(AnalysisStore::save(taught, store()).has_value());
    open();
    choose(QStringLiteral("Olhos"));
    // The counts come from the lessons' closed flags (3 false, 2 true), and the threshold 0.2134
    // shows as 0,213.
    EXPECT_TRUE(showsText(QStringLiteral("3 abertos · 2 fechados")));
    EXPECT_TRUE(showsText(QStringLiteral("0,213")));
    EXPECT_FALSE(showsText(
        QStringLiteral("Ainda não há fotos suficientes. No painel da análise, use Ensinar olhos.")));
    EXPECT_EQ(field(QStringLiteral("Abertura mínima do olho")), nullptr) << "advanced rows are hidden";
    keepForLooking(*view, QStringLiteral("settings-21-olhos-treino"));

    button(QStringLiteral("Apagar o treino de olhos…"))->click();
    QMessageBox* box = confirmation(QStringLiteral("confirmEraseTraining"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Apagar o treino de olhos?"));
    EXPECT_EQ(box->informativeText(),
              QStringLiteral("O app esquece as fotos que você marcou em Ensinar olhos e volta a "
                             "usar a abertura mínima original. Não dá para desfazer."));
    keepForLooking(*box, QStringLiteral("settings-22-confirm-erase"));
    // Cancelling writes nothing, so all five lessons remain on disk.
    press(box, QStringLiteral("Cancelar"));
    EXPECT_EQ(onDisk().closedEyes.lessons.size(), 5u);

    button(QStringLiteral("Apagar o treino de olhos…"))->click();
    // Confirming erases at once, with no "Salvar". The counts drop to zero, and the caption for
    // too few photos returns.
    press(confirmation(QStringLiteral("confirmEraseTraining")), QStringLiteral("Apagar o treino"));
    EXPECT_EQ(status()->text(), QStringLiteral("Treino apagado. Voltou a usar a abertura mínima original."));
    EXPECT_TRUE(showsText(QStringLiteral("0 abertos · 0 fechados")));
    EXPECT_TRUE(showsText(
        QStringLiteral("Ainda não há fotos suficientes. No painel da análise, use Ensinar olhos.")));
    EXPECT_TRUE(onDisk().closedEyes.lessons.empty());
}

TEST_F(SettingsViewTest, RestoreAsksFirstAndTellsTheOutcome) {
    Preferences::shared().setSettingsShowAdvanced(true);
    AnalysisSettings changed = store().settings();
    // 1500 differs from the default width, so a successful restore can be seen both on disk and in
    // the field.
    changed.ui.windowWidth = 1500;
    ASSERT_FALSE(AnalysisStore::save(changed, store()).has_value());
    open();
    button(QStringLiteral("Restaurar…"))->click();
    QMessageBox* box = confirmation(QStringLiteral("confirmRestore"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Restaurar todos os ajustes?"));
    EXPECT_EQ(box->informativeText(),
              QStringLiteral(
                  "Todas as seções voltam aos valores originais do Vantelio, inclusive as que você não está "
                  "vendo. O treino de olhos é mantido. Não dá para desfazer."));
    keepForLooking(*box, QStringLiteral("settings-23-confirm-restore"));
    // Confirming writes the defaults to disk at once, without "Salvar".
    press(box, QStringLiteral("Restaurar valores originais"));
    EXPECT_EQ(status()->text(),
              QStringLiteral("Valores originais restaurados. Reabra a pasta para reanalisar."));
    EXPECT_EQ(onDisk().ui.windowWidth, AnalysisSettings::defaults().ui.windowWidth);
    choose(QStringLiteral("Tela"));
    // The field shows the default width too, so the open window's draft was reset as well as the
    // file.
    EXPECT_EQ(field(QStringLiteral("Largura da janela"))->text(), QStringLiteral("1280"));
}

TEST_F(SettingsViewTest, ABrokenFileShowsTheBannerAndDisablesSaving) {
    // Puts a word where a number belongs and reloads, so the store reports the file broken before
    // the window opens.
    breakTheFile();
    open();
    auto* banner = child<QWidget>(QStringLiteral("settingsFileProblem"));
    EXPECT_TRUE(banner->isVisibleTo(view.get()));
    EXPECT_TRUE(showsText(QStringLiteral("Configuração com erro")));
    EXPECT_TRUE(showsText(*AnalysisStore::configErrorMessage()));
    // Saving is disabled while the file cannot be read, and so is erasing the training below.
    EXPECT_FALSE(button(QStringLiteral("Salvar"))->isEnabled());
    EXPECT_NE(button(QStringLiteral("Abrir JSON")), nullptr) << "offered while the file is broken";
    choose(QStringLiteral("Olhos"));
    EXPECT_FALSE(button(QStringLiteral("Apagar o treino de olhos…"))->isEnabled());
    keepForLooking(*view, QStringLiteral("settings-24-arquivo-com-erro"));

    button(QStringLiteral("Restaurar…"))->click();
    QMessageBox* box = confirmation(QStringLiteral("confirmRestore"));
    ASSERT_NE(box, nullptr);
    // While the file is broken, the confirmation says the broken file is kept alongside.
    EXPECT_TRUE(box->informativeText().startsWith(QStringLiteral("O arquivo com erro é guardado ao lado")));
    press(box, QStringLiteral("Cancelar"));

    // Mended by hand while the confirmation is open: the confirmation forgets the
    // broken file as the banner does, and breaking it again brings the text back.
    const QString broken = AnalysisStore::configErrorMessage().value_or(QString());
    button(QStringLiteral("Restaurar…"))->click();  // at once: the one closed before awaits deletion
    // The QPointer becomes null if the box is deleted, so the checks below catch a box destroyed
    // while the file changes.
    QPointer<QMessageBox> open;
    // The box cancelled just before may still exist with the same name, so the visible one is
    // picked.
    for (QMessageBox* b : view->findChildren<QMessageBox*>(QStringLiteral("confirmRestore")))
        if (b->isVisible()) open = b;
    ASSERT_NE(open, nullptr);
    box = open;
    // A valid file written while the box is open; waitUntil polls until the window notices it and
    // hides the banner.
    writeFile(path(), R"({"focus": {"blurScore": 90}})");
    ASSERT_TRUE(test_support::waitUntil([&] { return !banner->isVisibleTo(view.get()); }));
    ASSERT_NE(open, nullptr);
    // Once the file is mended, the open box carries the message for a file without errors.
    EXPECT_EQ(box->informativeText().toStdString(), SettingsTexts::restoreMessage(false).toStdString());
    EXPECT_FALSE(box->informativeText().contains(QStringLiteral("com erro")));
    breakTheFile();
    ASSERT_TRUE(test_support::waitUntil([&] { return banner->isVisibleTo(view.get()); }));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(box->informativeText().toStdString(), SettingsTexts::restoreMessage(true).toStdString());
    // The banner shows again the same error text captured before the file was mended.
    EXPECT_TRUE(showsText(broken));
    press(box, QStringLiteral("Cancelar"));

    // "Recarregar" reads the valid file on demand, hides the banner at once and enables "Salvar"
    // again.
    writeFile(path(), R"({"focus": {"blurScore": 95}})");
    for (QPushButton* b : banner->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Recarregar")) b->click();
    EXPECT_FALSE(banner->isVisibleTo(view.get()));
    EXPECT_EQ(status()->text(), QStringLiteral("Arquivo lido sem erro."));
    EXPECT_TRUE(button(QStringLiteral("Salvar"))->isEnabled());
}

// Edits made while the window was closed are read when it is shown again, at
// once: a value edited by hand shows its new value, a broken file its banner.
TEST_F(SettingsViewTest, ReopeningReadsTheFileChangedWhileClosed) {
    Preferences::shared().setSettingsShowAdvanced(true);
    open();
    choose(QStringLiteral("Foco"));
    auto* banner = child<QWidget>(QStringLiteral("settingsFileProblem"));
    // 70 is the default blur score.
    ASSERT_EQ(field(QStringLiteral("Quando marcar como fora de foco"))->text(), QStringLiteral("70"));

    view->hide();
    // Edited while the window is hidden; showing it reads the new value at once, with no waiting.
    editByHand(QStringLiteral("focus"), QStringLiteral("blurScore"), 85);
    view->show();
    EXPECT_EQ(field(QStringLiteral("Quando marcar como fora de foco"))->text(), QStringLiteral("85"));
    EXPECT_EQ(store().settings().focus.blurScore, 85) << "the rest of the application sees it too";
    EXPECT_FALSE(banner->isVisibleTo(view.get()));

    view->hide();
    // Broken while hidden; on the next showing the banner and the disabled "Salvar" appear at
    // once.
    writeFile(path(), R"({"focus": {"blurScore": "setenta"}})");
    view->show();
    EXPECT_TRUE(banner->isVisibleTo(view.get()));
    EXPECT_TRUE(showsText(*AnalysisStore::configErrorMessage()));
    EXPECT_FALSE(button(QStringLiteral("Salvar"))->isEnabled());
}

TEST_F(SettingsViewTest, ExportSectionFollowsTheDraftThePluginAndTheUpdater) {
    // Advanced settings are off, so Pré-seleção opens first; it holds the export, plugin and
    // update rows.
    open();
    EXPECT_TRUE(showsText(QStringLiteral(
        "Plugin ainda não instalado. Clique no botão acima ou use Lightroom na tela principal.")));
    EXPECT_TRUE(showsText(QStringLiteral("Lightroom Classic não foi encontrado entre os aplicativos.")));
    EXPECT_TRUE(showsText(
        QStringLiteral("As fotos originais ficam onde estão. Uma cópia vai para a pasta da pré-seleção.")));
    // Exactly two radio buttons exist in the view: copy and move, with copy checked by default.
    QList<QRadioButton*> modes = view->findChildren<QRadioButton*>();
    ASSERT_EQ(modes.size(), 2);
    EXPECT_EQ(modes[0]->text(), QStringLiteral("Copiar para uma pasta nova"));
    EXPECT_EQ(modes[1]->text(), QStringLiteral("Mover para uma pasta nova"));
    EXPECT_TRUE(modes[0]->isChecked());
    EXPECT_TRUE(showsText(
        QStringLiteral("Esta cópia do Vantelio foi compilada sem o endereço do site de atualizações, "
                       "então não procura versões novas. As cópias feitas pelo instalador do Vantelio "
                       "se atualizam sozinhas.")));
    // The fake updates are not configured, so no "Procurar agora" button is offered.
    EXPECT_EQ(button(QStringLiteral("Procurar agora")), nullptr);

    // Choosing move changes the caption at once, but the file keeps copy until a save.
    modes[1]->click();
    EXPECT_TRUE(showsText(
        QStringLiteral("As fotos saem da pasta original e vão para a pasta da pré-seleção. Elas também "
                       "saem da lista do app.")));
    EXPECT_EQ(onDisk().export_.mode, ExportMode::copy) << "only Salvar writes it";
    toggle(QStringLiteral("Levar o RAW junto quando a marca for JPEG"))->click();
    // Clicking turns the switch off in the draft, so it starts switched on in the defaults.
    EXPECT_FALSE(view->presenter().draft().export_.includeRawPairs);

    // The plugin goes into the scratch Modules folder named by the environment, and the caption
    // then reports it found.
    button(QStringLiteral("Instalar plugin do Lightroom"))->click();
    EXPECT_EQ(status()->text(),
              QStringLiteral("Plugin instalado. No Lightroom: Arquivo → Gerenciador de Plug-ins → "
                             "Vantelio → Ativar. Depois reinicie o Lightroom."));
    EXPECT_TRUE(showsText(
        QStringLiteral("Plugin encontrado na pasta Modules do Lightroom. Ative-o uma vez no Lightroom.")));
    keepForLooking(*view, QStringLiteral("settings-25-pre-selecao-editada"));

    // A failed install is a problem, in orange.
    writeFile(scratch.path() + QStringLiteral("/file"), "x");
    qputenv("VANTELIO_LIGHTROOM_MODULES", (scratch.path() + QStringLiteral("/file/Modules")).toUtf8());
    button(QStringLiteral("Instalar plugin do Lightroom"))->click();
    EXPECT_EQ(status()->property("tone").toString(), QStringLiteral("orange"));

    // Lightroom found: its caption goes.
    writeFile(scratch.path() + QStringLiteral("/lightroom.exe"), "MZ");
    qputenv("VANTELIO_LIGHTROOM", (scratch.path() + QStringLiteral("/lightroom.exe")).toUtf8());
    view->hide();
    view->show();
    EXPECT_FALSE(showsText(QStringLiteral("Lightroom Classic não foi encontrado entre os aplicativos.")));
}

TEST_F(SettingsViewTest, UpdateOptionsActAtOnce) {
    // Configured shows the switch and button. canCheck stays false, so the button is disabled, and
    // with no last date no verification line is shown.
    updates.configured = true;
    open();
    ToggleSwitch* automatic = toggle(QStringLiteral("Procurar atualizações sozinho (1x por dia)"));
    ASSERT_NE(automatic, nullptr);
    QPushButton* now = button(QStringLiteral("Procurar agora"));
    ASSERT_NE(now, nullptr);
    EXPECT_FALSE(now->isEnabled());
    EXPECT_FALSE(showsText(QStringLiteral("Última verificação: ")));

    // The switch writes straight to the update options, with no "Salvar"; the fake's setter emits
    // changed.
    automatic->click();
    EXPECT_TRUE(updates.automatic) << "without Salvar";
    view->hide();
    view->show();
    EXPECT_TRUE(toggle(QStringLiteral("Procurar atualizações sozinho (1x por dia)"))->isChecked());

    updates.canCheck = true;
    updates.last = QDateTime(QDate(2026, 12, 16), QTime(9, 5));
    // Emitting changed makes the view read canCheck and the last date again, with no reopening.
    Q_EMIT updates.changed();
    EXPECT_TRUE(now->isEnabled());
    EXPECT_TRUE(showsText(QStringLiteral("Última verificação: 16 de dez. de 2026 09:05")));
    // The button calls checkForUpdatesNow, which the fake counts.
    now->click();
    EXPECT_EQ(updates.checks, 1);
    keepForLooking(*view, QStringLiteral("settings-26-atualizacoes"));
}

// On a real display: the window comes up, keys typed into a field and Ctrl+S save.
TEST_F(SettingsViewTest, OnScreenTypingAndCtrlSSave) {
    // Other platforms skip this test; with VANTELIO_REQUIRE_XCB set the skip becomes a failure, so
    // a run that requires X11 cannot pass by skipping.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        if (qEnvironmentVariableIsSet("VANTELIO_REQUIRE_XCB")) FAIL() << "not on the X11 platform";
        GTEST_SKIP() << "needs the X11 platform";
    }
    Preferences::shared().setSettingsShowAdvanced(true);
    open();
    // The window is raised and activated, so real key events reach it.
    view->showAndRaise();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), 30000));
    choose(QStringLiteral("Velocidade da análise"));
    SettingsNumberField* scale = field(QStringLiteral("Escala da miniatura"));
    ASSERT_NE(scale, nullptr);
    scale->setFocus();
    scale->selectAll();
    QTest::keyClicks(scale, QStringLiteral("1,5"));
    QTest::keyClick(view.get(), Qt::Key_S, Qt::ControlModifier);  // saves without leaving the field
    // The save may finish only after events are processed, so the status is polled for up to 30
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return statusShown(); }, 30000));
    EXPECT_EQ(status()->text(),
              QStringLiteral("Salvo. As fotos já analisadas não precisam ser refeitas; reabra a pasta "
                             "para ver o efeito."));
    // Typed "1,5" is stored as 1.5 even though focus never left the field.
    EXPECT_EQ(onDisk().processing.thumbnailScale, 1.5);
    test_support::drainEvents();  // painted and flushed to the display before it is read back
    // Grabbing from the screen captures what the display shows, not a fresh rendering of the
    // widget.
    const QImage shot = view->screen()->grabWindow(view->winId()).toImage();
    if (const QString folder = qEnvironmentVariable("VANTELIO_GALLERY_DIR"); !folder.isEmpty())
        shot.save(QDir(folder).filePath(QStringLiteral("settings-on-screen.png")));
    EXPECT_FALSE(shot.isNull());
}

}  // namespace

namespace {

// The restore confirmation follows the file while it is open; its message
// changes, its width and the place of its button do not (measured on X11,
// where the message box sizes itself from its text).
TEST_F(SettingsViewTest, OnScreenTheRestoreConfirmationKeepsOneWidth) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        if (qEnvironmentVariableIsSet("VANTELIO_REQUIRE_XCB")) FAIL() << "not on the X11 platform";
        GTEST_SKIP() << "needs the X11 platform";
    }
    open();
    auto* banner = child<QWidget>(QStringLiteral("settingsFileProblem"));
    button(QStringLiteral("Restaurar…"))->click();
    // The pointer turns null if the box is deleted while the file changes, which the checks below
    // catch.
    QPointer<QMessageBox> box = confirmation(QStringLiteral("confirmRestore"));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box, 30000));
    // The box's width, the left edge of its action and the width of its message.
    const auto layout = [&] {
        QAbstractButton* restore = nullptr;
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QStringLiteral("Restaurar valores originais")) restore = b;
        const auto* message = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        // -1 stands for a missing button or label, so the tuple comparison fails instead of
        // dereferencing null.
        return std::make_tuple(box->width(), restore ? restore->mapTo(box, QPoint()).x() : -1,
                               message ? message->width() : -1);
    };
    // Pending events are processed so the box has settled its size before it is measured.
    test_support::drainEvents();
    const auto mended = layout();

    // Breaking the file while the box is open switches its message to the broken-file text; the
    // layout must still match the mended one.
    breakTheFile();
    ASSERT_TRUE(test_support::waitUntil([&] { return banner->isVisibleTo(view.get()); }));
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->informativeText(), SettingsTexts::restoreMessage(true));
    test_support::drainEvents();
    EXPECT_EQ(layout(), mended) << "width, the action's left edge, the message's width";

    // Mended again, the message switches back and the layout is still unchanged.
    writeFile(path(), R"({"focus": {"blurScore": 90}})");
    ASSERT_TRUE(test_support::waitUntil([&] { return !banner->isVisibleTo(view.get()); }));
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->informativeText(), SettingsTexts::restoreMessage(false));
    test_support::drainEvents();
    EXPECT_EQ(layout(), mended);
    keepForLooking(*box, QStringLiteral("settings-25-confirm-restore-mended"));
}

TEST(SettingsScene, OpeningTwiceShowsTheOneWindow) {
    ui_test::applyTheme();
    // Counts only visible top-level settings windows, so a closed but living window is not
    // counted.
    const auto shownViews = [] {
        QList<SettingsView*> views;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* view = qobject_cast<SettingsView*>(widget); view && view->isVisible()) views << view;
        return views;
    };
    SettingsScene::open();
    ASSERT_EQ(shownViews().size(), 1);
    SettingsView* first = shownViews().front();
    // A section chosen before closing shows whether the window's state survives the next opening.
    first->presenter().setSection(SettingsSection::processing);
    // Closing hides the window; it is no longer counted as shown.
    first->close();
    EXPECT_TRUE(shownViews().isEmpty());

    SettingsScene::open();
    // Two openings in a row still give one visible window: the same object, still on the
    // processing section.
    SettingsScene::open();
    ASSERT_EQ(shownViews().size(), 1);
    EXPECT_EQ(shownViews().front(), first) << "the window is kept, with its state";
    EXPECT_EQ(first->presenter().section(), SettingsSection::processing);
    // Closed at the end, so later tests find no settings window shown.
    first->close();
}

}  // namespace
