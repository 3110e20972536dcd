#pragma once

// Finding Lightroom Classic, which runs on Linux under Wine.
//
// Looked up in this order:
//  1. a configured location: the environment variable VANTELIO_LIGHTROOM, then
//     the preference "lightroom.applicationPath": a desktop entry, a Windows
//     program (".exe", started through Wine) or any other program;
//  2. the desktop entries of `desktopEntryNames`, through the desktop's
//     application folders (QStandardPaths::ApplicationsLocation);
//  3. the programs of `installPaths` inside the Wine prefix (WINEPREFIX, else
//     ~/.wine).
// The lookup runs again on every call. Files given to a program that runs
// under Wine are passed as Wine drive paths ("Z:" + the path with "\").
// Main thread (a few file-system checks).

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/desktop/desktop_entry.h"

namespace LightroomHandoff {

struct LightroomApp {
    QString location;  // the desktop entry, Windows program or program found
    QString name;      // shown in status texts
    std::optional<DesktopEntry> entry;
    bool viaWine = false;

    // The command that opens the application with `files` (none: the application alone).
    QStringList command(const QStringList& files = {}) const;
    // The process names that tell the application runs.
    QStringList processNames() const;
};

const QStringList& desktopEntryNames();
const QStringList& installPaths();  // relative to the Wine prefix

QString winePrefix();
// "Z:" + path with "/" turned into "\": how Wine's default drive shows a Linux path.
QString windowsPath(const QString& path);

std::optional<LightroomApp> lightroomURL();
bool isLightroomInstalled();
// The found application's name, or "Lightroom Classic" when none is found.
QString lightroomAppName();

}  // namespace LightroomHandoff
