/*
 * Installs the plugin folder bundled in the resources into Lightroom's modules folder.
 * installPlugin copies the resource tree into a hidden staging folder with copyResourceTree and
 * writes VantelioPaths.lua from pathsFile, which quotes the inbox paths with luaString. It then
 * renames the old install aside, renames the staging folder in, and deletes the old copy. Failure
 * texts come from failed(), which reads errno at the moment it is called, so it has to follow the
 * failing call directly. modulesFolder and hasModulesHome consult the same sources in the same
 * order: environment, then preference, then Wine prefix.
 */
#include "commands/lightroom_plugin.h"

#include <pwd.h>
#include <unistd.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QUuid>
#include <cerrno>
#include <cstdio>

#include "commands/file_transfer.h"
#include "commands/lightroom_inbox.h"
#include "commands/lightroom_lookup.h"

static void ensurePluginResource() {
    // The static lambda runs Q_INIT_RESOURCE once per process, on first use. pluginResourcePath
    // calls this before it looks into ":/lightroom".
    static const bool registered = [] {
        Q_INIT_RESOURCE(lightroom_plugin);
        return true;
    }();
    (void)registered;
}

namespace LightroomHandoff {

namespace {

const QString pluginFolderName = QStringLiteral("Vantelio.lrplugin");

QString loginName() {
    // The account name from the password database is preferred. USER is used only when that lookup
    // fails or gives an empty name.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name && *entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

QString failed(const QString& what, const QString& path) {
    return what + QLatin1Char(' ') + path + QStringLiteral(": ") + FileTransfer::describeErrno(errno);
}

// Removes a file or a folder tree without following symbolic links.
bool removeTree(const QString& path) {
    const QFileInfo info(path);
    // A symbolic link, even one pointing at a folder, is removed as a file, so the folder it
    // points to is kept.
    if (info.isSymLink() || !info.isDir()) return QFile::remove(path);
    return QDir(path).removeRecursively();
}

std::optional<QString> copyResourceTree(const QString& from, const QString& to) {
    // Gives nothing on success and the error text otherwise. It stops at the first failure and
    // leaves whatever was already copied for the caller to remove.
    if (!QDir().mkpath(to)) return failed(QStringLiteral("Não foi possível criar"), to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // The target keeps the source's path below `from`. With from
        // ":/lightroom/Vantelio.lrplugin" and to "/stage", the source
        // ":/lightroom/Vantelio.lrplugin/a.lua" becomes "/stage/a.lua".
        const QString target = to + source.mid(from.size());
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target)) return failed(QStringLiteral("Não foi possível criar"), target);
            continue;
        }
        QFile in(source);
        QFile out(target);
        // NewOnly fails when the target already exists, so no file is ever written over. The
        // staging folder is new for each install.
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return failed(QStringLiteral("Não foi possível copiar"), target);
        const QByteArray bytes = in.readAll();
        if (out.write(bytes) != bytes.size() || !out.flush())
            return failed(QStringLiteral("Não foi possível copiar"), target);
    }
    return std::nullopt;
}

QByteArray pathsFile() {
    // Paths Windows would read as other paths are not given at all.
    if (!inboxReachable())
        return QByteArray("-- Written by Vantelio when it installs this plugin.\nreturn {}\n");
    // The Lua file returns a table whose inbox and ack fields are Z: paths. Each value goes
    // through luaString, so a backslash or quote in a path cannot end the literal.
    return QByteArray("-- Written by Vantelio when it installs this plugin.\nreturn {\n    inbox = ") +
           luaString(windowsPath(inboxPath())) + QByteArray(",\n    ack = ") +
           luaString(windowsPath(ackPath())) + QByteArray(",\n}\n");
}

}  // namespace

QByteArray luaString(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    QByteArray out("\"");
    for (const char ch : utf8) {
        const auto byte = static_cast<unsigned char>(ch);
        // A backslash (92) becomes "\092" and a TAB becomes "\009". Always using three digits
        // stops a digit that follows from joining the escape. Bytes 0x80 and above pass through
        // unchanged, so UTF-8 sequences stay whole. For example, "Z:\home" becomes "Z:\092home"
        // inside quotes.
        if (byte == '\\' || byte == '"' || byte < 0x20 || byte == 0x7F) {
            out += '\\';
            out += QByteArray::number(byte).rightJustified(3, '0');
        } else {
            out += ch;
        }
    }
    out += '"';
    return out;
}

