/*
 * Converts a photo's five marks between a PhotoItem row, a QJsonObject tree and the streaming
 * JsonWriter/JsonReader form that the session file uses. Both decoders keep the same rules. An
 * absent or null boolean or rating reads as false or 0. A boolean or rating of the wrong type
 * makes the whole object unreadable. A label that is not a known case name reads as no label. Only
 * applyTo clamps the rating; decoding keeps whatever integer was stored.
 */
#include "library/photo_marks.h"

#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include "library/json_reader.h"
#include "library/json_writer.h"

// Compares the raw rating, so a stored -1 is not default even though applyTo would turn it into 0.
bool PhotoMarks::isDefault() const {
    return !isPicked && !isAIPicked && rating == 0 && !isRejected && !colorLabel.has_value();
}

PhotoMarks PhotoMarks::of(const PhotoItem& item) {
    return PhotoMarks{item.isPicked, item.isAIPicked, item.rating, item.isRejected, item.colorLabel};
}

void PhotoMarks::applyTo(PhotoItem& item) const {
    item.isPicked = isPicked;
    item.isAIPicked = isAIPicked;
    // The single clamp point: for example, a stored 9 becomes 5 and -3 becomes 0.
    item.rating = std::clamp<std::int64_t>(rating, 0, 5);
    item.isRejected = isRejected;
    item.colorLabel = colorLabel;
}

QJsonObject PhotoMarks::encode() const {
    QJsonObject o;
    o.insert(QStringLiteral("isPicked"), isPicked);
    o.insert(QStringLiteral("isAIPicked"), isAIPicked);
    o.insert(QStringLiteral("rating"), static_cast<qint64>(rating));
    o.insert(QStringLiteral("isRejected"), isRejected);
    // The label is written as its case name and only when set; decode reads a missing key back as
    // no label.
    if (colorLabel) o.insert(QStringLiteral("colorLabel"), rawValue(*colorLabel));
    return o;
}

namespace {

// Absent or null: false. A boolean: its value. Anything else: unreadable.
bool readBool(const QJsonObject& o, const char* key, bool& out) {
    // One of two readBool overloads, this one for the QJsonObject path; the other serves the
    // streaming reader.
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) {
        out = false;
        return true;
    }
    // A number or string such as 1 or "true" is refused rather than coerced, and decode then
    // returns nothing for the whole object.
    if (!v.isBool()) return false;
    out = v.toBool();
    return true;
}

// A JSON number that is an exact integer within the 64-bit range.
bool readInteger(const QJsonObject& o, const char* key, std::int64_t& out) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) {
        out = 0;
        return true;
    }
    // A string such as "3" is refused here.
    if (!v.isDouble()) return false;
    const QVariant variant = v.toVariant();
    // An integer-typed value is taken as it is, without passing through a double.
    if (variant.typeId() == QMetaType::LongLong || variant.typeId() == QMetaType::Int) {
        out = variant.toLongLong();
        return true;
    }
    const double d = v.toDouble();
    // Otherwise the double must be finite and whole, and within ±9.2e18 so that the cast below
    // stays inside the 64-bit range: 3.0 gives 3, while 3.5 and 1e19 are refused.
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9.2e18 || d > 9.2e18) return false;
    out = static_cast<std::int64_t>(d);
    return true;
}

}  // namespace

std::optional<PhotoMarks> PhotoMarks::decode(const QJsonValue& json) {
    // Arrays, numbers, strings and null all give nothing.
    if (!json.isObject()) return std::nullopt;
    const QJsonObject o = json.toObject();
    PhotoMarks m;
    if (!readBool(o, "isPicked", m.isPicked)) return std::nullopt;
    if (!readBool(o, "isAIPicked", m.isAIPicked)) return std::nullopt;
    if (!readBool(o, "isRejected", m.isRejected)) return std::nullopt;
    if (!readInteger(o, "rating", m.rating)) return std::nullopt;
    // A label that is absent, null, not a string, or a name fromRawValue does not know leaves
    // colorLabel empty; it never makes the object unreadable.
    const QJsonValue label = o.value(QStringLiteral("colorLabel"));
    if (label.isString()) m.colorLabel = fromRawValue<ColorLabel>(label.toString());
    return m;
}

