// Teaching an eye from the analysis panel: the answer goes through the model
// into the configuration file of the test's own data folder and comes back as
// the panel's tints and status line; a refused or failed write is shown as such.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "settings_test_support.h"
#include "ui/kit/preferences.h"
#include "ui/kit/system_color.h"
#include "ui/main_window/detail_workspace.h"
#include "ui/workspace/analysis_panel.h"
#include "ui/workspace/loupe_workspace.h"
#include "ui/workspace/tinted_button.h"
#include "ui/workspace/verdict_panel.h"
#include "workspace_widgets_support.h"

namespace {

using namespace workspace_test;

class EyeTeachingTest : public WidgetFixture {
  protected:
    void SetUp() override {
        WidgetFixture::SetUp();
        QDir(folderOfConfig()).removeRecursively();
        AnalysisStore::reload();
        AnalysisStore::shared().setSettings(AnalysisStore::currentSettingsCopy());
        Preferences::shared().setVerdictShowsDetails(true);
        rows = writePhotos(2);
        setRows(model, rows);
        model.setSelection(rows[0].id);
        area = std::make_unique<DetailWorkspace>(services());
        area->resize(1400, 900);
        area->show();
    }
    void TearDown() override {
        area.reset();
        QFile::setPermissions(folderOfConfig(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(folderOfConfig()).removeRecursively();
        Preferences::shared().setVerdictShowsDetails(false);
        WidgetFixture::TearDown();
    }
    static QString folderOfConfig() { return QFileInfo(AnalysisStore::configPath()).absolutePath(); }

    AnalysisPanel& panel() { return *area->loupeWorkspace()->verdictPanel()->analysisPanel(); }
    TintedButton* button(const QString& title) {
        for (auto* b : panel().findChildren<TintedButton*>())
            if (b->text() == title && b->isVisible()) return b;
        return nullptr;
    }
    QString status() {
        for (auto* label : panel().findChildren<QLabel*>())
            if (label->isVisible() && label->text().contains(" abertos · ")) return label->text();
        return {};
    }
    // Clicks an answer for the first photo and waits until its lesson is in effect.
    void answer(const QString& title) {
        const bool closed = title == "Olhos fechados";
        // A panel rebuilt by the last re-scoring lays its controls out in a later
        // turn of the event loop; until then a button can be squeezed to no height,
        // where no click lands.
        ASSERT_TRUE(waitUntil([&] {
            const TintedButton* b = button(title);
            return b && b->height() >= b->sizeHint().height();
        }));
        QTest::mouseClick(button(title), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] {
            const auto& lessons = AnalysisStore::shared().settings().closedEyes.lessons;
            return !lessons.empty() && lessons.back().isClosed == closed &&
                   lessons.back().path == rows[0].url.toLocalFile() && shown();
        }));
    }
    // The rebuilt panel is on screen (new controls show in the next turn of the event loop).
    bool shown() { return button("Olhos abertos") && !status().isEmpty(); }
    const PhotoItem& row(int i) { return model.at(*model.row(rows[i].id)); }

    std::vector<PhotoItem> rows;
    std::unique_ptr<DetailWorkspace> area;
};

TEST_F(EyeTeachingTest, AnswersAreStoredOnePerPhotoAndShownOnThePanel) {
    ASSERT_TRUE(waitUntil([&] { return shown(); }));
    EXPECT_EQ(status(), "0 abertos · 0 fechados · limiar manual 0.200");
    EXPECT_EQ(button("Olhos fechados")->tint(), SystemColor::secondary());

    answer("Olhos fechados");
    EXPECT_EQ(status(), "0 abertos · 1 fechados · limiar manual 0.200 · esta foto foi corrigida");
    EXPECT_EQ(button("Olhos fechados")->tint(), SystemColor::red());
    EXPECT_EQ(button("Olhos abertos")->tint(), SystemColor::secondary());
    EXPECT_EQ(row(0).photoEyeState, PhotoEyeState::closed) << "the photos were scored again";
    const QByteArray onDisk = settings_test::readFile(AnalysisStore::configPath());
    EXPECT_TRUE(onDisk.contains(rows[0].url.toLocalFile().toUtf8())) << "the lesson is in the file";

    answer("Olhos abertos");
    EXPECT_EQ(status(), "1 abertos · 0 fechados · limiar manual 0.200 · esta foto foi corrigida")
        << "one lesson per photo: the last answer";
    EXPECT_EQ(button("Olhos abertos")->tint(), SystemColor::green());
    EXPECT_EQ(row(0).photoEyeState, PhotoEyeState::open);
    EXPECT_FALSE(model.lastError());
}

TEST_F(EyeTeachingTest, AFailedWriteOfTheConfigurationIsShownAsAFailure) {
    ASSERT_TRUE(waitUntil([&] { return shown(); }));
    {
        settings_test::ReadOnlyConfigFolder readOnly;
        QTest::mouseClick(button("Olhos fechados"), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return model.lastError().has_value(); }));
    }
    ASSERT_TRUE(model.lastError());
    ASSERT_TRUE(model.exportStatus());
    EXPECT_TRUE(model.exportStatus()->startsWith("Não gravei o exemplo"))
        << model.exportStatus()->toStdString();
    EXPECT_FALSE(
        settings_test::readFile(AnalysisStore::configPath()).contains(rows[0].url.toLocalFile().toUtf8()));
}

TEST_F(EyeTeachingTest, ABrokenConfigurationStoresNothing) {
    settings_test::writeFile(AnalysisStore::configPath(), R"({"focus": {"blurScore": "setenta"}})");
    AnalysisStore::reload();
    AnalysisStore::shared().setSettings(AnalysisStore::currentSettingsCopy());
    ASSERT_TRUE(AnalysisStore::configIsBroken());
    ASSERT_TRUE(waitUntil([&] { return shown(); }));

    QTest::mouseClick(button("Olhos fechados"), Qt::LeftButton);
    EXPECT_EQ(model.lastError(), AnalysisStore::configErrorMessage());
    EXPECT_EQ(model.exportStatus(),
              "Não gravei o exemplo: o arquivo de configuração está com erro. Veja em Configuração.");
    EXPECT_TRUE(AnalysisStore::shared().settings().closedEyes.lessons.empty());
    ASSERT_TRUE(waitUntil([&] { return shown(); }));
    EXPECT_EQ(status(), "0 abertos · 0 fechados · limiar manual 0.200");
}

}  // namespace
