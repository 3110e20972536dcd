#pragma once

// Every text of the analysis panel: the state badges, the measurement table,
// the people and face rows and each eye's line. Pure functions of the photo,
// its analysis and the settings in effect (thresholds are read from the
// settings snapshot when a text is made); main thread.

#include <QColor>
#include <QString>
#include <optional>
#include <vector>

#include "analysis/analysis_records.h"
#include "analysis/photo_item.h"
#include "settings/analysis_settings.h"

namespace AnalysisPresenter {

// A capsule badge: the title in the colour, on the colour at 0.18.
struct Badge {
    QString title;
    QColor color;
    bool operator==(const Badge&) const = default;
};
// The badges in order: the state badges, then glasses, duplicate, best photo
// and AI pick, then the expression.
std::vector<Badge> badges(const PhotoItem& item);

// One row of the measurement table.
struct Row {
    QString label;
    QString value;
    bool operator==(const Row&) const = default;
};
// The table of an analysis, with the weights of `score` in the labels.
std::vector<Row> measurementRows(const ImageAnalysis& analysis, const ScoreSettings& score);

// The note under the table when the eyes of a blurry photo read as closed.
std::optional<QString> blurryClosedEyesNote(const ImageAnalysis& analysis);

// The words of the panel's enumerations.
QString photoEyeStateText(PhotoEyeState state);  // "Olhos abertos" … "Olhos sem leitura"
QString eyeStateWord(EyeState state);            // "aberto" … "sem leitura"

// A person row: "Ana · 12 fotos" and, when the person's eyes in this photo
// were read, "nesta foto: fechado" in its colour.
QString personLine(const PersonCluster& person);
struct PersonEyes {
    QString text;
    QColor color;
    bool operator==(const PersonEyes&) const = default;
};
std::optional<PersonEyes> personEyes(std::optional<EyeState> state);

// "Rosto 1 · sorriso · aberto · olhando para a câmera · de frente"; `number`
// counts from 1.
QString faceLine(const FaceMeasurement& face, int number, const ImageAnalysis& analysis);
// What the face's eye verdict weighed for this eye of `face`: its state by the
// eye rule ("abertura") and the eye-state network's reading ("modelo"), as in
// "Esq EAR 0.312 · abertura: aberto · modelo: aberto, pupila visível" or
// "Dir EAR 0.300 · abertura: aberto · modelo: fechado"; "Esq EAR 0.312 · sem
// leitura" below the face confidence gate, "Esq EAR 0.312 (não avaliado)"
// when the eyelid landmarks are not reliable.
QString eyeLine(const EyeMeasurement& eye, const FaceMeasurement& face,
                const SharpnessMeasurement& sharpness);

// What the panel shows under the badges.
enum class Body { error, analyzing, analysis, nothing };
Body body(const PhotoItem& item);

}  // namespace AnalysisPresenter
