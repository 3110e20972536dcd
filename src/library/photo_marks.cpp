#include "library/photo_marks.h"

#include <QJsonDocument>
#include <algorithm>
#include <cmath>

bool PhotoMarks::isDefault() const {
    return !isPicked && !isAIPicked && rating == 0 && !isRejected && !colorLabel.has_value();
}

PhotoMarks PhotoMarks::of(const PhotoItem& item) {
    return PhotoMarks{item.isPicked, item.isAIPicked, item.rating, item.isRejected, item.colorLabel};
}

void PhotoMarks::applyTo(PhotoItem& item) const {
    item.isPicked = isPicked;
    item.isAIPicked = isAIPicked;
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
    if (colorLabel) o.insert(QStringLiteral("colorLabel"), rawValue(*colorLabel));
    return o;
}

namespace {

// Absent or null: false. A boolean: its value. Anything else: unreadable.
bool readBool(const QJsonObject& o, const char* key, bool& out) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) {
        out = false;
        return true;
    }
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
    if (!v.isDouble()) return false;
    const QVariant variant = v.toVariant();
    if (variant.typeId() == QMetaType::LongLong || variant.typeId() == QMetaType::Int) {
        out = variant.toLongLong();
        return true;
    }
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9.2e18 || d > 9.2e18) return false;
    out = static_cast<std::int64_t>(d);
    return true;
}

}  // namespace

std::optional<PhotoMarks> PhotoMarks::decode(const QJsonValue& json) {
    if (!json.isObject()) return std::nullopt;
    const QJsonObject o = json.toObject();
    PhotoMarks m;
    if (!readBool(o, "isPicked", m.isPicked)) return std::nullopt;
    if (!readBool(o, "isAIPicked", m.isAIPicked)) return std::nullopt;
    if (!readBool(o, "isRejected", m.isRejected)) return std::nullopt;
    if (!readInteger(o, "rating", m.rating)) return std::nullopt;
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
    return {};
}
