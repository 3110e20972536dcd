// The configuration file and the process-wide snapshot.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <csignal>
#include <thread>

#include "settings/analysis_store.h"
#include "settings/settings_json.h"

namespace {

// Returns an empty array when the file cannot be opened, so a missing file reads the same as an
// empty one.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folder first, because `SetUp` deletes it. The `ASSERT` returns only from this
// helper, so the calling test keeps running after a failed open.
void writeAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Gives the exact bytes the encoder writes, which lets tests compare the file byte for byte.
// `value()` throws if the settings cannot be encoded.
QByteArray fileText(const AnalysisSettings& settings) {
    return SettingsJson::encodeFile(settings).value();
}

// Lists the copies that restoring defaults sets aside. The `*` matches the timestamp and any
// counter suffix.
QStringList setAsideCopies(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("AnalysisConfig com erro *.json")}, QDir::Files);
}

// Makes every file write beyond a few bytes fail in this process, even as root.
class FileSizeLimit {
  public:
    // Ignoring `SIGXFSZ` makes a write past the limit fail with an error instead of killing the
    // test process. Only the soft limit drops to 64 bytes, and the old limits are kept so the
    // destructor can restore them.
    FileSizeLimit() {
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit tight = m_previous;
        tight.rlim_cur = 64;
        setrlimit(RLIMIT_FSIZE, &tight);
    }
    // Restores the file-size limit and the signal handler, so writes after this scope succeed
    // again.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }

  private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
};

// `SetUp` and `TearDown` both wipe the configuration folder and apply the defaults. Every test
// therefore starts with no file on disk and a default snapshot. `TearDown` also drains queued
// hand-offs so they reach the shared store before the next test.
class AnalysisStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path = AnalysisStore::configPath();
        folder = QFileInfo(path).absolutePath();
        QDir(folder).removeRecursively();
        AnalysisStore::apply(AnalysisSettings::defaults());
    }
    void TearDown() override {
        QDir(folder).removeRecursively();
        AnalysisStore::apply(AnalysisSettings::defaults());
        QCoreApplication::processEvents();
    }
    // A broken file on disk, read by reload.
    void loadBrokenFile() {
        // The broken text gives `blurScore` a string, a type error that marks the whole file as
        // broken.
        writeAll(path, brokenText);
        AnalysisStore::reload();
        ASSERT_TRUE(AnalysisStore::configIsBroken());
    }

    QString path;
    QString folder;
    const QByteArray brokenText = R"({"focus": {"blurScore": "setenta"}, "note": "meu"})";
};

// The configuration path is under whatever `XDG_DATA_HOME` points to, and that is the folder
// `SetUp` and `TearDown` delete.
TEST_F(AnalysisStoreTest, LivesInTheGenericDataFolder) {
    EXPECT_TRUE(path.endsWith(QStringLiteral("/Vantelio/AnalysisConfig.json")));
    EXPECT_TRUE(path.startsWith(qEnvironmentVariable("XDG_DATA_HOME"))) << path.toStdString();
}

// When no file exists, `reload` creates the folder and writes the defaults. The bytes must equal
// both the encoder's output and the embedded resource, so the shipped seed and the encoder have to
// change together.
TEST_F(AnalysisStoreTest, FirstReloadCreatesTheFolderAndSeedsTheDefaults) {
    AnalysisStore::reload();
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(AnalysisStore::configIsBroken());
    EXPECT_FALSE(AnalysisStore::lastError().has_value());
    EXPECT_EQ(AnalysisStore::currentSettingsCopy(), AnalysisSettings::defaults());

    const QByteArray bytes = readAll(path);
    EXPECT_EQ(bytes, fileText(AnalysisSettings::defaults()));  // pretty, sorted, as the writer writes
    EXPECT_EQ(readAll(QStringLiteral(":/AnalysisConfig.json")), bytes);  // the shipped seed
    const QJsonObject top = QJsonDocument::fromJson(bytes).object();
    EXPECT_EQ(top.size(), 13);
    EXPECT_EQ(
        top.value(QStringLiteral("processing")).toObject().value(QStringLiteral("analysisMaxDimension")),
        1600);
    EXPECT_TRUE(QFileInfo(path).isWritable());
}

