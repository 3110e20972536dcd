/*
 * Builds every command family on one CommandServices that refers to this object's worker and
 * launcher; the Lightroom commands are built before the export commands, which take them.
 */
#include "commands/library_commands.h"

LibraryCommands::LibraryCommands(LibraryModel& model, Desktop& desktop, QObject* parent)
    : QObject(parent),
      m_services{model, desktop, m_worker, m_launcher},
      m_folders(m_services),
      m_xmp(m_services),
      m_report(m_services),
      m_lightroom(std::make_unique<LightroomCommands>(m_services)),
      m_exports(std::make_unique<ExportCommands>(m_services, *m_lightroom)) {}

LibraryCommands::~LibraryCommands() {
    shutdown();
}

bool LibraryCommands::shutdown() {
    // Only the worker's result is returned.
    const bool joined = m_worker.shutdown();
    m_launcher.shutdown();
    return joined;
}
