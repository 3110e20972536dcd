#pragma once

// The commands on the opened folder as a whole and on the window layout:
// choosing a folder, reopening a recent one, starting a folder's culling over,
// telling whether any mark exists, and the lights and panel switches.
// Main thread.

#include <QList>
#include <QString>
#include <QUrl>

#include "commands/command_services.h"

class FolderCommands {
  public:
    explicit FolderCommands(CommandServices services) : m_s(services) {}

    // Asks for a folder with the open panel and opens it (later, in the event loop).
    // The panel opens at panelDirectory() of the recent folders, never at the
    // process's working directory.
    void chooseFolder();
    // Where the folder panel opens: the folder above the last opened one
    // (`recentFolders`, newest first), else `pictures` when it is a folder,
    // else `home`. A last folder whose parent is gone, or that has none,
    // counts as no last folder.
    static QString panelDirectory(const QList<QUrl>& recentFolders, const QString& pictures,
                                  const QString& home);
    // Opens a folder of the recent list, or says it is gone and hides it from the list.
    void openRecentFolder(const QUrl& folder);
    // After a confirmation, erases every mark of the opened folder (one undo step)
    // and writes the folder's marks at once.
    void resetMarks();
    // Some photo has marks.
    bool hasAnyMarks() const;

    void cycleLights();      // lights 0 → 1 → 2 → 0
    void togglePanels();     // sidebar and analysis panel
    void toggleAllPanels();  // sidebar, analysis panel and filter bar

  private:
    CommandServices m_s;
};