TEST_F(AnalysisStoreTest, ReloadMigratesOldDuplicateThresholds) {
    struct Case {
        double scene, identical;
        double expectedScene, expectedIdentical;
        bool rewritten;
    };
    const Case cases[] = {
        {0.55, 0.12, 0.22, 0.12, true},          {0.3, 0.24, 0.3, 0.12, true},
        {0.55005, 0.23995, 0.22, 0.12, true},    {0.3, 0.2, 0.3, 0.2, false},
        {0.5502, 0.2402, 0.5502, 0.2402, false},
    };
    for (const Case& c : cases) {
        // Seventeen significant digits write each double exactly, so the file holds the case's
        // value and not a rounded one.
        const QByteArray original =
            QStringLiteral(R"({"duplicate": {"sceneDistance": %1, "identicalDistance": %2}})")
                .arg(c.scene, 0, 'g', 17)
                .arg(c.identical, 0, 'g', 17)
                .toUtf8();
        writeAll(path, original);
        AnalysisStore::reload();
        const AnalysisSettings s = AnalysisStore::currentSettingsCopy();
        EXPECT_EQ(s.duplicate.sceneDistance, c.expectedScene) << c.scene;
        EXPECT_EQ(s.duplicate.identicalDistance, c.expectedIdentical) << c.identical;
        EXPECT_FALSE(AnalysisStore::configIsBroken());
        if (c.rewritten)
            EXPECT_EQ(readAll(path), fileText(s)) << c.scene;
        else
            EXPECT_EQ(readAll(path), original) << c.scene;
    }
}

// A `scoreCap` of 400, within a small tolerance, becomes 250. A `landmarksReliableScore` of 110
// becomes 70, while 120 and 90 are kept. A file is rewritten only when at least one value changed,
// and one rewrite carries every migration, including the scene distance in the third case. Note
// that 401 counts as a real setting and is kept.
TEST_F(AnalysisStoreTest, ReloadCarriesTheOldScaleFocusValues) {
    struct Case {
        const char* file;
        double expectedCap;
        double expectedGate;
        double expectedScene;
        bool rewritten;
    };
    const Case cases[] = {
        {R"({"focus": {"scoreCap": 400}})", 250, 70, 0.22, true},
        {R"({"focus": {"scoreCap": 400.00001, "blurScore": 90}})", 250, 70, 0.22, true},
        {R"({"focus": {"scoreCap": 400}, "duplicate": {"sceneDistance": 0.55}})", 250, 70, 0.22, true},
        {R"({"focus": {"landmarksReliableScore": 110}})", 250, 70, 0.22, true},
        {R"({"focus": {"landmarksReliableScore": 110, "scoreCap": 400}})", 250, 70, 0.22, true},
        {R"({"focus": {"landmarksReliableScore": 120, "scoreCap": 400}})", 250, 120, 0.22, true},
        {R"({"focus": {"landmarksReliableScore": 90}})", 250, 90, 0.22, false},
        {R"({"focus": {"scoreCap": 401}})", 401, 70, 0.22, false},
        {R"({"focus": {"scoreCap": 300}})", 300, 70, 0.22, false},
        {R"({"focus": {"blurScore": 90}})", 250, 70, 0.22, false},
    };
    for (const Case& c : cases) {
        // Labels every failure in the loop with the file text being tested.
        SCOPED_TRACE(c.file);
        writeAll(path, c.file);
        AnalysisStore::reload();
        const AnalysisSettings s = AnalysisStore::currentSettingsCopy();
        EXPECT_EQ(s.focus.scoreCap, c.expectedCap);
        EXPECT_EQ(s.focus.landmarksReliableScore, c.expectedGate);
        EXPECT_EQ(s.duplicate.sceneDistance, c.expectedScene);
        EXPECT_FALSE(AnalysisStore::configIsBroken());
        if (c.rewritten)
            EXPECT_EQ(readAll(path), fileText(s));
        else
            EXPECT_EQ(readAll(path), QByteArray(c.file));
    }
}

