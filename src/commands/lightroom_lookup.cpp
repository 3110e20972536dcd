/*
 * Works out which Lightroom Classic to start and how to start it. lightroomURL tries the
 * configured locations, then the desktop entries, then the install paths inside the Wine prefix,
 * and turns the first hit into a LightroomApp through fromLocation, fromEntry or fromProgram. Each
 * of these sets viaWine. command() relies on that flag to turn file arguments into Z: paths and to
 * put wine in front when no desktop entry builds the command. Nothing is cached, so
 * isLightroomInstalled and lightroomAppName each run the whole lookup again.
 */
#include "commands/lightroom_lookup.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

namespace LightroomHandoff {

namespace {

const QString windowsProgramName = QStringLiteral("Lightroom.exe");

// A ".lnk" shortcut counts as a Windows program too, so it is started through Wine like an ".exe".
bool isWindowsProgram(const QString& path) {
    return path.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".lnk"), Qt::CaseInsensitive);
}

bool isWine(const QString& arg) {
    // Only the file name is matched. "/usr/bin/wine64-staging" and "wine" qualify, but
    // "winetricks" does not.
    static const QRegularExpression wine(QStringLiteral("^wine(64)?(-stable|-staging|-development)?$"));
    return wine.match(QFileInfo(arg).fileName()).hasMatch();
}

// The program an Exec line runs: past "env" and its VAR=value arguments.
QString programOf(const QStringList& exec) {
    // For example, ["/usr/bin/env", "WINEPREFIX=/p", "-i", "wine", "a.exe"] gives "wine". An empty
    // list, or one holding only env and its arguments, gives an empty string.
    qsizetype i = 0;
    if (i < exec.size() && QFileInfo(exec[i]).fileName() == QLatin1String("env")) {
        ++i;
        while (i < exec.size() &&
               (exec[i].contains(QLatin1Char('=')) || exec[i].startsWith(QLatin1Char('-'))))
            ++i;
    }
    return exec.value(i);
}

QString wineProgram() {
    // When no wine is found on PATH, the bare name "wine" is put in the command.
    const QString found = QStandardPaths::findExecutable(QStringLiteral("wine"));
    return found.isEmpty() ? QStringLiteral("wine") : found;
}

LightroomApp fromEntry(DesktopEntry entry) {
    LightroomApp app;
    app.location = entry.path;
    app.name = QFileInfo(entry.path).completeBaseName();
    bool wine = false;
    // Any Exec argument that is wine, an ".exe" or a ".lnk" marks the entry as running under Wine,
    // and the flag never turns back off.
    for (const QString& arg : entry.exec) wine = wine || isWine(arg) || isWindowsProgram(arg);
    app.viaWine = wine;
    app.entry = std::move(entry);
    return app;
}

LightroomApp fromProgram(const QString& path) {
    LightroomApp app;
    app.location = QFileInfo(path).absoluteFilePath();
    app.viaWine = isWindowsProgram(path);
    // A Windows program is installed in a folder named after the product.
    app.name =
        app.viaWine ? QFileInfo(app.location).absoluteDir().dirName() : QFileInfo(path).completeBaseName();
    return app;
}

std::optional<LightroomApp> fromLocation(const QString& path) {
    // An empty or missing path gives nothing, so lightroomURL moves on to its next source. A
    // ".desktop" file that fails to load also gives nothing. The extension check is
    // case-sensitive.
    if (path.isEmpty() || !QFileInfo::exists(path)) return std::nullopt;
    if (path.endsWith(QLatin1String(".desktop"))) {
        if (auto entry = DesktopEntry::load(path)) return fromEntry(std::move(*entry));
        return std::nullopt;
    }
    return fromProgram(path);
}

}  // namespace

QStringList LightroomApp::command(const QStringList& files) const {
    QStringList arguments = files;
    // Files are converted before a desktop entry gets them, so its command also receives Z: paths.
    if (viaWine)
        for (QString& file : arguments) file = windowsPath(file);
    // A desktop entry builds the whole command itself. Otherwise a Windows program runs as "wine
    // <location> files…".
    if (entry) return entry->command(arguments);
    if (viaWine) return QStringList{wineProgram(), location} + arguments;
    return QStringList{location} + arguments;
}

QStringList LightroomApp::processNames() const {
    // "Lightroom.exe" is always listed first. A second name is added only when the program's own
    // file name is not wine, not a shortcut, and not Lightroom.exe in any letter case.
    QStringList names{windowsProgramName};
    QString program = entry ? programOf(entry->exec) : location;
    // Backslashes become slashes so that QFileInfo can find the file name in a Windows path taken
    // from an Exec line.
    program.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString name = QFileInfo(program).fileName();
    if (!name.isEmpty() && !isWine(name) && !name.endsWith(QLatin1String(".lnk"), Qt::CaseInsensitive) &&
        name.compare(windowsProgramName, Qt::CaseInsensitive) != 0)
        names.append(name);
    return names;
}

const QStringList& desktopEntryNames() {
    static const QStringList names{
        QStringLiteral("wine/Programs/Adobe Lightroom Classic.desktop"),
        QStringLiteral("wine/Programs/Adobe Lightroom Classic CC.desktop"),
        QStringLiteral("wine/Programs/Adobe Lightroom.desktop"),
        QStringLiteral("adobe-lightroom-classic.desktop"),
    };
    return names;
}

const QStringList& installPaths() {
    static const QStringList paths{
        QStringLiteral("drive_c/Program Files/Adobe/Adobe Lightroom Classic/Lightroom.exe"),
        QStringLiteral("drive_c/Program Files/Adobe/Adobe Lightroom Classic CC/Lightroom.exe"),
        QStringLiteral("drive_c/Program Files/Adobe/Adobe Lightroom/lightroom.exe"),
    };
    return paths;
}

QString winePrefix() {
    const QString configured = qEnvironmentVariable("WINEPREFIX");
    // A configured prefix is cleaned, so "/home/u/pfx/" becomes "/home/u/pfx" and install paths
    // join it with a single slash.
    return configured.isEmpty() ? QDir::homePath() + QStringLiteral("/.wine") : QDir::cleanPath(configured);
}

QString windowsPath(const QString& path) {
    return QStringLiteral("Z:") + QString(path).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

std::optional<LightroomApp> lightroomURL() {
    // The environment variable is tried before the preference. A value that is empty or points
    // nowhere falls through to the next source.
    for (const QString& configured :
         {qEnvironmentVariable("VANTELIO_LIGHTROOM"),
          QSettings().value(QStringLiteral("lightroom.applicationPath")).toString()})
        if (auto app = fromLocation(configured)) return app;
    // Names are tried in list order. For each name, every matching file in the application folders
    // is tried, and the first one that loads wins.
    for (const QString& name : desktopEntryNames())
        for (const QString& path : QStandardPaths::locateAll(QStandardPaths::ApplicationsLocation, name))
            if (auto entry = DesktopEntry::load(path)) return fromEntry(std::move(*entry));
    const QString prefix = winePrefix();
    for (const QString& relative : installPaths()) {
        const QString path = prefix + QLatin1Char('/') + relative;
        // Only existence is checked; the first install path present is used.
        if (QFileInfo::exists(path)) return fromProgram(path);
    }
    return std::nullopt;
}

bool isLightroomInstalled() {
    return lightroomURL().has_value();
}

QString lightroomAppName() {
    const std::optional<LightroomApp> app = lightroomURL();
    return app ? app->name : QStringLiteral("Lightroom Classic");
}

}  // namespace LightroomHandoff
