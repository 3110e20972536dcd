#include "platform/desktop/file_manager_reveal.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>

void FileManagerReveal::reveal(const QStringList& paths, const QDBusConnection& bus,
                               FolderOpener openFolder) {
    if (paths.isEmpty()) return;
    if (!openFolder) openFolder = [](const QUrl& folder) { QDesktopServices::openUrl(folder); };
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(paths.front()).absolutePath());
    if (!bus.isConnected()) {
        openFolder(folder);
        return;
    }
    QStringList uris;
    uris.reserve(paths.size());
    for (const QString& path : paths) uris.append(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(objectPath),
                                       QString::fromLatin1(interface), QStringLiteral("ShowItems"));
    call << uris << QString();  // no startup id
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, folder, openFolder = std::move(openFolder)] {
                         if (watcher->isError()) openFolder(folder);
                         watcher->deleteLater();
                     });
}