TEST_F(AnalysisStoreTest, FileWithTheRetiredEyeFaceSizeStillLoads) {
    // Earlier versions wrote closedEyes.minFaceSideForEyes; the face size is no longer a setting.
    for (const char* value : {"37", "52", "\"grande\""}) {
        SCOPED_TRACE(value);
        const QByteArray original =
            QStringLiteral(R"({"closedEyes": {"closedEAR": 0.15, "minFaceSideForEyes": %1}})")
                .arg(QString::fromUtf8(value))
                .toUtf8();
        writeAll(path, original);
        AnalysisStore::reload();
        // The unknown key is ignored whatever its type, and loading alone does not rewrite the
        // file. The next `write` produces encoder output, which has only known fields, so the old
        // key disappears.
        EXPECT_FALSE(AnalysisStore::configIsBroken());
        EXPECT_FALSE(AnalysisStore::lastError().has_value());
        AnalysisSettings expected = AnalysisSettings::defaults();
        expected.closedEyes.closedEAR = 0.15;
        EXPECT_EQ(AnalysisStore::currentSettingsCopy(), expected);
        EXPECT_EQ(readAll(path), original);  // nothing to rewrite
        // An empty result from `write` means the file was written.
        ASSERT_FALSE(AnalysisStore::write(AnalysisStore::currentSettingsCopy()).has_value());
        EXPECT_FALSE(readAll(path).contains("minFaceSideForEyes"));
    }
}

// The size limit is active only during `reload`, so the rewrite after migration fails. The
// migrated values stay in effect and the file keeps its original bytes. The failure is reported as
// a write error, not a broken configuration.
TEST_F(AnalysisStoreTest, FailedRewriteAfterMigrationKeepsTheMigratedValuesAndReportsIt) {
    const QByteArray original = R"({"duplicate": {"sceneDistance": 0.55}, "focus": {"blurScore": 90}})";
    writeAll(path, original);
    {
        FileSizeLimit limit;
        AnalysisStore::reload();
    }
    const AnalysisSettings s = AnalysisStore::currentSettingsCopy();
    EXPECT_EQ(s.duplicate.sceneDistance, 0.22);
    EXPECT_EQ(s.focus.blurScore, 90);
    EXPECT_FALSE(AnalysisStore::configIsBroken());
    EXPECT_FALSE(AnalysisStore::configErrorMessage().has_value());
    const std::optional<QString> message = AnalysisStore::writeErrorMessage();
    ASSERT_TRUE(message.has_value());
    EXPECT_TRUE(message->startsWith(QStringLiteral("Não foi possível gravar")));
    EXPECT_EQ(readAll(path), original);
}

