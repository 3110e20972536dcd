// vantelio-export-trial: the export tried as a photographer would.
//
//   vantelio-export-trial [--photos N] [--keep]
//
// Builds an event folder of N photos from the fixture photos (copied in turn;
// every fourth one with a RAW companion made from the same bytes), marks them
// all picked with stars 0 to 5, then through the commands:
//   1. copies them into a folder that already holds some of their names;
//   2. writes the XMP sidecars of the RAW companions and reads their ratings
//      back with exiftool;
//   3. moves them into another folder that already holds some of their names.
// After each export it checks that every file arrived exactly once (by
// content), that no file that was there before changed, and, after the move,
// that the source folder is empty and the library too. Prints what it saw;
// exits 1 on any mismatch.

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "bench_fixtures.h"
#include "commands/library_commands.h"
#include "commands/xmp_sidecar.h"
#include "library/library_model.h"
#include "library/model_test_access.h"
#include "platform/desktop/fake_desktop.h"
#include "settings/analysis_store.h"

namespace {

int failures = 0;

void check(bool ok, const QString& what) {
    std::printf("  %s %s\n", ok ? "ok  " : "FAIL", qPrintable(what));
    if (!ok) ++failures;
}

QByteArray hashOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

// Content hash → how many files of the folder hold it.
QHash<QByteArray, int> contents(const QString& folder, const QStringList& onlyNames = {}) {
    QHash<QByteArray, int> counts;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files)) {
        if (!onlyNames.isEmpty() && !onlyNames.contains(info.fileName())) continue;
        ++counts[hashOf(info.filePath())];
    }
    return counts;
}

// Makes `count` files named like the first photos, with contents of their own.
QHash<QString, QByteArray> occupy(const QString& folder, const QStringList& names) {
    QHash<QString, QByteArray> before;
    QDir().mkpath(folder);
    for (const QString& name : names) {
        QFile file(folder + QLatin1Char('/') + name);
        file.open(QIODevice::WriteOnly);
        file.write("already here: " + name.toUtf8());
        file.close();
        before.insert(name, hashOf(file.fileName()));
    }
    return before;
}

void checkExport(LibraryModel& model, const QString& label, const QHash<QByteArray, int>& expected,
                 const QString& target, const QHash<QString, QByteArray>& before) {
    std::printf("%s: %s\n", qPrintable(label), qPrintable(model.exportStatus().value_or(QString())));
    QHash<QByteArray, int> arrived = contents(target);
    bool untouched = true;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        untouched = untouched && hashOf(target + QLatin1Char('/') + it.key()) == it.value();
        if (--arrived[it.value()] == 0) arrived.remove(it.value());
    }
    check(untouched, QStringLiteral("the %1 files that were there are unchanged").arg(before.size()));
    check(arrived == expected, QStringLiteral("every exported file arrived exactly once (%1 files)")
                                   .arg(QDir(target).entryList(QDir::Files).size() - before.size()));
    check(!model.lastError(), QStringLiteral("no failure reported"));
}