QString colorLabelName(ColorLabel label) {
    switch (label) {
        case ColorLabel::red:
            return QStringLiteral("Vermelho");
        case ColorLabel::yellow:
            return QStringLiteral("Amarelo");
        case ColorLabel::green:
            return QStringLiteral("Verde");
        case ColorLabel::blue:
            return QStringLiteral("Azul");
        case ColorLabel::purple:
            return QStringLiteral("Roxo");
    }
    // Reached only for a value outside the five cases; it gives an empty name.
    return {};
}

// Keys are emitted in alphabetical order by hand, with colorLabel first and only when set, so the
// output is sorted without a sort.
void PhotoMarks::write(JsonWriter& writer) const {
    writer.beginObject();
    if (colorLabel) {
        writer.key(QLatin1StringView("colorLabel"));
        writer.value(QStringView(rawValue(*colorLabel)));
    }
    writer.key(QLatin1StringView("isAIPicked"));
    writer.value(isAIPicked);
    writer.key(QLatin1StringView("isPicked"));
    writer.value(isPicked);
    writer.key(QLatin1StringView("isRejected"));
    writer.value(isRejected);
    writer.key(QLatin1StringView("rating"));
    writer.value(rating);
    writer.endObject();
}

namespace {

// Null: false. A boolean: its value. Anything else: unreadable.
bool readBool(JsonReader& reader, bool& out) {
    // Null is consumed through readNull so that the reader moves past it; its result reports
    // whether that worked.
    if (reader.peek() == JsonReader::Type::null) {
        out = false;
        return reader.readNull();
    }
    // Any other type is left unconsumed, and the false result makes read give up on the whole
    // object.
    return reader.peek() == JsonReader::Type::boolean && reader.readBool(out);
}

}  // namespace

std::optional<PhotoMarks> PhotoMarks::read(JsonReader& reader) {
    // The reader must stand at the value. On failure it is left mid-object, so the caller must
    // stop or skip from a position it saved earlier, as SessionStore::decode does.
    if (reader.peek() != JsonReader::Type::object || !reader.beginObject()) return std::nullopt;
    PhotoMarks m;
    QString key;
    // Keys may come in any order. A repeated key keeps its last value, and unknown keys are
    // skipped whole.
    while (reader.nextMember(key)) {
        bool ok = true;
        if (key == QLatin1String("isPicked")) {
            ok = readBool(reader, m.isPicked);
        } else if (key == QLatin1String("isAIPicked")) {
            ok = readBool(reader, m.isAIPicked);
        } else if (key == QLatin1String("isRejected")) {
            ok = readBool(reader, m.isRejected);
        } else if (key == QLatin1String("rating")) {
            if (reader.peek() == JsonReader::Type::null) {
                m.rating = 0;
                ok = reader.readNull();
            } else {
                JsonReader::Number n;
                ok = reader.peek() == JsonReader::Type::number && reader.readNumber(n);
                // ok is recomputed from exactInteger's answer, so a number it rejects fails the
                // object just as a non-number does.
                const std::optional<std::int64_t> whole = ok ? JsonReader::exactInteger(n) : std::nullopt;
                ok = whole.has_value();
                if (ok) m.rating = *whole;
            }
        } else if (key == QLatin1String("colorLabel") && reader.peek() == JsonReader::Type::string) {
            // A string label goes through fromRawValue, so an unknown name gives no label, not a
            // failure.
            QString text;
            ok = reader.readString(text);
            m.colorLabel = ok ? fromRawValue<ColorLabel>(text) : std::nullopt;
        } else {
            // A colorLabel of any other type, null included, drops an earlier label and is skipped
            // without failing.
            if (key == QLatin1String("colorLabel")) m.colorLabel.reset();
            ok = reader.skipValue();
        }
        if (!ok) return std::nullopt;
    }
    // nextMember stops both at the object's end and on a syntax error; failed() tells the two
    // apart.
    if (reader.failed()) return std::nullopt;
    return m;
}