// Three kinds of broken file are tried: invalid syntax, a fraction in an integer field, and an
// export mode in the wrong case. In each, the store runs on defaults, leaves the file untouched,
// and gives a message that includes the `lastError` detail.
TEST_F(AnalysisStoreTest, BrokenFileRunsOnDefaultsAndIsNeverWrittenOver) {
    const char* broken[] = {
        "{ not json",
        R"({"closedEyes": {"minLessonsPerClass": 2.5}, "focus": {"blurScore": 5}})",
        R"({"export": {"mode": "Move"}})",
    };
    for (const char* text : broken) {
        writeAll(path, text);
        AnalysisStore::reload();
        EXPECT_TRUE(AnalysisStore::configIsBroken()) << text;
        EXPECT_EQ(AnalysisStore::currentSettingsCopy(), AnalysisSettings::defaults()) << text;
        const std::optional<QString> message = AnalysisStore::configErrorMessage();
        ASSERT_TRUE(message.has_value());
        const QString error = AnalysisStore::lastError().value();
        EXPECT_EQ(
            *message,
            QStringLiteral("O arquivo de configuração AnalysisConfig.json está com erro e não foi lido (") +
                error +
                QStringLiteral(
                    "). O Vantelio está usando os valores originais e não vai gravar por cima dele: nada do "
                    "que "
                    "você tinha foi perdido. Corrija o arquivo e clique em Recarregar, ou use Restaurar para "
                    "começar de novo (o arquivo com erro fica guardado ao lado)."));
        EXPECT_EQ(readAll(path), QByteArray(text));
    }

    // Saving while broken writes nothing and hands the defaults back to the store.
    AnalysisStore& store = AnalysisStore::shared();
    AnalysisSettings edited = AnalysisSettings::defaults();
    edited.focus.blurScore = 55;
    // The edited values are put on the store first, so the test can see `save` replace them with
    // the defaults.
    store.setSettings(edited);
    // While the file is broken, `save` writes nothing and returns the same message as
    // `configErrorMessage`.
    const std::optional<QString> refused = AnalysisStore::save(edited, store);
    EXPECT_EQ(refused, AnalysisStore::configErrorMessage());
    EXPECT_EQ(store.settings(), AnalysisSettings::defaults());
    EXPECT_EQ(AnalysisStore::currentSettingsCopy(), AnalysisSettings::defaults());
    EXPECT_EQ(readAll(path), QByteArray(broken[2]));

    // A fixed file is read again and leaves the broken state.
    writeAll(path, R"({"focus": {"blurScore": 65}})");
    AnalysisStore::reload();
    EXPECT_FALSE(AnalysisStore::configIsBroken());
    EXPECT_FALSE(AnalysisStore::configErrorMessage().has_value());
    EXPECT_EQ(AnalysisStore::currentSettingsCopy().focus.blurScore, 65);
}

// A file far larger than any configuration is not read at all.
TEST_F(AnalysisStoreTest, OversizedFileIsBrokenWithoutBeingRead) {
    // Leading spaces are valid JSON whitespace, so only the 17 MB size, over the 16 MB limit, can
    // make this file broken.
    const QByteArray padded = QByteArray(17 * 1024 * 1024, ' ') + R"({"focus": {"blurScore": 65}})";
    writeAll(path, padded);
    AnalysisStore::reload();
    EXPECT_TRUE(AnalysisStore::configIsBroken());
    EXPECT_EQ(AnalysisStore::currentSettingsCopy(), AnalysisSettings::defaults());
    EXPECT_TRUE(
        AnalysisStore::lastError().value_or(QString()).endsWith(QStringLiteral("o arquivo passa de 16 MB")));
    EXPECT_EQ(readAll(path).size(), padded.size());
}

// Restoring defaults from a broken state copies the broken bytes to a name stamped with date and
// time, writes the default file, and clears the broken state.
TEST_F(AnalysisStoreTest, RestoringDefaultsSetsTheBrokenFileAside) {
    loadBrokenFile();
    EXPECT_FALSE(AnalysisStore::restoreDefaults().has_value());

    const QStringList copies = setAsideCopies(folder);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral(R"(^AnalysisConfig com erro \d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d\.json$)"))
                    .match(copies.front())
                    .hasMatch())
        << copies.front().toStdString();
    EXPECT_EQ(readAll(folder + QLatin1Char('/') + copies.front()), brokenText);
    EXPECT_EQ(readAll(path), fileText(AnalysisSettings::defaults()));
    EXPECT_FALSE(AnalysisStore::configIsBroken());
    EXPECT_FALSE(AnalysisStore::configErrorMessage().has_value());

    // A second broken file within the same second never replaces the first copy.
    loadBrokenFile();
    // The file is replaced after it was read, and the set-aside copy must hold `second`. So the
    // copy is taken from the bytes on disk at restore time. The contents are sorted because the
    // order of the names is not fixed.
    writeAll(path, "second");
    EXPECT_FALSE(AnalysisStore::restoreDefaults().has_value());
    QStringList contents;
    for (const QString& name : setAsideCopies(folder))
        contents << QString::fromUtf8(readAll(folder + '/' + name));
    QStringList expected{QString::fromUtf8(brokenText), QStringLiteral("second")};
    contents.sort();
    expected.sort();
    EXPECT_EQ(contents, expected);
}

