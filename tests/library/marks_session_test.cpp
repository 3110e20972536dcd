// Marks coding, session files (relative keys, sizes, moved folders) and the
// serialized session writer.

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

#include <sys/stat.h>

#include "library/file_url.h"
#include "library/json_reader.h"
#include "library/photo_marks.h"
#include "library/session_store.h"
#include "library/session_writer.h"
#include "library_test_support.h"
#include "model_test_access.h"

namespace {

// QJsonDocument::fromJson gives a null document for malformed text and object() then yields an
// empty object, so a mistyped case string would be checked as if it were "{}".
QJsonObject parse(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// A file that cannot be opened reads as an empty byte array, the same as an empty file; the tests
// compare against non-empty contents or check existence separately.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE inside this void helper returns only from the helper, not from the calling test, so
// a failed open is reported but the test goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
    // Parent folders are created first, so nested paths such as "sub/b.jpg" or a fresh session
    // directory can be written in one call.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Only isPicked is set, which makes the marks non-default, so save has something to write.
PhotoMarks picked() {
    PhotoMarks m;
    m.isPicked = true;
    return m;
}

// The session directory is shared by every test rather than living under a temporary folder, so it
// is wiped to keep one test's sessions from being found as another folder's moved session.
void clearSessions() {
    QDir(SessionStore::directory()).removeRecursively();
}

}  // namespace

// Absent, null, unknown-valued or extra keys fall back to defaults: "Purple" (wrong case) and the
// number 3 both leave the label unset. A boolean given as text, a rating given as text or a
// fractional rating rejects the whole object. A rating of 7 is kept as is here; clamping happens
// only in applyTo.
TEST(PhotoMarksTest, DecodesLenientlyAndRejectsWrongTypes) {
    struct Case {
        const char* json;
        std::optional<PhotoMarks> expected;
    };
    PhotoMarks purple;
    purple.colorLabel = ColorLabel::purple;
    purple.rating = 7;
    PhotoMarks aiOnly;
    aiOnly.isAIPicked = true;
    const Case cases[] = {
        {"{}", PhotoMarks{}},
        {R"({"rating": 7, "colorLabel": "purple"})", purple},
        {R"({"isAIPicked": true, "colorLabel": "Purple"})", aiOnly},
        {R"({"isAIPicked": true, "colorLabel": 3, "other": 1})", aiOnly},
        {R"({"isAIPicked": true, "colorLabel": null, "isPicked": null})", aiOnly},
        {R"({"isPicked": "yes"})", std::nullopt},
        {R"({"rating": "5"})", std::nullopt},
        {R"({"rating": 2.5})", std::nullopt},
    };
    // Each case goes through both the object decoder and the streaming reader, so the two must
    // agree on every accepted and every rejected input.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(PhotoMarks::decode(parse(c.json)), c.expected);
        const QByteArray text(c.json);
        JsonReader reader(text);
        EXPECT_EQ(PhotoMarks::read(reader), c.expected);  // the session file's streaming form
    }
}

// Default marks still encode four keys; setting a colour label adds a fifth, so "colorLabel"
// appears only when set. A rating of -1 survives the encode/decode round trip unclamped.
TEST(PhotoMarksTest, EncodesLabelOnlyWhenSetAndRoundTrips) {
    PhotoMarks m;
    EXPECT_TRUE(m.isDefault());
    EXPECT_EQ(m.encode().size(), 4);
    m.colorLabel = ColorLabel::green;
    m.rating = -1;
    EXPECT_FALSE(m.isDefault());
    const QJsonObject o = m.encode();
    EXPECT_EQ(o.size(), 5);
    EXPECT_EQ(o.value(QStringLiteral("colorLabel")).toString(), QStringLiteral("green"));
    EXPECT_EQ(PhotoMarks::decode(o), m);
}

// applyTo clamps into 0..5: 7 becomes 5, -2 becomes 0 and 3 stays 3. The same row is reused, so
// each case overwrites the previous rating.
TEST(PhotoMarksTest, ApplyingToARowClampsTheRating) {
    PhotoItem row;
    for (auto [saved, expected] : {std::pair<std::int64_t, std::int64_t>{7, 5}, {-2, 0}, {3, 3}}) {
        PhotoMarks m;
        m.rating = saved;
        m.applyTo(row);
        EXPECT_EQ(row.rating, expected);
    }
}

