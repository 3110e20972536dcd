/*
 * Shows files in the desktop's file manager by sending their URIs to the FileManager1 ShowItems
 * method over the given bus. When the bus is not connected or the call returns an error, it falls
 * back to the caller's opener with the first file's folder. Both paths report through the same
 * `done`, which runs at most once.
 */
#include "platform/desktop/file_manager_reveal.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>

void FileManagerReveal::reveal(const QStringList& paths, const QDBusConnection& bus, FolderOpener openFolder,
                               Done done) {
    // Swapped for a no-op so every later branch can call `done` without checking it.
    if (!done) done = [](bool) {};
    if (paths.isEmpty()) {
        done(false);
        return;
    }
    // Derived before the branch, so each fallback opens the folder of the first path only.
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(paths.front()).absolutePath());
    if (!bus.isConnected()) {
        openFolder(folder, std::move(done));
        return;
    }
    QStringList uris;
    uris.reserve(paths.size());
    for (const QString& path : paths) uris.append(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(objectPath),
                                       QString::fromLatin1(interface), QStringLiteral("ShowItems"));
    call << uris << QString();  // no startup id
    // Parented to the application object so the watcher outlives this call until the reply
    // arrives.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, folder, openFolder = std::move(openFolder), done = std::move(done)] {
                         // deleteLater frees the watcher only after this slot returns, so reading
                         // `isError()` just below is still valid.
                         watcher->deleteLater();
                         if (watcher->isError())
                             openFolder(folder, done);
                         else
                             done(true);
                     });
}
