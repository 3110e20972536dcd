#pragma once

// Helpers of the command tests: files in temporary folders, rows that point at
// them, and a model with fake desktop and commands.

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <functional>
#include <memory>

#include "analysis/photo_item.h"
#include "commands/library_commands.h"
#include "library/library_model.h"
#include "library/model_test_access.h"
#include "platform/desktop/fake_desktop.h"
#include "settings/analysis_store.h"
#include "support/wait_until.h"

namespace commands_test {

using test_support::waitUntil;

inline QString writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
    return path;
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

inline PhotoItem photoAt(const QString& path) {
    PhotoItem p;
    p.id = QUuid::createUuid();
    p.url = QUrl::fromLocalFile(path);
    p.isAnalyzing = false;
    return p;
}

inline QStringList fileNames(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A model with commands on a fake desktop.
struct CommandsFixture : ::testing::Test {
    LibraryModel model;
    FakeDesktop desktop;
    std::unique_ptr<LibraryCommands> commands = std::make_unique<LibraryCommands>(model, desktop);

    // Puts settings of the export section into effect for the test.
    static void setExport(const std::function<void(ExportSettings&)>& change) {
        AnalysisSettings settings = AnalysisSettings::defaults();
        change(settings.export_);
        AnalysisStore::apply(settings);
    }
    void TearDown() override { AnalysisStore::apply(AnalysisSettings::defaults()); }
};

}  // namespace commands_test