// Each test starts with an empty session directory and a photo folder root/Casamento holding an
// empty "sub" folder; the temporary root is removed with the fixture.
class SessionStoreTest : public ::testing::Test {
  protected:
    // clearSessions runs before the root check, so a leftover session from an earlier test is gone
    // even when this test fails early.
    void SetUp() override {
        clearSessions();
        ASSERT_TRUE(root.isValid());
        folder = QUrl::fromLocalFile(root.path() + QStringLiteral("/Casamento"));
        QDir().mkpath(root.path() + QStringLiteral("/Casamento/sub"));
    }
    // Writes a photo of the given bytes (four by default) under the folder and returns its
    // absolute path, the key form that save and load use.
    QString photo(const QString& rel, const QByteArray& bytes = "1234") {
        const QString path = root.path() + QStringLiteral("/Casamento/") + rel;
        writeFile(path, bytes);
        return path;
    }
    QTemporaryDir root;
    QUrl folder;
};

// The order matters: default marks alone create no file, a pick creates one, and going back to
// default rewrites the existing file as an empty version 2 session instead of leaving the pick
// behind.
TEST_F(SessionStoreTest, NoMarksWritesNoFileAndClearedMarksRewriteAnEmptySession) {
    const QString a = photo(QStringLiteral("a.jpg"));
    EXPECT_EQ(SessionStore::save(folder, {{a, PhotoMarks{}}}), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(SessionStore::fileURL(folder)));

    EXPECT_EQ(SessionStore::save(folder, {{a, picked()}}), std::nullopt);
    ASSERT_TRUE(QFileInfo::exists(SessionStore::fileURL(folder)));

    EXPECT_EQ(SessionStore::save(folder, {{a, PhotoMarks{}}}), std::nullopt);
    const auto session = SessionStore::read(SessionStore::fileURL(folder));
    ASSERT_TRUE(session);
    EXPECT_EQ(session->version, 2);
    EXPECT_TRUE(session->marks.isEmpty());
    EXPECT_TRUE(session->files.isEmpty());
}

// The nested photo is stored under its folder-relative key with its byte size ("123456" is 6
// bytes), while a photo outside the folder is kept by absolute path in "marks". Loading with no
// photo list restores both under their absolute paths.
TEST_F(SessionStoreTest, KeysAreRelativeWithSizesAndOutsidePathsStayAbsolute) {
    const QString nested = photo(QStringLiteral("sub/b.jpg"), "123456");
    const QString outside = root.path() + QStringLiteral("/elsewhere.jpg");
    writeFile(outside, "x");
    ASSERT_EQ(SessionStore::save(folder, {{nested, picked()}, {outside, picked()}}), std::nullopt);

    const auto session = SessionStore::read(SessionStore::fileURL(folder));
    ASSERT_TRUE(session);
    ASSERT_TRUE(session->files.contains(QStringLiteral("sub/b.jpg")));
    EXPECT_EQ(session->files.value(QStringLiteral("sub/b.jpg")).size, 6);
    EXPECT_TRUE(session->marks.contains(outside));

    const auto restored = SessionStore::load(folder, {});
    EXPECT_EQ(restored.value(nested), picked());
    EXPECT_EQ(restored.value(outside), picked());
}

// "/Casamento/sub/../" resolves to "/Casamento", so the session file name must come from the
// cleaned path and not the raw text.
TEST_F(SessionStoreTest, DotComponentsMapToTheSameFile) {
    const QUrl dotted = QUrl::fromLocalFile(root.path() + QStringLiteral("/Casamento/sub/../"));
    EXPECT_EQ(SessionStore::fileURL(dotted), SessionStore::fileURL(folder));
}

