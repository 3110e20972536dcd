// vantelio-analyze [--config FILE] --library DIR: drives the application's LibraryModel from
// openFolder to the end of its run (the analysis report goes to stderr as the
// app writes it), then prints one JSON line per row, in library order:
//
//   {"row": {"file": "<path>", "flags": ["<PhotoFilter case>", …], "score": <combined score>,
//            "verdict": "<verdict text>", "group": "burst"|"duplicate"|null, "isKeyPhoto": <bool>,
//            "people": ["<person name>", …], "marks": <marks as saved in sessions>}}
//
// Like the app, it uses the analysis cache and the session files of the user's
// data folder and records the folder among the recent folders.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "flag_names.h"
#include "library/library_model.h"

namespace {

QByteArray rowLine(const LibraryModel& model, const PhotoItem& p) {
    QJsonObject row;
    row.insert(QStringLiteral("file"), p.url.toLocalFile());
    row.insert(QStringLiteral("flags"), issueFlagNames(p));
    row.insert(QStringLiteral("score"), p.combinedScore);
    row.insert(QStringLiteral("verdict"), p.verdictText());
    row.insert(QStringLiteral("group"),
               p.groupKind ? QJsonValue(rawValue(*p.groupKind)) : QJsonValue(QJsonValue::Null));
    row.insert(QStringLiteral("isKeyPhoto"), p.isKeyPhoto);
    QJsonArray people;
    for (const PersonCluster& person : model.people())
        if (std::find(p.personIDs.begin(), p.personIDs.end(), person.id) != p.personIDs.end())
            people.append(person.name);
    row.insert(QStringLiteral("people"), people);
    row.insert(QStringLiteral("marks"), PhotoMarks::of(p).encode());
    QJsonObject line;
    line.insert(QStringLiteral("row"), row);
    return QJsonDocument(line).toJson(QJsonDocument::Compact);
}

}  // namespace

int runLibraryMode(const QStringList& args) {
    const qsizetype at = args.indexOf(QStringLiteral("--library"));
    if (at < 0 || at + 1 >= args.size() || !QFileInfo(args[at + 1]).isDir()) {
        std::fprintf(stderr, "usage: vantelio-analyze [--config FILE] --library DIR\n");
        return 2;
    }
    QCoreApplication::setOrganizationName(QStringLiteral("Vantelio"));
    QCoreApplication::setApplicationName(QStringLiteral("Vantelio"));
    LibraryModel model;
    auto finished = [&model] {
        if (model.isReadingFolder() || model.isProcessing() || model.analysisStage() != AnalysisStage::idle)
            return false;
        // Between the scan and the rows of the run nothing is processing yet.
        if (model.items().empty()) return model.lastError().has_value();
        return std::none_of(model.items().begin(), model.items().end(),
                            [](const PhotoItem& p) { return p.isAnalyzing; });
    };
    auto check = [&] {
        if (!finished()) return;
        for (const PhotoItem& p : model.items()) {
            const QByteArray line = rowLine(model, p);
            std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
            std::fputc('\n', stdout);
        }
        std::fflush(stdout);
        if (model.items().empty() && model.lastError())
            std::fprintf(stderr, "%s\n", model.lastError()->toUtf8().constData());
        QCoreApplication::exit(0);
    };
    QObject::connect(&model, &LibraryModel::isProcessingChanged, &model, check, Qt::QueuedConnection);
    QObject::connect(&model, &LibraryModel::isReadingFolderChanged, &model, check, Qt::QueuedConnection);
    model.openFolder(QUrl::fromLocalFile(QFileInfo(args[at + 1]).absoluteFilePath()));
    const int code = QCoreApplication::exec();
    model.shutdown();
    return code;
}
