#pragma once

// "Relatório CSV": asks where to save the report of every photo of the folder
// (rejected ones and those the filter hides included), writes it whole on the
// commands' worker thread and shows it in the file manager. The outcome goes
// to `exportStatus`. Main thread.

#include "commands/command_services.h"

class ReportCommands {
  public:
    explicit ReportCommands(CommandServices services) : m_s(services) {}

    void saveReport();

  private:
    CommandServices m_s;
};