// Six marks are saved: five inside the folder and one outside it. Each case damages the first
// match of a fragment in the compact JSON. "unreadable" counts rejected values and "restored"
// counts surviving marks. Turning "files" into text hides all five folder entries, leaving 1.
// Damaging "savedAt" or dropping "version" costs no mark, giving 6. Turning "marks" into a list
// loses only the outside mark, giving 5.
TEST_F(SessionStoreTest, AMistypedValueCostsOnlyItsEntryAndTheOriginalIsKept) {
    QHash<QString, PhotoMarks> marks;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "sub/e.jpg"})
        marks.insert(photo(name), picked());
    const QString outside = root.path() + QStringLiteral("/fora.jpg");
    marks.insert(outside, picked());
    const QString file = SessionStore::fileURL(folder);
    struct Case {
        const char* what;
        QByteArray from, to;  // the first occurrence is changed by hand
        int unreadable;
        int restored;
    };
    const Case cases[] = {
        {"a flag as text", "\"isPicked\":true", "\"isPicked\":\"true\"", 1, 5},
        {"a size as text", "\"size\":4", "\"size\":\"4\"", 1, 5},
        {"a rating with a fraction", "\"rating\":0", "\"rating\":0.5", 1, 5},
        {"the photos' entries as text", "\"files\":{", "\"files\":\"x\",\"w\":{", 1, 1},
        {"the time as text", "\"savedAt\":", "\"savedAt\":\"ontem\",\"x\":", 1, 6},
        {"no version", ",\"version\":2}", "}", 1, 6},
        {"the outside marks as a list", "\"marks\":{\"/", "\"marks\":[],\"y\":{\"/", 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a freshly saved file, because the previous case's load rewrote it
        // with fewer marks.
        clearSessions();
        ASSERT_EQ(SessionStore::save(folder, marks), std::nullopt);
        QByteArray damaged = readFile(file);
        // The fragments assume the writer's compact layout, for example "version" written last;
        // the assertion prints the file when a fragment is not found.
        const qsizetype at = damaged.indexOf(c.from);
        ASSERT_GE(at, 0) << damaged.toStdString();
        damaged.replace(at, c.from.size(), c.to);
        writeFile(file, damaged);

        // No photo list is passed, so only the session file itself is consulted.
        const SessionStore::LoadResult loaded = SessionStore::loadReporting(folder, {});
        EXPECT_EQ(loaded.marks.size(), c.restored);
        ASSERT_TRUE(loaded.damage.has_value());
        EXPECT_EQ(loaded.damage->unreadableValues, c.unreadable);
        // The damaged bytes are kept byte for byte in a sibling file whose name starts with the
        // session file's name plus a suffix, before the file is rewritten.
        EXPECT_TRUE(loaded.damage->keptAs.startsWith(file + QStringLiteral(".danificado-")));
        EXPECT_EQ(readFile(loaded.damage->keptAs), damaged);
        // The file now holds the readable marks alone, and opens quietly.
        const auto rewritten = SessionStore::read(file);
        ASSERT_TRUE(rewritten.has_value());
        const SessionStore::LoadResult again = SessionStore::loadReporting(folder, {});
        EXPECT_FALSE(again.damage.has_value());
        EXPECT_EQ(again.marks, loaded.marks);
        // A kept copy is never taken for a moved folder's session.
        EXPECT_NE(QFileInfo(loaded.damage->keptAs).suffix(), QStringLiteral("json"));
    }
}

// Three contents that are not a session (truncated JSON, a top-level array, an empty file) each
// give no marks and zero unreadable values, because the whole file is rejected rather than single
// values. The original name is freed and the kept copy holds the exact bytes.
TEST_F(SessionStoreTest, AFileThatIsNotASessionIsSetAsideAndNeverOverwritten) {
    const QString a = photo(QStringLiteral("a.jpg"));
    const QString file = SessionStore::fileURL(folder);
    QStringList kept;
    for (const QByteArray& unreadable :
         {QByteArray("{\"version\":2,\"files\":{\"a.jpg\":{\"mar"), QByteArray("[1,2]"), QByteArray()}) {
        SCOPED_TRACE(unreadable.toStdString());
        writeFile(file, unreadable);
        // The folder's photo is passed but nothing is restored from an unreadable file.
        const SessionStore::LoadResult loaded = SessionStore::loadReporting(folder, {QUrl::fromLocalFile(a)});
        EXPECT_TRUE(loaded.marks.isEmpty());
        ASSERT_TRUE(loaded.damage.has_value());
        EXPECT_EQ(loaded.damage->unreadableValues, 0);
        EXPECT_FALSE(QFileInfo::exists(file));
        EXPECT_EQ(readFile(loaded.damage->keptAs), unreadable);
        EXPECT_FALSE(kept.contains(loaded.damage->keptAs));  // a second one in the same second gets "-2"
        kept << loaded.damage->keptAs;
        // With the bad file set aside, a save under the original name succeeds and reads back.
        ASSERT_EQ(SessionStore::save(folder, {{a, picked()}}), std::nullopt);
        EXPECT_EQ(SessionStore::load(folder, {}).value(a), picked());
    }
    // The first kept copy still holds its bytes after two later set-asides and saves, so kept
    // copies are never reused or overwritten.
    EXPECT_EQ(readFile(kept[0]), QByteArray("{\"version\":2,\"files\":{\"a.jpg\":{\"mar"));
}