QString modulesFolder() {
    const QString configured = qEnvironmentVariable("VANTELIO_LIGHTROOM_MODULES");
    // A configured folder is used as given after cleaning, even if it does not exist yet;
    // installPlugin creates it.
    if (!configured.isEmpty()) return QDir::cleanPath(configured);
    const QString preferred = QSettings().value(QStringLiteral("lightroom.modulesFolder")).toString();
    if (!preferred.isEmpty()) return QDir::cleanPath(preferred);
    return winePrefix() + QStringLiteral("/drive_c/users/") + loginName() +
           QStringLiteral("/AppData/Roaming/Adobe/Lightroom/Modules");
}

bool hasModulesHome() {
    // A configured variable or preference counts as a home without its folder being checked.
    // Without either, the Wine prefix folder must exist.
    if (!qEnvironmentVariable("VANTELIO_LIGHTROOM_MODULES").isEmpty()) return true;
    if (!QSettings().value(QStringLiteral("lightroom.modulesFolder")).toString().isEmpty()) return true;
    return QFileInfo(winePrefix()).isDir();
}

QString installedPluginPath() {
    return modulesFolder() + QLatin1Char('/') + pluginFolderName;
}

QString pluginResourcePath() {
    ensurePluginResource();
    const QString path = QStringLiteral(":/lightroom/") + pluginFolderName;
    // An empty result is reported by installPlugin as the plugin missing from the app.
    return QFileInfo(path).isDir() ? path : QString();
}

bool isPluginInstalled() {
    const QFileInfo info(installedPluginPath());
    // isSymLink also catches a dangling link, which exists() reports as absent.
    return info.exists() || info.isSymLink();
}

Transfer<QString> installPlugin() {
    const QString source = pluginResourcePath();
    if (source.isEmpty())
        return TransferError{QStringLiteral("O plugin do Lightroom não está no app. Recompile o Vantelio.")};
    const QString modules = modulesFolder();
    if (!QDir().mkpath(modules))
        return TransferError{failed(QStringLiteral("Não foi possível criar"), modules)};
    // A new UUID for each install keeps the staging and previous names from colliding with
    // leftovers of another attempt. The leading dot hides both folders.
    const QString unique = QUuid::createUuid().toString(QUuid::Id128);
    const QString staging =
        modules + QStringLiteral("/.") + pluginFolderName + QStringLiteral(".new-") + unique;
    const QString previous =
        modules + QStringLiteral("/.") + pluginFolderName + QStringLiteral(".old-") + unique;
    const QString installed = installedPluginPath();
    std::optional<QString> error = copyResourceTree(source, staging);
    if (!error) {
        QFile paths(staging + QStringLiteral("/VantelioPaths.lua"));
        const QByteArray bytes = pathsFile();
        if (!paths.open(QIODevice::WriteOnly) || paths.write(bytes) != bytes.size() || !paths.flush())
            error = failed(QStringLiteral("Não foi possível gravar"), paths.fileName());
    }
    // On any failure before the swap, the staging copy is removed and the installed plugin is left
    // as it was.
    if (error) {
        removeTree(staging);
        return TransferError{*error};
    }
    const bool hadPrevious = QFileInfo(installed).exists() || QFileInfo(installed).isSymLink();
    // The old install is moved aside rather than deleted, so it can be put back if the next rename
    // fails. Renaming a link moves the link itself, not its target.
    if (hadPrevious &&
        std::rename(QFile::encodeName(installed).constData(), QFile::encodeName(previous).constData()) != 0) {
        const QString text = failed(QStringLiteral("Não foi possível substituir"), installed);
        removeTree(staging);
        return TransferError{text};
    }
    if (std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(installed).constData()) != 0) {
        const QString text = failed(QStringLiteral("Não foi possível instalar"), installed);
        // Puts the previous plugin back under its own name before the failure is reported.
        if (hadPrevious)
            std::rename(QFile::encodeName(previous).constData(), QFile::encodeName(installed).constData());
        removeTree(staging);
        return TransferError{text};
    }
    // The old copy is deleted only once the new one is in place. removeTree unlinks it without
    // following it when it is a link.
    if (hadPrevious) removeTree(previous);
    return installed;
}

}  // namespace LightroomHandoff
