#pragma once

// What every command family acts on and talks through. The references outlive
// the families (LibraryCommands owns the worker and the launcher and is
// destroyed before the model and the desktop). Main thread.

#include <QString>

class ApplicationLauncher;
class Desktop;
class FileWorker;
class LibraryModel;

struct CommandServices {
    LibraryModel& model;
    Desktop& desktop;
    FileWorker& worker;
    ApplicationLauncher& launcher;

    // The status text when a background job ended in an unexpected error.
    static QString unexpectedFailure() {
        return QStringLiteral("O comando parou por um erro inesperado. Confira os arquivos e tente de novo.");
    }
};
