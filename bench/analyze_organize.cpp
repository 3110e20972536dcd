/*
 * Keeps the process-wide state behind the --organize and --no-cache options. takeOptions sets two
 * flags. lookup and store pass photos to AnalysisCache only while the cache is in use, and
 * remember keeps one OrganizerPhoto per file under a mutex. printResults copies the remembered
 * photos in the order of its file list and hands them to PhotoOrganizer::organize. It then prints
 * one compact JSON object per line for each group, duplicate match and person, mapping photo ids
 * back to file names. takeOptions must run first, because every other function here reads one of
 * the flags it sets.
 */
#include "analyze_organize.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

#include "analysis/analysis_cache.h"
#include "analysis/photo_organizer.h"

namespace AnalyzeOrganize {

namespace {

bool organizeOn = false;
bool cacheOn = false;
// Incremented from several analysis lanes at once, hence atomic; summarySuffix is its only reader.
std::atomic<int> hits{0};

std::mutex rememberedLock;  // guards remembered
// Keyed by file path; QHash::insert replaces, so a second remember for the same file keeps only
// the later photo.
QHash<QString, OrganizerPhoto> remembered;

void printLine(const QString& key, const QJsonObject& value) {
    QJsonObject line;
    line.insert(key, value);
    // Compact output has no line breaks, so each call writes exactly one line, such as
    // {"group":{…}}.
    const QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact);
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
}

}  // namespace

void takeOptions(QStringList& args) {
    // removeAll drops every occurrence, so a repeated flag counts once and none is left for the
    // tool's own argument parsing.
    organizeOn = args.removeAll(QStringLiteral("--organize")) > 0;
    const bool noCache = args.removeAll(QStringLiteral("--no-cache")) > 0;
    // --no-cache without --organize changes nothing: the cache is off either way.
    cacheOn = organizeOn && !noCache;
}

std::optional<ImageAnalysis> lookup(const PhotoWork& work) {
    if (!cacheOn) return std::nullopt;
    std::optional<ImageAnalysis> analysis = AnalysisCache::load(work.url, work.id);
    if (analysis) ++hits;
    return analysis;
}

void store(const PhotoWork& work, const ImageAnalysis& analysis) {
    if (cacheOn) AnalysisCache::save(work.url, work.id, analysis);
}

void remember(const QString& file, const ImageAnalysis& analysis) {
    if (!organizeOn) return;
    OrganizerPhoto photo;
    photo.id = analysis.id;
    photo.fileName = analysis.fileName;
    photo.capturedAt = analysis.capturedAt;
    photo.combinedScore = analysis.combinedScore();
    photo.captureQuality = analysis.sharpness.captureQuality;
    for (const FaceMeasurement& face : analysis.faces)
        photo.faces.push_back({face.id, face.confidence, face.captureQuality.value_or(0.0f)});
    std::lock_guard lock(rememberedLock);
    remembered.insert(file, std::move(photo));
}

void printResults(const std::vector<QString>& files) {
    if (!organizeOn) return;
    std::vector<OrganizerPhoto> photos;
    QHash<QUuid, QString> fileOf;
    {
        std::lock_guard lock(rememberedLock);
        for (const QString& file : files) {
            const auto it = remembered.constFind(file);
            // A file that was never remembered is skipped, so it appears in no output line.
            if (it == remembered.constEnd()) continue;
            photos.push_back(*it);
            fileOf.insert(it->id, file);
        }
    }
    const OrganizationResult result = PhotoOrganizer::organize(photos);

    for (const PhotoGroup& group : result.groups) {
        QJsonArray groupFiles;
        // value() returns an empty string for an id that fileOf lacks.
        for (const QUuid& id : group.photoIDs) groupFiles.append(fileOf.value(id));
        QJsonObject value;
        value.insert(QStringLiteral("kind"), rawValue(group.kind));
        value.insert(QStringLiteral("files"), groupFiles);
        value.insert(QStringLiteral("key"), fileOf.value(group.keyPhotoID));
        printLine(QStringLiteral("group"), value);
    }
    // Walking photos rather than result.duplicates prints the matches in file order.
    for (const OrganizerPhoto& photo : photos) {
        const auto match = result.duplicates.constFind(photo.id);
        if (match == result.duplicates.constEnd()) continue;
        QJsonObject value;
        value.insert(QStringLiteral("file"), fileOf.value(photo.id));
        value.insert(QStringLiteral("other"), fileOf.value(match->otherID));
        value.insert(QStringLiteral("distance"), double(match->distance));
        printLine(QStringLiteral("duplicateMatch"), value);
    }
    // Each file is listed at most once per person, in file order, whatever the order of
    // person.photoIDs.
    for (const PersonCluster& person : result.people) {
        QJsonArray personFiles;
        for (const OrganizerPhoto& photo : photos)  // in file order
            if (std::find(person.photoIDs.begin(), person.photoIDs.end(), photo.id) != person.photoIDs.end())
                personFiles.append(fileOf.value(photo.id));
        QJsonObject value;
        value.insert(QStringLiteral("name"), person.name);
        value.insert(QStringLiteral("files"), personFiles);
        value.insert(QStringLiteral("faces"), qint64(person.faceCount));
        printLine(QStringLiteral("person"), value);
    }
    std::fflush(stdout);
}

QByteArray summarySuffix() {
    if (!cacheOn) return {};
    // For example, 12 hits gives ", cache hits 12".
    return ", cache hits " + QByteArray::number(hits.load());
}

}  // namespace AnalyzeOrganize
