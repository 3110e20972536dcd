#pragma once

// The user's five marks on one photo and their JSON form.
//
// ColorLabel itself (cases red, yellow, green, blue, purple; stored text = case
// name) lives with PhotoItem in the analysis layer, which holds the same five
// fields.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <cstdint>
#include <optional>

#include "analysis/photo_item.h"

class JsonReader;
class JsonWriter;

struct PhotoMarks {
    bool isPicked = false;
    bool isAIPicked = false;
    std::int64_t rating = 0;  // not limited here; restorers clamp to 0…5
    bool isRejected = false;
    std::optional<ColorLabel> colorLabel;

    bool operator==(const PhotoMarks&) const = default;

    // All five marks at their defaults (rating exactly 0).
    bool isDefault() const;

    // The marks of a row, and the row's marks set from these (rating clamped to 0…5).
    static PhotoMarks of(const PhotoItem& item);
    void applyTo(PhotoItem& item) const;

    // {"isPicked", "isAIPicked", "rating", "isRejected"[, "colorLabel"]}; the
    // label key is left out when there is no label.
    QJsonObject encode() const;
    // Every key optional (absent or null: default). A boolean key of another
    // type, or a rating that is not an integer, makes the object unreadable
    // (nothing returned). An unknown, mistyped or null label reads as no label.
    static std::optional<PhotoMarks> decode(const QJsonValue& json);

    // The same object through a streaming writer and reader (the session file), with the same
    // rules; keys written sorted.
    void write(JsonWriter& writer) const;
    static std::optional<PhotoMarks> read(JsonReader& reader);
};

// The user-facing name of a label ("Vermelho", "Amarelo", "Verde", "Azul", "Roxo").
QString colorLabelName(ColorLabel label);
