#pragma once

// The measuring tools' --config FILE: a configuration file in the form of
// "AnalysisConfig.json", read by the application's own reader (keys it lacks
// keep their defaults) and put into effect for the whole process before any
// photo is analysed. Main thread, once, at start.

#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdio>

#include "settings/analysis_store.h"
#include "settings/settings_json.h"

// Reads the file and applies its settings; false, with a message on stderr
// naming the tool, when it cannot be read or decoded.
inline bool applyConfigFile(const char* tool, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot read %s: %s\n", tool, qPrintable(path),
                     qPrintable(file.errorString()));
        return false;
    }
    QString error;
    const std::optional<AnalysisSettings> settings = SettingsJson::decodeFile(file.readAll(), &error);
    if (!settings) {
        std::fprintf(stderr, "%s: %s: %s\n", tool, qPrintable(path), qPrintable(error));
        return false;
    }
    AnalysisStore::apply(*settings);
    return true;
}

// Takes "--config FILE" out of `args` and applies the file. Returns false when
// the option lacks its file or the file cannot be used; true otherwise, also
// when the option is absent (the defaults stay in effect).
inline bool takeConfigOption(const char* tool, QStringList& args) {
    const qsizetype at = args.indexOf(QStringLiteral("--config"));
    if (at < 0) return true;
    if (at + 1 >= args.size()) {
        std::fprintf(stderr, "%s: --config wants a configuration file\n", tool);
        return false;
    }
    const QString path = args[at + 1];
    args.remove(at, 2);
    return applyConfigFile(tool, path);
}