// What sits under the session file's name is read only when it is a regular
// file of a session's size: a named pipe (which would block the opening of
// the folder), a link to an endless device (read until memory runs out), a
// folder and an oversized file are set aside without being read, and the
// folder opens without their marks. Among the other folders' sessions, such
// entries never keep a moved folder's session from being found.
TEST_F(SessionStoreTest, OnlyARegularFileOfBoundedSizeIsReadAsASession) {
    const QString a = photo(QStringLiteral("a.jpg"));
    const QString file = SessionStore::fileURL(folder);
    // make creates the problem entry at the given path and reports whether that worked.
    struct Case {
        const char* name;
        std::function<bool(const QString&)> make;
    };
    const Case cases[] = {
        {"named pipe",
         [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }},
        {"link to /dev/zero", [](const QString& p) { return QFile::link(QStringLiteral("/dev/zero"), p); }},
        {"folder", [](const QString& p) { return QDir().mkpath(p); }},
        {"oversized file",
         [](const QString& p) {
             QFile f(p);
             // Only the first bytes of a session are written, then the file is extended one byte
             // past kMaxFileBytes, so the size limit alone has to reject it.
             return f.open(QIODevice::WriteOnly) && f.write("{\"version\":2") > 0 &&
                    f.resize(SessionStore::kMaxFileBytes + 1);  // sparse: no disk space taken
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearSessions();
        // clearSessions removed the directory and the make functions other than mkpath do not
        // create parents.
        QDir().mkpath(SessionStore::directory());
        ASSERT_TRUE(c.make(file));
        const SessionStore::LoadResult loaded = SessionStore::loadReporting(folder, {QUrl::fromLocalFile(a)});
        EXPECT_TRUE(loaded.marks.isEmpty());
        ASSERT_TRUE(loaded.damage.has_value());
        EXPECT_EQ(loaded.damage->unreadableValues, 0);
        EXPECT_FALSE(loaded.damage->keptAs.isEmpty());
        // QFileInfo::exists follows symlinks, so the link case is also checked with isSymLink to
        // prove the link itself was moved away.
        EXPECT_FALSE(QFileInfo(file).exists() || QFileInfo(file).isSymLink());
        // The entry under its kept name is still rejected by read, not opened as a session.
        EXPECT_EQ(SessionStore::read(loaded.damage->keptAs), std::nullopt);
        ASSERT_EQ(SessionStore::save(folder, {{a, picked()}}), std::nullopt);
        EXPECT_EQ(SessionStore::load(folder, {}).value(a), picked());

        // The same entry beside a moved folder's session.
        clearSessions();
        // A second folder "Antes" holds a 4-byte a.jpg with a saved pick, matching Casamento's
        // a.jpg by name and size, so its session is the candidate for a moved folder.
        const QUrl old = QUrl::fromLocalFile(root.path() + QStringLiteral("/Antes"));
        writeFile(root.path() + QStringLiteral("/Antes/a.jpg"), "1234");  // the same size as a.jpg
        ASSERT_EQ(SessionStore::save(old, {{root.path() + QStringLiteral("/Antes/a.jpg"), picked()}}),
                  std::nullopt);
        // The bad entry is placed among the sessions under a ".json" name; read must refuse it
        // without blocking or reading without bound.
        ASSERT_TRUE(c.make(SessionStore::directory() + QStringLiteral("/0000.json")));
        EXPECT_EQ(SessionStore::read(SessionStore::directory() + QStringLiteral("/0000.json")), std::nullopt);
        // Casamento has no session of its own, so the pick can only come from Antes' session,
        // found despite the bad neighbour.
        EXPECT_EQ(SessionStore::load(folder, {QUrl::fromLocalFile(a)}).value(a), picked());
    }
    // The pipe, link, folder or large file left in the shared session directory is removed so
    // later tests do not scan it.
    clearSessions();
}

// A plain "damaged" file sits under the session name. While keepingFails is set, the injected load
// reports damage with an empty keptAs, as when the rename aside fails.
TEST_F(SessionStoreTest, ADamagedFileThatCouldNotBeKeptAsideIsNeverReplaced) {
    const QString a = photo(QStringLiteral("a.jpg"));
    const QString file = SessionStore::fileURL(folder);
    writeFile(file, "damaged");
    bool keepingFails = true;
    // keepingFails is captured by reference, so setting it to false later makes the next load use
    // the real loadReporting.
    SessionWriter writer([&](const QUrl& f, const std::vector<QUrl>& urls) {
        if (!keepingFails) return SessionStore::loadReporting(f, urls);
        SessionStore::LoadResult result;  // as when the rename aside is refused
        result.damage = SessionStore::Damage{0, QString()};
        return result;
    });
    std::optional<SessionStore::Damage> damage;
    // The load runs on the writer's thread, so waitForDone is needed before damage is read.
    writer.enqueueLoad(folder, {}, [&](SessionStore::LoadResult r) { damage = r.damage; });
    writer.waitForDone();
    ASSERT_TRUE(damage.has_value());
    // Since the damaged file was not kept aside, an immediate write returns an error instead of
    // replacing it.
    const auto refused = writer.writeNow(folder, {{a, picked()}});
    ASSERT_TRUE(refused.has_value());
    std::optional<QString> queued;
    // A queued write reports through its callback the same error as writeNow, and the file still
    // holds its original bytes.
    writer.enqueue(folder, {{a, picked()}},
                   [&](const QString&, const std::optional<QString>& e) { queued = e; });
    writer.waitForDone();
    EXPECT_EQ(queued, refused);
    EXPECT_EQ(readFile(file), QByteArray("damaged"));

    // A later opening that keeps the file aside lets the marks be written again.
    keepingFails = false;
    // The real load now moves the file aside, which allows the next write.
    writer.enqueueLoad(folder, {}, [&](SessionStore::LoadResult r) { damage = r.damage; });
    writer.waitForDone();
    ASSERT_TRUE(damage.has_value());
    EXPECT_EQ(readFile(damage->keptAs), QByteArray("damaged"));
    EXPECT_EQ(writer.writeNow(folder, {{a, picked()}}), std::nullopt);
    EXPECT_EQ(SessionStore::load(folder, {}).value(a), picked());
}

// The file on disk uses the precomposed é (U+00E9), while the marks are saved under the decomposed
// form e plus U+0301. Load returns the mark under the NFC form of the disk path, so both spellings
// map to one key.
TEST_F(SessionStoreTest, PrecomposedAndDecomposedNamesAreOneKey) {
    const QString composed = QStringLiteral("Jos\u00e9.jpg");
    const QString decomposed = QStringLiteral("Jose\u0301.jpg");
    const QString path = photo(composed);
    ASSERT_EQ(
        SessionStore::save(folder, {{root.path() + QStringLiteral("/Casamento/") + decomposed, picked()}}),
        std::nullopt);
    const auto restored = SessionStore::load(folder, {});
    EXPECT_EQ(restored.value(path.normalized(QString::NormalizationForm_C)), picked());
}

// Each case saves ten 100-byte files for "old", then creates the first "present" names in "new".
// The first "sameSize" of them keep 100 bytes and the rest get 101. The table pins the edges: 6 of
// 10 present is adopted but 5 is not, and 9 of 10 matching sizes is adopted but 8 is not.
TEST_F(SessionStoreTest, MovedFolderIsFoundByNamesAndSizes) {
    // Stored: 10 files with sizes. The current folder decides how many match.
    struct Case {
        int present;   // files present under the same relative name
        int sameSize;  // of those, how many kept their size
        bool adopted;
    };
    const Case cases[] = {{10, 10, true}, {6, 6, true}, {5, 5, false}, {10, 9, true}, {10, 8, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.present << " present, " << c.sameSize << " same size");
        clearSessions();
        // A fresh temporary directory per case keeps earlier cases' files out of the count; it is
        // removed when the iteration ends.
        QTemporaryDir dir;
        const QUrl oldFolder = QUrl::fromLocalFile(dir.path() + QStringLiteral("/old"));
        const QUrl newFolder = QUrl::fromLocalFile(dir.path() + QStringLiteral("/new"));
        QHash<QString, PhotoMarks> marks;
        for (int i = 0; i < 10; ++i) {
            const QString name = QStringLiteral("IMG_%1.jpg").arg(i);
            writeFile(dir.path() + QStringLiteral("/old/") + name, QByteArray(100, 'x'));
            marks.insert(dir.path() + QStringLiteral("/old/") + name, picked());
        }
        ASSERT_EQ(SessionStore::save(oldFolder, marks), std::nullopt);
        std::vector<QUrl> urls;
        for (int i = 0; i < c.present; ++i) {
            const QString path = dir.path() + QStringLiteral("/new/IMG_%1.jpg").arg(i);
            // Files past sameSize are one byte longer, enough to count as a different file.
            writeFile(path, QByteArray(i < c.sameSize ? 100 : 101, 'x'));
            urls.push_back(QUrl::fromLocalFile(path));
        }
        const auto restored = SessionStore::load(newFolder, urls);
        // Adoption is observed as any restored mark, since nothing was saved for "new" itself.
        EXPECT_EQ(!restored.isEmpty(), c.adopted);
        if (c.adopted) {
            EXPECT_EQ(restored.value(dir.path() + QStringLiteral("/new/IMG_0.jpg")), picked());
            // An adopted session is written under the new folder's own session file with its
            // folder field updated, while the old folder's session file is left in place.
            const auto rewritten = SessionStore::read(SessionStore::fileURL(newFolder));
            ASSERT_TRUE(rewritten);
            EXPECT_EQ(rewritten->folder, FileUrl::path(newFolder));
            EXPECT_TRUE(QFileInfo::exists(SessionStore::fileURL(oldFolder)));
        }
    }
}

// A session is written directly for a folder "/gone" with one entry carrying no size. A same-named
// a.jpg in Casamento still restores nothing, so a name match without a stored size never counts
// toward a move.
TEST_F(SessionStoreTest, EntriesWithoutSizesNeverQualifyAMove) {
    clearSessions();
    SessionStore::Session s;
    s.folder = QStringLiteral("/gone");
    s.files.insert(QStringLiteral("a.jpg"), SessionStore::Entry{picked(), std::nullopt});
    ASSERT_EQ(SessionStore::write(s, SessionStore::directory() + QStringLiteral("/x.json")), std::nullopt);
    const QString a = photo(QStringLiteral("a.jpg"));
    EXPECT_TRUE(SessionStore::load(folder, {QUrl::fromLocalFile(a)}).isEmpty());
}

// The older queued save of Casamento must be dropped once writeNow has written newer marks: its
// callback never runs and the file holds the rejection. writeCount 2 is the Other folder's job
// plus writeNow.
TEST_F(SessionStoreTest, WriterNeverLetsAnOlderSaveLandAfterANewerOne) {
    const QString a = photo(QStringLiteral("a.jpg"));
    const QString other = root.path() + QStringLiteral("/Other/b.jpg");
    writeFile(other, "b");
    SessionWriter writer;
    PhotoMarks older = picked();
    PhotoMarks newer;
    newer.isRejected = true;
    // Hold the writer thread inside a first job, so the older save of this
    // folder is still queued when the newer immediate save happens.
    QSemaphore release;
    writer.enqueue(QUrl::fromLocalFile(root.path() + QStringLiteral("/Other")), {{other, picked()}},
                   [&](const QString&, const std::optional<QString>&) { release.acquire(); });
    int olderWrites = 0;
    writer.enqueue(folder, {{a, older}},
                   [&](const QString&, const std::optional<QString>&) { ++olderWrites; });
    // writeNow runs while the older save is still queued behind the blocked job.
    ASSERT_EQ(writer.writeNow(folder, {{a, newer}}), std::nullopt);
    release.release();
    writer.waitForDone();
    EXPECT_EQ(olderWrites, 0);
    EXPECT_EQ(SessionStore::load(folder, {}).value(a), newer);
    EXPECT_EQ(writer.writeCount(), 2);
}

// The writer lives on the heap so reset can destroy it while four writes are still queued behind
// the blocked first job. Each queued write must have landed once the destructor returns.
TEST_F(SessionStoreTest, EveryQueuedWriteRunsBeforeTheWriterGoes) {
    // The writer thread is held inside a first write until the writer is being
    // destroyed, so the writes queued behind it are still waiting then.
    const QString held = root.path() + QStringLiteral("/Held/h.jpg");
    writeFile(held, "h");
    auto writer = std::make_unique<SessionWriter>();
    QSemaphore goingAway;
    writer->enqueue(QUrl::fromLocalFile(root.path() + QStringLiteral("/Held")),
                    {{QUrl::fromLocalFile(held), picked()}},
                    [&](const QString&, const std::optional<QString>&) { goingAway.acquire(); });
    std::vector<QUrl> folders;
    std::vector<QString> photos;
    for (int i = 0; i < 4; ++i) {
        const QString dir = root.path() + QStringLiteral("/Queued%1").arg(i);
        photos.push_back(dir + QStringLiteral("/a.jpg"));
        writeFile(photos.back(), "a");
        folders.push_back(QUrl::fromLocalFile(dir));
        // An empty callback is passed, so these writes report nothing and are checked only through
        // the files they leave.
        writer->enqueue(folders.back(), {{QUrl::fromLocalFile(photos.back()), picked()}}, {});
    }
    goingAway.release();
    // Destruction must run the pending writes before returning, since the loads below read the
    // files right after.
    writer.reset();
    for (std::size_t i = 0; i < folders.size(); ++i) {
        SCOPED_TRACE(photos[i].toStdString());
        EXPECT_EQ(SessionStore::load(folders[i], {}).value(photos[i]), picked());
    }
}

// Both paths report the failure: writeNow returns it and a queued write passes it to its callback.
TEST_F(SessionStoreTest, FailedWriteIsReported) {
    const QString a = photo(QStringLiteral("a.jpg"));
    // A directory where the session file should be makes the atomic write fail.
    QDir().mkpath(SessionStore::fileURL(folder));
    SessionWriter writer;
    const auto error = writer.writeNow(folder, {{a, picked()}});
    EXPECT_TRUE(error.has_value());
    std::optional<QString> reported;
    writer.enqueue(folder, {{a, picked()}},
                   [&](const QString&, const std::optional<QString>& e) { reported = e; });
    writer.waitForDone();
    EXPECT_TRUE(reported.has_value());
    // The directory is removed from the shared session directory so later tests can write this
    // folder's session.
    QDir(SessionStore::fileURL(folder)).removeRecursively();
}

// A folder stands where the session file should be, so the model's save fails. The test checks the
// failure text in lastError and sessionNotice, that the next mark rewrites every mark kept in
// memory, that a notice set by someone else is left alone, and that a failure at shutdown goes to
// the log.
TEST_F(SessionStoreTest, AFailedSaveIsToldInTheNoticeStripAndTheNextMarkSavesEveryMark) {
    const QString a = photo(QStringLiteral("a.jpg"));
    const QString b = photo(QStringLiteral("b.jpg"));
    // A full or read-only data folder, as root can feel it: a folder where the file should be.
    const QString file = SessionStore::fileURL(folder);
    QDir().mkpath(file);
    LibraryModel model;
    PhotoItem first = library_test::row(QStringLiteral("a.jpg"));
    first.url = QUrl::fromLocalFile(a);
    PhotoItem second = library_test::row(QStringLiteral("b.jpg"));
    second.url = QUrl::fromLocalFile(b);
    LibraryModelTestAccess::setItems(model, {first, second});
    // restoreSession binds the model to Casamento, so its marks are saved to that folder's session
    // file.
    LibraryModelTestAccess::restoreSession(model, FileUrl::path(folder));
    model.pick({first.id});
    // flushSession starts the pending save and drain waits for the writer, so the failure is set
    // before the checks.
    model.flushSession();
    LibraryModelTestAccess::drain(model);
    const QString failure =
        QStringLiteral("Não consegui gravar as marcas da pasta Casamento: não foi possível gravar ") + file +
        QStringLiteral(": já existe uma pasta com esse nome");
    EXPECT_EQ(model.lastError(), failure);
    EXPECT_EQ(model.sessionNotice(),
              failure + QStringLiteral(
                            ". As marcas estão só na memória; tento gravar de novo na próxima marcação."));

    // The fault goes; the next mark writes both marks and the notice goes too.
    QDir(file).removeRecursively();
    library_test::SignalCounter written(&model, &LibraryModel::sessionWritten);
    // Only b's rating changes, yet the saved file must also hold a's pick from the failed save.
    model.toggleRating({second.id}, 3);
    ASSERT_TRUE(
        library_test::waitFor(&model, &LibraryModel::sessionWritten, [&] { return written.count() > 0; }));
    const auto saved = SessionStore::load(folder, {});
    EXPECT_TRUE(saved.value(a).isPicked);
    EXPECT_EQ(saved.value(b).rating, 3);
    EXPECT_EQ(model.sessionNotice(), std::nullopt);
    EXPECT_EQ(model.lastError(), std::nullopt);

    // A notice set by someone else after a failed save is not the save's to clear,
    // even when it reads like the save's own sentence.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));
    model.toggleRating({second.id}, 4);
    model.flushSession();
    LibraryModelTestAccess::drain(model);
    ASSERT_EQ(model.lastError(), failure);
    QDir(file).removeRecursively();
    const QString other = QStringLiteral("Não consegui gravar as marcas da pasta Festa: outro aviso");
    // The message names another folder but shares the failure wording, so it looks like a save
    // message.
    model.setLastError(other);
    const int writtenBefore = written.count();
    // This save succeeds and clears the notice, but leaves lastError at the other message.
    model.toggleRating({second.id}, 2);
    ASSERT_TRUE(library_test::waitFor(&model, &LibraryModel::sessionWritten,
                                      [&] { return written.count() > writtenBefore; }));
    EXPECT_EQ(model.sessionNotice(), std::nullopt);
    EXPECT_EQ(model.lastError(), other);

    // At quit nobody sees the window any more: the failure is logged with the file.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));
    // This mark is not flushed, so its save is still pending when shutdown runs.
    model.toggleRating({second.id}, 5);
    // qInstallMessageHandler takes a plain function pointer, so the lambda cannot capture; the
    // list is static to be reachable from it.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { logged << text; });
    model.shutdown();
    // The previous handler is restored at once so later output is not captured.
    qInstallMessageHandler(previous);
    // Exactly one message is logged, naming both the photo folder and the session file.
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains(FileUrl::path(folder))) << logged[0].toStdString();
    EXPECT_TRUE(logged[0].contains(file)) << logged[0].toStdString();
    QDir(file).removeRecursively();
}

// fileSize must read the disk each time: a rewrite from 100 to 250 bytes, a removal (nullopt) and
// a different file renamed onto the path (7) each show at once. A folder gives nullopt.
TEST_F(SessionStoreTest, FileSizesFollowTheFileOnDisk) {
    const QString a = photo(QStringLiteral("a.jpg"));
    writeFile(a, QByteArray(100, 'x'));
    EXPECT_EQ(SessionStore::fileSize(a), 100);
    writeFile(a, QByteArray(250, 'x'));  // rewritten at once, maybe within the same clock tick
    EXPECT_EQ(SessionStore::fileSize(a), 250);
    const QString b = photo(QStringLiteral("b.jpg"));
    writeFile(b, QByteArray(7, 'x'));
    ASSERT_TRUE(QFile::remove(a));
    EXPECT_EQ(SessionStore::fileSize(a), std::nullopt);
    ASSERT_TRUE(QFile::rename(b, a));  // another file now under the same path
    EXPECT_EQ(SessionStore::fileSize(a), 7);
    EXPECT_EQ(SessionStore::fileSize(root.path()), std::nullopt);  // a folder has no size here
}

// The card's paths are measured at 100 bytes, matching the event's stored sizes, then rewritten at
// 150 bytes. Loading the card restores nothing, so adoption uses sizes read at load time rather
// than earlier measurements.
TEST_F(SessionStoreTest, APathMeasuredBeforeItHeldAnotherEventsPhotosAdoptsNoMarks) {
    // A card swapped at the same mount point: the paths measured for the
    // first card's photos now hold another event's photos of other sizes.
    clearSessions();
    QTemporaryDir dir;
    const QUrl eventFolder = QUrl::fromLocalFile(dir.path() + QStringLiteral("/casamento"));
    const QUrl cardFolder = QUrl::fromLocalFile(dir.path() + QStringLiteral("/card"));
    QHash<QString, PhotoMarks> marks;
    std::vector<QUrl> urls;
    for (int i = 0; i < 10; ++i) {
        const QString name = QStringLiteral("IMG_%1.jpg").arg(i);
        writeFile(FileUrl::path(eventFolder) + QLatin1Char('/') + name, QByteArray(100, 'x'));
        marks.insert(FileUrl::path(eventFolder) + QLatin1Char('/') + name, picked());
        const QString onCard = FileUrl::path(cardFolder) + QLatin1Char('/') + name;
        writeFile(onCard, QByteArray(100, 'x'));
        // This call measures each card path while it still matches, so a stale measurement would
        // wrongly qualify the move.
        ASSERT_EQ(SessionStore::fileSize(onCard), 100);
        urls.push_back(QUrl::fromLocalFile(onCard));
    }
    ASSERT_EQ(SessionStore::save(eventFolder, marks), std::nullopt);
    for (const QUrl& url : urls) writeFile(FileUrl::path(url), QByteArray(150, 'y'));  // the other card
    EXPECT_TRUE(SessionStore::load(cardFolder, urls).isEmpty());
}
