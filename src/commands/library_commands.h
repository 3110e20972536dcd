#pragma once

// The commands of the library that touch files, panels and other
// applications, in one object the windows create once:
//
//   LibraryCommands commands(model, desktop);
//   commands.folders().resetMarks();
//   commands.exports().exportPreselection();
//   commands.lightroom().sendToLightroom();
//
// Status and progress reach the windows through the model (`exportStatus`,
// `isExporting`, `lastError`) and the families' signals. Owns the worker
// thread of the file commands and the application launcher; shutdown() (also
// run by the destructor) waits for the file job in progress, for a bounded
// time (FileWorker), and drops everything not delivered yet. Main thread.

#include <QObject>
#include <memory>

#include "commands/export_commands.h"
#include "commands/file_worker.h"
#include "commands/folder_commands.h"
#include "commands/lightroom_commands.h"
#include "commands/report_commands.h"
#include "commands/xmp_commands.h"
#include "platform/desktop/application_launcher.h"

class LibraryCommands final : public QObject {
    Q_OBJECT

  public:
    LibraryCommands(LibraryModel& model, Desktop& desktop, QObject* parent = nullptr);
    ~LibraryCommands() override;

    FolderCommands& folders() { return m_folders; }
    ExportCommands& exports() { return *m_exports; }
    XmpCommands& xmp() { return m_xmp; }
    ReportCommands& report() { return m_report; }
    LightroomCommands& lightroom() { return *m_lightroom; }

    // False when a file job was still running at the end of the wait: the job
    // may still use these commands, so the owner must leave them in place
    // (the process is ending).
    bool shutdown();

  private:
    friend struct LibraryCommandsTestAccess;

    FileWorker m_worker;
    ApplicationLauncher m_launcher;
    CommandServices m_services;
    FolderCommands m_folders;
    XmpCommands m_xmp;
    ReportCommands m_report;
    std::unique_ptr<LightroomCommands> m_lightroom;
    std::unique_ptr<ExportCommands> m_exports;
};
