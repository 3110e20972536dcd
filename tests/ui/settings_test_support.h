#pragma once

// Shared by the settings window tests: a fresh configuration file in the test's
// temporary data folder, edits "by hand" to that file, a folder that refuses
// writes, and update options that tests drive themselves.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>

#include "settings/analysis_store.h"
#include "settings/settings_json.h"
#include "ui/kit/preferences.h"
#include "ui/settings/update_options.h"

namespace settings_test {

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes in place, as a text editor saving over the file does.
inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Sets one number of the configuration file as a person editing it would:
// the rest of the file is kept. `replace` writes a new file and renames it
// over the old one, as many editors do.
inline void editByHand(const QString& section, const QString& key, double value, bool replace = false) {
    const QString path = AnalysisStore::configPath();
    QJsonObject top = QJsonDocument::fromJson(readFile(path)).object();
    QJsonObject inner = top.value(section).toObject();
    inner.insert(key, value);
    top.insert(section, inner);
    const QByteArray bytes = QJsonDocument(top).toJson();
    if (!replace) return writeFile(path, bytes);
    const QString fresh = path + QStringLiteral(".editor-tmp");
    writeFile(fresh, bytes);
    ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()), 0);
}

// The configuration folder refuses every write while this lives: it is made
// read-only and, since the superuser writes there anyway, files may not grow
// beyond a few bytes in this process either.
class ReadOnlyConfigFolder {
  public:
    ReadOnlyConfigFolder() : m_folder(QFileInfo(AnalysisStore::configPath()).absolutePath()) {
        QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        if (::geteuid() == 0) {
            rlimit tight = m_previous;
            tight.rlim_cur = 64;
            setrlimit(RLIMIT_FSIZE, &tight);
        }
    }
    ~ReadOnlyConfigFolder() {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
        QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

  private:
    QString m_folder;
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
};

// A configuration file seeded fresh for each test, the store holding it, and
// the default preferences.
class FreshConfiguration : public ::testing::Test {
  protected:
    void SetUp() override {
        QDir(folder()).removeRecursively();
        Preferences::shared().setSettingsShowAdvanced(false);
        AnalysisStore::reload();
        store().setSettings(AnalysisStore::currentSettingsCopy());
        ASSERT_FALSE(AnalysisStore::configIsBroken());
    }
    void TearDown() override {
        QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(folder()).removeRecursively();
        AnalysisStore::apply(AnalysisSettings::defaults());
        QCoreApplication::processEvents();
        store().setSettings(AnalysisSettings::defaults());
    }

    static AnalysisStore& store() { return AnalysisStore::shared(); }
    static QString path() { return AnalysisStore::configPath(); }
    static QString folder() { return QFileInfo(path()).absolutePath(); }
    // What the file holds now (defaults when it does not decode).
    static AnalysisSettings onDisk() {
        return SettingsJson::decodeFile(readFile(path())).value_or(AnalysisSettings::defaults());
    }
    static void breakTheFile() {
        writeFile(path(), R"({"focus": {"blurScore": "setenta"}})");
        AnalysisStore::reload();
        store().setSettings(AnalysisStore::currentSettingsCopy());
        ASSERT_TRUE(AnalysisStore::configIsBroken());
    }
};

// Update options answering from fields the test sets.
class FakeUpdateOptions : public UpdateOptions {
  public:
    bool configured = false;
    bool canCheck = false;
    bool automatic = false;
    std::optional<QDateTime> last;
    int checks = 0;

    bool isConfigured() const override { return configured; }
    bool canCheckForUpdates() const override { return canCheck; }
    bool checksAutomatically() const override { return automatic; }
    void setChecksAutomatically(bool value) override {
        automatic = value;
        Q_EMIT changed();
    }
    std::optional<QDateTime> lastCheckDate() const override { return last; }
    void checkForUpdatesNow() override { ++checks; }
};

}  // namespace settings_test
