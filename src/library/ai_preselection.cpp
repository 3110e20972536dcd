/*
 * Stores the AI preselection options as compact JSON in the settings and chooses which photos the
 * preselection marks. kBoolFields drives both encode and decode, so every boolean option is
 * written and read under the same keys. select chooses one best eligible photo from each burst or
 * duplicate group whose kind is kept. Every photo outside those groups is judged on its own
 * eligibility.
 */
#include "library/ai_preselection.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSettings>
#include <cmath>

#include "library/file_url.h"
#include "library/photo_order.h"

namespace {

const QString kSettingsKey = QStringLiteral("aiPreselectOptions");

// Field name and member of every boolean option, in field order.
struct BoolField {
    const char* key;
    // A pointer to member lets one table read and set the field on any options object.
    bool AIPreselectOptions::*member;
};

constexpr BoolField kBoolFields[] = {
    {"skipClosedEyes", &AIPreselectOptions::skipClosedEyes},
    {"skipUncertainEyes", &AIPreselectOptions::skipUncertainEyes},
    {"skipOutOfFocus", &AIPreselectOptions::skipOutOfFocus},
    {"skipTooDark", &AIPreselectOptions::skipTooDark},
    {"skipTooBright", &AIPreselectOptions::skipTooBright},
    {"skipLookingAway", &AIPreselectOptions::skipLookingAway},
    {"skipCropped", &AIPreselectOptions::skipCropped},
    {"skipTilted", &AIPreselectOptions::skipTilted},
    {"skipUnwanted", &AIPreselectOptions::skipUnwanted},
    {"requireSmile", &AIPreselectOptions::requireSmile},
    {"requirePeople", &AIPreselectOptions::requirePeople},
    {"keepBestBurst", &AIPreselectOptions::keepBestBurst},
    {"keepBestDuplicate", &AIPreselectOptions::keepBestDuplicate},
    {"replaceExisting", &AIPreselectOptions::replaceExisting},
};

}  // namespace

std::optional<QByteArray> AIPreselectOptions::encode() const {
    // JSON cannot hold NaN or infinity. Such a minScore makes encode return nothing, and save then
    // leaves the stored value as it was.
    if (!std::isfinite(minScore)) return std::nullopt;
    QJsonObject object;
    for (const BoolField& field : kBoolFields) object.insert(QLatin1String(field.key), this->*field.member);
    object.insert(QStringLiteral("minScore"), minScore);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<AIPreselectOptions> AIPreselectOptions::decode(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    AIPreselectOptions options;
    for (const BoolField& field : kBoolFields) {
        const QJsonValue value = object.value(QLatin1String(field.key));
        // A missing key reads as undefined and fails isBool, so a stored object lacking any one
        // field loads as the defaults.
        if (!value.isBool()) return std::nullopt;
        options.*field.member = value.toBool();
    }
    const QJsonValue score = object.value(QStringLiteral("minScore"));
    if (!score.isDouble() || !std::isfinite(score.toDouble())) return std::nullopt;
    options.minScore = score.toDouble();
    return options;
}

AIPreselectOptions AIPreselectOptions::load() {
    const QVariant stored = QSettings().value(kSettingsKey);
    if (!stored.isValid()) return defaults();
    // Data that does not decode also gives the defaults, and the stored entry stays until the next
    // save.
    return decode(stored.toByteArray()).value_or(defaults());
}

void AIPreselectOptions::save(const AIPreselectOptions& options) {
    const auto data = options.encode();
    if (!data) return;
    QSettings().setValue(kSettingsKey, *data);
}

namespace AIPreselect {

bool isEligible(const PhotoItem& photo, const AIPreselectOptions& options) {
    // Only a photo whose analysis finished without error can be eligible.
    if (photo.isAnalyzing || photo.analysisError || !photo.analysis) return false;
    if (photo.isRejected) return false;
    // The 0.0001 tolerance lets a score a hair under the threshold pass. For example, minScore 0.8
    // accepts 0.79995, since 0.8 is not greater than 0.80005.
    if (options.minScore > photo.combinedScore + 0.0001) return false;
    const std::pair<bool, bool> problems[] = {
        {options.skipClosedEyes, photo.hasClosedEyes}, {options.skipUncertainEyes, photo.hasUncertainEyes},
        {options.skipOutOfFocus, photo.isOutOfFocus},  {options.skipTooDark, photo.isTooDark},
        {options.skipTooBright, photo.isTooBright},    {options.skipLookingAway, photo.hasLookingAway},
        {options.skipCropped, photo.hasCroppedFace},   {options.skipTilted, photo.isTilted},
    };
    for (const auto& [on, flagged] : problems)
        if (on && flagged) return false;
    if (options.skipUnwanted && photo.hasUnwantedExpression()) return false;
    if (options.requireSmile && !photo.isSmiling()) return false;
    if (options.requirePeople && photo.analysis->faces.empty()) return false;
    return true;
}

QSet<QUuid> select(const std::vector<PhotoItem>& items, const std::vector<PhotoGroup>& groups,
                   const AIPreselectOptions& options) {
    QHash<QUuid, const PhotoItem*> byID;
    byID.reserve(static_cast<qsizetype>(items.size()));
    for (const PhotoItem& item : items) byID.insert(item.id, &item);
    QSet<QUuid> handled;
    QSet<QUuid> result;
    for (const PhotoGroup& group : groups) {
        const bool keep = (group.kind == PhotoGroupKind::burst && options.keepBestBurst) ||
                          (group.kind == PhotoGroupKind::duplicate && options.keepBestDuplicate);
        // Photos of groups whose kind is not kept stay unhandled, so the loop below judges them
        // one by one.
        if (!keep) continue;
        std::vector<PhotoItem> eligible;
        for (const QUuid& id : group.photoIDs) {
            // Each member is marked handled even when it is ineligible or missing from items. A
            // kept group therefore adds at most its best photo, and none of its others through the
            // loop below.
            handled.insert(id);
            const PhotoItem* member = byID.value(id, nullptr);
            if (member && isEligible(*member, options)) eligible.push_back(*member);
        }
        // A group with no eligible member adds nothing.
        if (const auto chosen = best(eligible)) result.insert(chosen->id);
    }
    for (const PhotoItem& item : items)
        if (!handled.contains(item.id) && isEligible(item, options)) result.insert(item.id);
    return result;
}

// A higher score wins. A tie goes to the key photo, and then to the photo whose name compares
// later under compareFileNames. A NaN score on either side keeps the current choice.
std::optional<PhotoItem> best(const std::vector<PhotoItem>& photos) {
    if (photos.empty()) return std::nullopt;
    const PhotoItem* current = &photos.front();
    for (std::size_t i = 1; i < photos.size(); ++i) {
        const PhotoItem& other = photos[i];
        if (std::isnan(current->combinedScore) || std::isnan(other.combinedScore)) continue;
        if (other.combinedScore != current->combinedScore) {
            if (other.combinedScore > current->combinedScore) current = &other;
            continue;
        }
        if (other.isKeyPhoto != current->isKeyPhoto) {
            if (other.isKeyPhoto) current = &other;
            continue;
        }
        if (compareFileNames(FileUrl::lastPathComponent(current->url),
                             FileUrl::lastPathComponent(other.url)) < 0)
            current = &other;
    }
    return *current;
}

std::int64_t analysedCount(const std::vector<PhotoItem>& items) {
    // Counts with the same finished-analysis test that isEligible applies first.
    std::int64_t count = 0;
    for (const PhotoItem& item : items)
        if (!item.isAnalyzing && !item.analysisError && item.analysis) ++count;
    return count;
}

}  // namespace AIPreselect
