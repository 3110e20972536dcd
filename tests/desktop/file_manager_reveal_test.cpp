/*
 * Tests FileManagerReveal::reveal. It asks an org.freedesktop.FileManager1 service on the given
 * D-Bus connection to ShowItems with the files as URLs. When no such service or connection is
 * there, it passes the first file's folder to the folder opener instead. The done callback gets
 * the outcome. PrivateBus runs its own dbus-daemon, FakeFileManager records the ShowItems calls,
 * and RecordingOpener records the folders and answers with opens.
 */
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include "support/wait_until.h"

#include "platform/desktop/file_manager_reveal.h"

namespace {

// A file manager on the bus that records what it was asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

  public:
    // One list of URIs per ShowItems call.
    QList<QStringList> shown;

  public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString& startupId) {
        Q_UNUSED(startupId);
        shown.append(uris);
    }
};

// A private session bus for one test.
class PrivateBus {
  public:
    PrivateBus() {
        // --print-address=1 writes the bus address to standard output, and its first line is read
        // below.
        m_daemon.start(
            QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        // If the daemon does not start or prints nothing, address stays empty and the test skips.
        if (!m_daemon.waitForStarted(30000) || !m_daemon.waitForReadyRead(30000)) return;
        address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus() {
        // The wait after kill keeps the daemon from outliving the test.
        m_daemon.kill();
        m_daemon.waitForFinished(30000);
    }
    QString address;

  private:
    QProcess m_daemon;
};

}  // namespace

// A folder opener that records what it was given and answers `opens`.
struct RecordingOpener {
    QList<QUrl> folders;
    bool opens = true;
    FileManagerReveal::FolderOpener opener() {
        // Captures this, so the RecordingOpener must outlive every call; done is called at once
        // with opens.
        return [this](const QUrl& folder, FileManagerReveal::Done done) {
            folders.append(folder);
            done(opens);
        };
    }
};

TEST(FileManagerRevealTest, AsksTheFileManagerOverTheSessionBus) {
    PrivateBus bus;
    if (bus.address.isEmpty()) GTEST_SKIP() << "dbus-daemon is not available";
    // Two named connections: one exports the recording service and the other is handed to reveal,
    // so the request really crosses the bus.
    QDBusConnection serviceSide = QDBusConnection::connectToBus(bus.address, QStringLiteral("file-manager"));
    QDBusConnection appSide = QDBusConnection::connectToBus(bus.address, QStringLiteral("application"));
    ASSERT_TRUE(serviceSide.isConnected() && appSide.isConnected());
    FakeFileManager manager;
    ASSERT_TRUE(serviceSide.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                           QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serviceSide.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    RecordingOpener fallback;
    QList<bool> told;
    const auto tell = [&told](bool shown) { told.append(shown); };
    // The space and '#' in the paths must arrive percent-encoded as %20 and %23.
    FileManagerReveal::reveal(
        {QStringLiteral("/fotos/Casamento Ana/IMG_1.JPG"), QStringLiteral("/fotos/b#1.jpg")}, appSide,
        fallback.opener(), tell);
    ASSERT_TRUE(test_support::waitUntil([&] { return !told.isEmpty(); }));
    ASSERT_EQ(manager.shown.size(), 1);
    EXPECT_EQ(manager.shown.front(), (QStringList{QStringLiteral("file:///fotos/Casamento%20Ana/IMG_1.JPG"),
                                                  QStringLiteral("file:///fotos/b%231.jpg")}));
    EXPECT_EQ(told, QList<bool>{true});
    // The service answered, so the folder opener was not used.
    EXPECT_TRUE(fallback.folders.isEmpty());

    // Without a file manager on the bus, the folder of the first file is opened
    // instead, and the outcome is the opener's.
    serviceSide.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    told.clear();
    FileManagerReveal::reveal({QStringLiteral("/fotos/x/IMG_2.JPG")}, appSide, fallback.opener(), tell);
    ASSERT_TRUE(test_support::waitUntil([&] { return !told.isEmpty(); }));
    // The folder is passed as a local-file URL, and the result told to the caller is the opener's
    // true.
    EXPECT_EQ(fallback.folders, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/fotos/x"))});
    EXPECT_EQ(told, QList<bool>{true});

    fallback.opens = false;
    told.clear();
    FileManagerReveal::reveal({QStringLiteral("/fotos/x/IMG_3.JPG")}, appSide, fallback.opener(), tell);
    ASSERT_TRUE(test_support::waitUntil([&] { return !told.isEmpty(); }));
    EXPECT_EQ(told, QList<bool>{false}) << "neither the file manager nor the folder's opener answered";
    // Disconnects both named connections so they do not linger after the test.
    QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
    QDBusConnection::disconnectFromBus(QStringLiteral("application"));
}

TEST(FileManagerRevealTest, WithoutABusTheFolderIsOpened) {
    RecordingOpener fallback;
    QList<bool> told;
    const auto tell = [&told](bool shown) { told.append(shown); };
    // A connection by a name that was never connected; reveal goes straight to the opener.
    const QDBusConnection none(QStringLiteral("never-connected"));
    FileManagerReveal::reveal({QStringLiteral("/fotos/y/a.jpg")}, none, fallback.opener(), tell);
    // Checked without waiting: the opener was called before reveal returned.
    EXPECT_EQ(fallback.folders, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/fotos/y"))});
    fallback.opens = false;
    FileManagerReveal::reveal({QStringLiteral("/fotos/y/b.jpg")}, none, fallback.opener(), tell);
    // An empty list opens nothing and reports false, hence two folders and the told sequence true,
    // false, false.
    FileManagerReveal::reveal({}, none, fallback.opener(), tell);
    EXPECT_EQ(fallback.folders.size(), 2) << "nothing to show opens nothing";
    EXPECT_EQ(told, (QList<bool>{true, false, false}));
}

#include "file_manager_reveal_test.moc"
