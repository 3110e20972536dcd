#pragma once

// A desktop entry (a ".desktop" file of type Application): its name and the
// command line of its Exec key, with the quoting and field codes of the
// freedesktop.org desktop entry format.

#include <QString>
#include <QStringList>
#include <optional>

struct DesktopEntry {
    QString path;      // the entry file
    QString name;      // the untranslated Name key
    QStringList exec;  // the Exec key split into arguments, field codes kept
    QString icon;

    // Reads the [Desktop Entry] group of the file; nothing when the file cannot
    // be read, is not of type Application or has no Exec key.
    static std::optional<DesktopEntry> load(const QString& path);

    // The command to run with `files`: %f is the first file, %F all of them,
    // %u and %U the same as file URLs, %c the name, %k the entry path, %% a
    // percent sign; other field codes are dropped. When the Exec key has no
    // file field code the files are appended. `files` are used as given.
    QStringList command(const QStringList& files) const;

    // Splits an Exec value into arguments (double quotes with \" \` \$ \\ inside).
    static QStringList splitExec(const QString& exec);
};