TEST_F(AnalysisStoreTest, RestoringDefaultsIsAbortedWhenNoCopyCanBeSetAside) {
    loadBrokenFile();
    // Every name the copy could take in the next few seconds is already used.
    const QDateTime now = QDateTime::currentDateTime();
    // This fills the plain name and the suffixes (2) to (100) for the current second and the next
    // three. The test depends on the restore's copy name falling among these, so every name it can
    // pick is taken.
    for (int second = 0; second < 4; ++second) {
        const QString stem = folder + QStringLiteral("/AnalysisConfig com erro ") +
                             now.addSecs(second).toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
        writeAll(stem + QStringLiteral(".json"), "taken");
        for (int n = 2; n <= 100; ++n) writeAll(stem + QStringLiteral(" (%1).json").arg(n), "taken");
    }
    // When no copy can be made, the restore is abandoned and returns a message. The broken file
    // and the broken state both stay.
    const std::optional<QString> message = AnalysisStore::restoreDefaults();
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(readAll(path), brokenText);
    EXPECT_TRUE(AnalysisStore::configIsBroken());
}

// Restoring from a healthy file keeps the eye training: `useLearnedThreshold`, the learned EAR,
// lessons and overrides. Every other value, such as `minLessonsPerClass` and `blurScore`, goes
// back to its default. A healthy file is never set aside.
TEST_F(AnalysisStoreTest, RestoringHealthyDefaultsKeepsTheEyeTraining) {
    AnalysisSettings trained = AnalysisSettings::defaults();
    trained.closedEyes.useLearnedThreshold = false;
    trained.closedEyes.learnedClosedEAR = 0.19;
    trained.closedEyes.lessons = {
        EyeLesson{QUuid::createUuid(), QStringLiteral("/a.jpg"), QStringLiteral("a.jpg"), 0.1, true}};
    trained.closedEyes.overrides = {{QStringLiteral("/a.jpg"), true}};
    trained.closedEyes.minLessonsPerClass = 7;
    trained.focus.blurScore = 99;
    writeAll(path, fileText(trained));
    AnalysisStore::reload();

    EXPECT_FALSE(AnalysisStore::restoreDefaults().has_value());
    AnalysisSettings expected = AnalysisSettings::defaults();
    expected.closedEyes.useLearnedThreshold = false;
    expected.closedEyes.learnedClosedEAR = 0.19;
    expected.closedEyes.lessons = trained.closedEyes.lessons;
    expected.closedEyes.overrides = trained.closedEyes.overrides;
    EXPECT_EQ(AnalysisStore::currentSettingsCopy(), expected);
    EXPECT_EQ(readAll(path), fileText(expected));
    EXPECT_TRUE(setAsideCopies(folder).isEmpty());
}

TEST_F(AnalysisStoreTest, SaveWritesAppliesAndNotifiesOnlyOnChange) {
    AnalysisStore::reload();
    AnalysisStore& store = AnalysisStore::shared();
    store.setSettings(AnalysisStore::currentSettingsCopy());
    // Drains notifications queued by earlier applies, such as in `SetUp`, so the counter starts
    // clean.
    QCoreApplication::processEvents();  // earlier hand-offs
    int notifications = 0;
    const QMetaObject::Connection connection =
        QObject::connect(&store, &AnalysisStore::settingsChanged, [&] { ++notifications; });

    AnalysisSettings edited = AnalysisSettings::defaults();
    edited.people.faceDistance = 0.5;
    // A changed value is written to disk, placed in both the snapshot and the store, and announced
    // exactly once.
    EXPECT_FALSE(AnalysisStore::save(edited, store).has_value());
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(store.settings(), edited);
    EXPECT_EQ(AnalysisStore::currentSettingsCopy(), edited);
    EXPECT_EQ(readAll(path), fileText(edited));

    // Saving the same value again writes and applies without a new notification, even after queued
    // events are processed.
    EXPECT_FALSE(AnalysisStore::save(edited, store).has_value());
    QCoreApplication::processEvents();  // the hand-offs of both applies
    EXPECT_EQ(notifications, 1);
    QObject::disconnect(connection);
}