void runExport(LibraryModel& model, LibraryCommands& commands, FakeDesktop& desktop, const QString& target) {
    desktop.folderAnswers.push_back(target);
    commands.exports().exportPreselection();
    while (model.isExporting()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--photos"));
    const int photos = at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : 200;

    QStringList fixtures;
    for (int i = 1; QFileInfo::exists(benchFixturePath(i)); ++i) fixtures.append(benchFixturePath(i));
    if (fixtures.isEmpty()) {
        std::fprintf(stderr, "no fixture photos: run scripts/setup\n");
        return 2;
    }
    QTemporaryDir root;
    root.setAutoRemove(!args.contains(QStringLiteral("--keep")));
    const QString event = root.filePath(QStringLiteral("Casamento Ana e João"));
    QDir().mkpath(event);
    std::vector<PhotoItem> items;
    QStringList firstNames;
    for (int i = 0; i < photos; ++i) {
        const QString name = QStringLiteral("IMG_%1").arg(i + 1, 4, 10, QLatin1Char('0'));
        const QString jpeg = event + QLatin1Char('/') + name + QStringLiteral(".JPG");
        QFile::copy(fixtures[i % fixtures.size()], jpeg);
        // Same photo bytes again would make two files of one content: a RAW stand-in differs.
        if (i % 4 == 0) {
            QFile raw(event + QLatin1Char('/') + name + QStringLiteral(".CR3"));
            raw.open(QIODevice::WriteOnly);
            raw.write("RAW " + name.toUtf8() + ' ');
            QFile source(jpeg);
            source.open(QIODevice::ReadOnly);
            raw.write(source.readAll());
        }
        if (i < photos / 10) firstNames << name + QStringLiteral(".JPG");
        PhotoItem p;
        p.id = QUuid::createUuid();
        p.url = QUrl::fromLocalFile(jpeg);
        p.isAnalyzing = false;
        p.isPicked = true;
        p.rating = i % 6;
        items.push_back(p);
    }
    // Fixtures repeat when there are fewer than `photos` of them: tell copies apart.
    for (int i = fixtures.size(); i < photos; ++i) {
        QFile f(QFileInfo(items[static_cast<std::size_t>(i)].url.toLocalFile()).filePath());
        f.open(QIODevice::Append);
        f.write(QByteArray::number(i));
    }
    const QHash<QByteArray, int> everything = contents(event);
    std::printf("event folder: %d photos, %lld files\n", photos,
                static_cast<long long>(QDir(event).entryList(QDir::Files).size()));

    LibraryModel model;
    LibraryModelTestAccess::setItems(model, items);
    FakeDesktop desktop;
    LibraryCommands commands(model, desktop);
    AnalysisSettings settings = AnalysisSettings::defaults();
    settings.export_.openInLightroom = false;
    AnalysisStore::apply(settings);

    // 1. Copy.
    const QString copied = root.filePath(QStringLiteral("Entrega cópia"));
    const auto copiedBefore = occupy(copied, firstNames);
    runExport(model, commands, desktop, copied);
    checkExport(model, QStringLiteral("copy"), everything, copied, copiedBefore);
    check(contents(event) == everything, QStringLiteral("the event folder is as it was"));

    // 2. XMP sidecars of the RAW companions, read back by exiftool.
    commands.xmp().writeXMPSidecars();
    while (model.isExporting()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    std::printf("xmp: %s\n", qPrintable(model.exportStatus().value_or(QString())));
    QProcess exiftool;
    exiftool.setWorkingDirectory(event);
    exiftool.start(QStringLiteral("exiftool"),
                   {QStringLiteral("-j"), QStringLiteral("-XMP-xmp:Rating"), QStringLiteral("-ext"),
                    QStringLiteral("xmp"), QStringLiteral(".")});
    if (!exiftool.waitForFinished(60000) || exiftool.exitCode() != 0) {
        check(false, QStringLiteral("exiftool runs (install libimage-exiftool-perl)"));
    } else {
        const QJsonArray read = QJsonDocument::fromJson(exiftool.readAllStandardOutput()).array();
        int matching = 0;
        int sidecars = 0;
        for (const PhotoItem& p : items) {
            const QString xmp = XMPSidecar::sidecarPath(p.url.toLocalFile());
            if (!QFileInfo::exists(xmp)) continue;
            ++sidecars;
            for (const QJsonValue& v : read)
                if (QFileInfo(v[QStringLiteral("SourceFile")].toString()).fileName() ==
                        QFileInfo(xmp).fileName() &&
                    v[QStringLiteral("Rating")].toInt(-99) == p.rating)
                    ++matching;
        }
        int expected = 0;  // RAW companions of photos with stars
        for (int i = 0; i < photos; ++i) expected += i % 4 == 0 && i % 6 != 0 ? 1 : 0;
        check(sidecars == expected, QStringLiteral("%1 sidecars written beside the RAW files").arg(sidecars));
        check(matching == sidecars && read.size() == sidecars,
              QStringLiteral("exiftool reads the rating of all %1 sidecars (%2 match)")
                  .arg(read.size())
                  .arg(matching));
    }
    for (const QString& xmp : QDir(event).entryList({QStringLiteral("*.xmp")}))
        QFile::remove(event + '/' + xmp);

    // 3. Move.
    settings.export_.mode = ExportMode::move;
    AnalysisStore::apply(settings);
    const QString moved = root.filePath(QStringLiteral("Entrega movida"));
    const auto movedBefore = occupy(moved, firstNames.mid(0, firstNames.size() / 2));
    runExport(model, commands, desktop, moved);
    checkExport(model, QStringLiteral("move"), everything, moved, movedBefore);
    check(QDir(event).entryList(QDir::Files).isEmpty(), QStringLiteral("the event folder is empty"));
    check(model.items().empty(), QStringLiteral("the moved photos left the library"));

    std::printf("%s\n", failures == 0 ? "all checks passed" : "SOME CHECKS FAILED");
    return failures == 0 ? 0 : 1;
}
