#pragma once

// JSON form of AnalysisSettings: the content of "AnalysisConfig.json" and the
// section objects the analysis-cache digest is computed from.
//
// Writing is complete: every key of every section, except an absent
// `closedEyes.learnedClosedEAR`. A number that is not finite cannot be written:
// the encoder fails instead of producing null.
//
// Reading is lenient about what is missing and strict about what is present:
// a missing or null key keeps the default, unknown keys are ignored, a value
// of the wrong type anywhere fails the whole read. Integer fields take only
// whole numbers within the 64-bit range (2, 2.0 and 2e0 are accepted).
//
// Pure functions of their input; any thread. Error texts are short pt-BR
// descriptions naming the key ("closedEyes.minLessonsPerClass: ...").

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

#include "settings/analysis_settings.h"

namespace SettingsJson {

// Section objects. Each returns nothing and sets *error when a number is not finite.
std::optional<QJsonObject> encode(const FocusSettings& section, QString* error = nullptr);
std::optional<QJsonObject> encode(const ClosedEyesSettings& section, QString* error = nullptr);
std::optional<QJsonObject> encode(const ExposureSettings& section, QString* error = nullptr);
std::optional<QJsonObject> encode(const ExpressionSettings& section, QString* error = nullptr);
std::optional<QJsonObject> encode(const FaceSettings& section, QString* error = nullptr);
std::optional<QJsonObject> encode(const DuplicateSettings& section, QString* error = nullptr);
std::optional<QJsonObject> encode(const BurstSettings& section, QString* error = nullptr);
std::optional<QJsonObject> encode(const PeopleSettings& section, QString* error = nullptr);
std::optional<QJsonObject> encode(const ScoreSettings& section, QString* error = nullptr);
std::optional<QJsonObject> encode(const UISettings& section, QString* error = nullptr);
std::optional<QJsonObject> encode(const ProcessingSettings& section, QString* error = nullptr);
std::optional<QJsonObject> encode(const ExportSettings& section, QString* error = nullptr);
std::optional<QJsonObject> encode(const EyeLesson& lesson, QString* error = nullptr);
std::optional<QJsonObject> encode(const AnalysisSettings& settings, QString* error = nullptr);
// "copy" or "move".
QJsonValue encode(ExportMode mode);

// The file's text: UTF-8, pretty-printed, keys of every object sorted, "/" not
// escaped. Nothing (and *error) when a number is not finite.
std::optional<QByteArray> encodeFile(const AnalysisSettings& settings, QString* error = nullptr);

// Reads a whole document, starting from AnalysisSettings::defaults().
std::optional<AnalysisSettings> decodeFile(const QByteArray& json, QString* error = nullptr);
std::optional<AnalysisSettings> decode(const QJsonObject& object, QString* error = nullptr);

// Section readers: the keys present in `object` replace the fields of `section`
// (pass a default-constructed section for the file's rule). On failure `section`
// may be partly changed, false is returned and *error is set.
bool decode(const QJsonObject& object, FocusSettings& section, QString* error = nullptr);
bool decode(const QJsonObject& object, ClosedEyesSettings& section, QString* error = nullptr);
bool decode(const QJsonObject& object, ExposureSettings& section, QString* error = nullptr);
bool decode(const QJsonObject& object, ExpressionSettings& section, QString* error = nullptr);
bool decode(const QJsonObject& object, FaceSettings& section, QString* error = nullptr);
bool decode(const QJsonObject& object, DuplicateSettings& section, QString* error = nullptr);
bool decode(const QJsonObject& object, BurstSettings& section, QString* error = nullptr);
bool decode(const QJsonObject& object, PeopleSettings& section, QString* error = nullptr);
bool decode(const QJsonObject& object, ScoreSettings& section, QString* error = nullptr);
bool decode(const QJsonObject& object, UISettings& section, QString* error = nullptr);
bool decode(const QJsonObject& object, ProcessingSettings& section, QString* error = nullptr);
bool decode(const QJsonObject& object, ExportSettings& section, QString* error = nullptr);

}  // namespace SettingsJson