// A failed write is reported through `writeErrorMessage`, not as a broken file. The new values
// still reach the snapshot and the store, and the file keeps its earlier bytes.
TEST_F(AnalysisStoreTest, FailedSaveIsReportedAndTheValuesStillTakeEffect) {
    AnalysisStore::reload();
    const QByteArray before = readAll(path);
    AnalysisStore& store = AnalysisStore::shared();
    AnalysisSettings edited = AnalysisSettings::defaults();
    edited.burst.window = 5;
    std::optional<QString> message;
    {
        FileSizeLimit limit;
        message = AnalysisStore::save(edited, store);
    }
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message, AnalysisStore::writeErrorMessage());
    EXPECT_FALSE(AnalysisStore::configIsBroken());
    EXPECT_FALSE(AnalysisStore::configErrorMessage().has_value());
    EXPECT_EQ(AnalysisStore::currentSettingsCopy(), edited);
    EXPECT_EQ(store.settings(), edited);
    EXPECT_EQ(readAll(path), before);

    // Settings that cannot be encoded fail the same way.
    edited.burst.window = std::numeric_limits<double>::infinity();
    // An infinite value cannot be encoded, so `save` fails before writing anything.
    EXPECT_TRUE(AnalysisStore::save(edited, store).has_value());
    EXPECT_EQ(readAll(path), before);

    // The next good save clears the report.
    edited.burst.window = 4;
    EXPECT_FALSE(AnalysisStore::save(edited, store).has_value());
    EXPECT_FALSE(AnalysisStore::writeErrorMessage().has_value());
}

TEST_F(AnalysisStoreTest, ApplyHandsTheSettingsToTheSharedStoreOnTheMainThread) {
    AnalysisSettings changed = AnalysisSettings::defaults();
    changed.face.tiltRoll = 0.5;
    // `apply` updates the snapshot at once, so `read` sees 0.5 straight away. The shared store
    // only receives the values once the event loop runs.
    AnalysisStore::apply(changed);
    EXPECT_EQ(AnalysisStore::read([](const AnalysisSettings& s) { return s.face.tiltRoll; }), 0.5);
    QCoreApplication::processEvents();
    EXPECT_EQ(AnalysisStore::shared().settings(), changed);
}

// The writer always sets both weights to the same value, so a reader that sees them differ has
// caught a half-written snapshot. Both `read` and `currentSettingsCopy` are checked.
TEST_F(AnalysisStoreTest, SnapshotReadsFromManyThreadsSeeWholeValues) {
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::atomic<long> reads{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                // Two fields that the writer always changes together.
                const auto [a, b] = AnalysisStore::read([](const AnalysisSettings& s) {
                    return std::pair<double, double>(s.score.sharpnessWeight, s.score.openEyesWeight);
                });
                if (a != b) ++torn;
                const AnalysisSettings copy = AnalysisStore::currentSettingsCopy();
                if (copy.score.sharpnessWeight != copy.score.openEyesWeight) ++torn;
                ++reads;
            }
        });
    }
    AnalysisSettings s = AnalysisSettings::defaults();
    for (int i = 0; i < 2000; ++i) {
        s.score.sharpnessWeight = s.score.openEyesWeight = 0.001 * i;
        // Resizing the lessons makes each applied value own a different heap allocation, so a
        // reader copying a value while it is replaced would show up.
        s.closedEyes.lessons.resize(static_cast<std::size_t>(i % 7));  // heap-owning fields change too
        AnalysisStore::apply(s);
    }
    while (reads.load() < 1000) std::this_thread::yield();
    stop = true;
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(torn.load(), 0);
    // Delivers the 2000 queued hand-offs to the shared store before the fixture tears down.
    QCoreApplication::processEvents();
}

}  // namespace
