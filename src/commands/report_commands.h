#pragma once

// "Relatório CSV": asks where to save the report of every photo of the folder
// (rejected ones and those the filter hides included), writes it whole on the
// commands' worker thread and shows it in the file manager. The outcome goes
// to `exportStatus`, with the report's path when the file manager cannot show
// it. The save panel opens in the folder of the last report saved while that
// folder exists, else where the folder panel opens. Main thread.

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

#include "commands/command_services.h"

class ReportCommands {
  public:
    explicit ReportCommands(CommandServices services) : m_s(services) {}

    void saveReport();

    // Where the save panel opens: the folder of the last report saved while it
    // exists, else FolderCommands::panelDirectory() of the other three.
    static QString panelDirectory(const std::optional<QString>& lastFolder, const QList<QUrl>& recentFolders,
                                  const QString& pictures, const QString& home);

  private:
    CommandServices m_s;
    std::optional<QString> m_lastFolder;  // the folder of the last report saved
};
