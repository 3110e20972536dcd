#pragma once

// Installing the Lightroom Classic plugin shipped with the application (the
// folder "Vantelio.lrplugin", compiled into the resources) into Lightroom's
// modules folder in the Wine prefix.
//
// The modules folder is, in this order, the environment variable
// VANTELIO_LIGHTROOM_MODULES, the preference "lightroom.modulesFolder", or
// <prefix>/drive_c/users/<login>/AppData/Roaming/Adobe/Lightroom/Modules.
//
// An install copies the plugin into a hidden sibling folder, adds the file
// "VantelioPaths.lua" that tells the plugin where the inbox and the
// acknowledgement are (as Wine drive paths; none when Windows cannot reach
// them, see inboxReachable), then swaps the new copy in: a
// failed copy leaves the previous plugin as it was. The previous copy is then
// removed; a plugin folder that is a symbolic link is unlinked, never followed.
// Main thread.

#include <QByteArray>
#include <QString>

#include "commands/transfer_error.h"

namespace LightroomHandoff {

QString modulesFolder();
// Whether the modules folder has somewhere to live: it was configured, or the
// Wine prefix exists. A hand-off installs the plugin only then, so a machine
// without Wine is not given the beginnings of a Wine prefix.
bool hasModulesHome();
QString installedPluginPath();  // modulesFolder() + "/Vantelio.lrplugin"
// The plugin folder among the application's resources; empty when it is missing.
QString pluginResourcePath();

// Replaces the installed plugin with the shipped one; returns the installed path.
Transfer<QString> installPlugin();
bool isPluginInstalled();

// `text` as a Lua string literal: double quotes, with "\", the quote and
// control bytes escaped as decimal escapes; other UTF-8 bytes as they are.
QByteArray luaString(const QString& text);

}  // namespace LightroomHandoff
