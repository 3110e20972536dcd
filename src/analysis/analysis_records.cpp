/*
 * Turns the analysis records into JSON objects and back, using two helpers local to this file.
 * Writer collects fields into one object and remembers any failure, so encode() gives nothing once
 * a number is not finite or a nested record fails. Reader takes typed fields out of one object;
 * the first missing key, wrong type or out-of-range value sticks, and decode() then gives nothing.
 * Each decode reads every field and checks ok() only at the end, so the order of reads never
 * changes the outcome. The file ends with the error texts and the PersonCluster hash.
 */
#include "analysis/analysis_records.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <cfloat>
#include <cmath>

namespace {

// --- writing ---------------------------------------------------------------

// Collects values into an object; remembers whether a number was not finite.
class Writer {
  public:
    // A non-finite value is still inserted, but the sticky flag makes result() throw the whole
    // object away.
    void number(const char* key, double v) {
        if (!std::isfinite(v)) m_ok = false;
        m_obj.insert(QLatin1String(key), v);
    }
    // An absent optional writes no key at all, which Reader::optional reads back as absent.
    void optionalNumber(const char* key, const std::optional<double>& v) {
        if (v) number(key, *v);
    }
    void optionalFloat(const char* key, const std::optional<float>& v) {
        if (v) number(key, static_cast<double>(*v));
    }
    void boolean(const char* key, bool v) { m_obj.insert(QLatin1String(key), v); }
    void text(const char* key, const QString& v) { m_obj.insert(QLatin1String(key), v); }
    // Braces are dropped and the text is upper-cased, giving the 36-character form that
    // Reader::toUuid checks for.
    void uuid(const char* key, const QUuid& v) { text(key, v.toString(QUuid::WithoutBraces).toUpper()); }
    template <class E>
    void enumeration(const char* key, E v) {
        text(key, rawValue(v));
    }
    void value(const char* key, const QJsonValue& v) { m_obj.insert(QLatin1String(key), v); }
    // A nested encode() that gave nothing fails this object too, so a bad sub-record never yields
    // a partial parent.
    void nested(const char* key, const std::optional<QJsonObject>& v) {
        if (!v) {
            m_ok = false;
            return;
        }
        m_obj.insert(QLatin1String(key), *v);
    }
    void fail() { m_ok = false; }

    // Once any write has failed, all the gathered fields are discarded.
    std::optional<QJsonObject> result() const {
        if (!m_ok) return std::nullopt;
        return m_obj;
    }

  private:
    QJsonObject m_obj;
    bool m_ok = true;
};

// A two-number array, used for sizes and for each half of a rectangle.
QJsonArray pair(double a, double b) {
    return QJsonArray{a, b};
}

// --- reading ---------------------------------------------------------------

// Reads fields out of one object; the first failure sticks.
class Reader {
  public:
    // A non-object fails the reader from the start; toObject() then gives an empty object, so
    // every later read also fails but still returns a harmless default.
    explicit Reader(const QJsonValue& json) : m_ok(json.isObject()), m_obj(json.toObject()) {}

    bool ok() const { return m_ok; }

    QJsonValue required(const char* key) {
        const QJsonValue v = m_obj.value(QLatin1String(key));
        // Null counts as missing, so a required key written as null fails the record.
        if (v.isUndefined() || v.isNull()) m_ok = false;
        return v;
    }
    // Missing or null: nothing (not a failure).
    std::optional<QJsonValue> optional(const char* key) const {
        const QJsonValue v = m_obj.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull()) return std::nullopt;
        return v;
    }

    double number(const char* key) { return toNumber(required(key)); }
    std::optional<double> optionalNumber(const char* key) {
        // Only presence is optional: a present value of the wrong type still fails in toNumber, so
        // "yaw": "0.1" fails the record.
        const auto v = optional(key);
        if (!v) return std::nullopt;
        return toNumber(*v);
    }
    // The range check comes after the finite check, so 1e39 passes number() but fails here.
    float float32(const char* key) { return toFloat(number(key)); }
    std::optional<float> optionalFloat32(const char* key) {
        const auto v = optionalNumber(key);
        if (!v) return std::nullopt;
        return toFloat(*v);
    }
    bool boolean(const char* key) {
        const QJsonValue v = required(key);
        if (!v.isBool()) m_ok = false;
        return v.toBool();
    }
    QString text(const char* key) {
        const QJsonValue v = required(key);
        if (!v.isString()) m_ok = false;
        return v.toString();
    }
    QUuid uuid(const char* key) { return toUuid(required(key)); }
    QUrl url(const char* key) {
        const QString t = text(key);
        // Stops early when the text read has already failed.
        if (!m_ok) return {};
        QUrl u = QUrl::fromEncoded(t.toUtf8(), QUrl::StrictMode);
        // Empty text and anything that QUrl refuses in strict mode fail the record.
        if (t.isEmpty() || !u.isValid()) m_ok = false;
        return u;
    }
    template <class E>
    E enumeration(const char* key, E fallback) {
        const QString t = text(key);
        const auto e = fromRawValue<E>(t);
        if (!e) {
            m_ok = false;
            return fallback;
        }
        return *e;
    }
    QJsonArray array(const char* key) {
        const QJsonValue v = required(key);
        if (!v.isArray()) m_ok = false;
        return v.toArray();
    }
    // [a, b] of two numbers.
    std::pair<double, double> pairOf(const QJsonValue& v) {
        // The array needs exactly two elements, and toNumber then checks each one, so [1, "2"] and
        // [1, 2, 3] both fail.
        if (!v.isArray() || v.toArray().size() != 2) {
            m_ok = false;
            return {0, 0};
        }
        const QJsonArray a = v.toArray();
        return {toNumber(a.at(0)), toNumber(a.at(1))};
    }
    template <class R>
    R nested(const char* key) {
        // A missing key fails twice: required() flags it, and decode() of an undefined value gives
        // nothing. R{} keeps the field defined.
        const auto r = R::decode(required(key));
        if (!r) {
            m_ok = false;
            return R{};
        }
        return *r;
    }
    void fail() { m_ok = false; }

    double toNumber(const QJsonValue& v) {
        // JSON holds integers and fractions alike as doubles; non-finite values are refused.
        if (!v.isDouble() || !std::isfinite(v.toDouble())) {
            m_ok = false;
            return 0;
        }
        return v.toDouble();
    }
    float toFloat(double d) {
        // The negated comparison also rejects NaN, because NaN fails every comparison.
        if (!(std::fabs(d) <= static_cast<double>(FLT_MAX))) {
            m_ok = false;
            return 0;
        }
        return static_cast<float>(d);
    }
    QUuid toUuid(const QJsonValue& v) {
        if (!v.isString()) {
            m_ok = false;
            return {};
        }
        const QString t = v.toString();
        // QUuid prints lower-case hex, so comparing its output with the lowered input accepts
        // either case and refuses any other layout of the same value.
        const QUuid u = QUuid::fromString(t);
        // Only the bare 36-character form: fromString() would also take braces.
        if (t.size() != 36 || u.toString(QUuid::WithoutBraces) != t.toLower()) {
            m_ok = false;
            return {};
        }
        return u;
    }

  private:
    bool m_ok;
    QJsonObject m_obj;
};

// Seconds since 1970 that a QDateTime can hold with millisecond precision.
constexpr double kMaxDateSeconds = 1e13;

}  // namespace

// ---------------------------------------------------------------------------

std::optional<QJsonObject> EyeMeasurement::encode() const {
    Writer w;
    w.uuid("id", id);
    w.enumeration("side", side);
    w.number("ear", ear);
    w.boolean("pupilVisible", pupilVisible);
    w.optionalNumber("pupilOffsetX", pupilOffsetX);
    w.optionalNumber("pupilOffsetY", pupilOffsetY);
    return w.result();
}

std::optional<EyeMeasurement> EyeMeasurement::decode(const QJsonValue& json) {
    Reader r(json);
    EyeMeasurement e;
    e.id = r.uuid("id");
    // An unknown side fails the whole record, so the fallback never reaches a caller.
    e.side = r.enumeration("side", EyeSide::left);
    e.ear = r.number("ear");
    e.pupilVisible = r.boolean("pupilVisible");
    e.pupilOffsetX = r.optionalNumber("pupilOffsetX");
    e.pupilOffsetY = r.optionalNumber("pupilOffsetY");
    if (!r.ok()) return std::nullopt;
    return e;
}

std::optional<QJsonObject> FaceMeasurement::encode() const {
    Writer w;
    w.uuid("id", id);
    QJsonArray eyeArray;
    for (const EyeMeasurement& eye : eyes) {
        const auto e = eye.encode();
        // The first failing eye stops the loop; the partial array is still inserted, but result()
        // discards it.
        if (!e) {
            w.fail();
            break;
        }
        eyeArray.append(*e);
    }
    w.value("eyes", eyeArray);
    // Every edge must be finite, and the rectangle is written as [[x, y], [width, height]]. For
    // example, a 40×60 box at (10, 20) becomes [[10, 20], [40, 60]].
    const double bounds[] = {pixelBounds.x(), pixelBounds.y(), pixelBounds.width(), pixelBounds.height()};
    for (double b : bounds)
        if (!std::isfinite(b)) w.fail();
    w.value("pixelBounds", QJsonArray{pair(bounds[0], bounds[1]), pair(bounds[2], bounds[3])});
    // The float confidence is widened to double for JSON.
    w.number("confidence", static_cast<double>(confidence));
    w.enumeration("expression", expression);
    w.boolean("usedCloseUp", usedCloseUp);
    w.boolean("wearingGlasses", wearingGlasses);
    w.optionalFloat("captureQuality", captureQuality);
    w.optionalNumber("yaw", yaw);
    w.optionalNumber("pitch", pitch);
    w.optionalNumber("roll", roll);
    return w.result();
}

std::optional<FaceMeasurement> FaceMeasurement::decode(const QJsonValue& json) {
    Reader r(json);
    FaceMeasurement f;
    f.id = r.uuid("id");
    const QJsonArray eyeArray = r.array("eyes");
    for (const QJsonValue& v : eyeArray) {
        const auto e = EyeMeasurement::decode(v);
        // One bad eye fails the whole face.
        if (!e) {
            r.fail();
            break;
        }
        f.eyes.push_back(*e);
    }
    const QJsonValue bounds = r.required("pixelBounds");
    // The outer array must hold exactly two pairs, and pairOf then checks each pair.
    if (!bounds.isArray() || bounds.toArray().size() != 2) {
        r.fail();
    } else {
        const auto [x, y] = r.pairOf(bounds.toArray().at(0));
        const auto [bw, bh] = r.pairOf(bounds.toArray().at(1));
        f.pixelBounds = QRectF(x, y, bw, bh);
    }
    // float32 refuses magnitudes beyond float range instead of letting the cast overflow.
    f.confidence = r.float32("confidence");
    f.expression = r.enumeration("expression", FaceExpression::unknown);
    f.usedCloseUp = r.boolean("usedCloseUp");
    f.wearingGlasses = r.boolean("wearingGlasses");
    f.captureQuality = r.optionalFloat32("captureQuality");
    f.yaw = r.optionalNumber("yaw");
    f.pitch = r.optionalNumber("pitch");
    f.roll = r.optionalNumber("roll");
    if (!r.ok()) return std::nullopt;
    return f;
}

std::optional<QJsonObject> SharpnessMeasurement::encode() const {
    Writer w;
    w.number("laplacianVariance", laplacianVariance);
    w.optionalFloat("captureQuality", captureQuality);
    w.boolean("isBlurry", isBlurry);
    w.boolean("landmarksReliable", landmarksReliable);
    w.boolean("measuredOnFace", measuredOnFace);
    return w.result();
}

std::optional<SharpnessMeasurement> SharpnessMeasurement::decode(const QJsonValue& json) {
    Reader r(json);
    SharpnessMeasurement s;
    s.laplacianVariance = r.number("laplacianVariance");
    s.captureQuality = r.optionalFloat32("captureQuality");
    s.isBlurry = r.boolean("isBlurry");
    s.landmarksReliable = r.boolean("landmarksReliable");
    s.measuredOnFace = r.boolean("measuredOnFace");
    if (!r.ok()) return std::nullopt;
    return s;
}

std::optional<QJsonObject> ExposureMeasurement::encode() const {
    Writer w;
    w.number("meanLuma", meanLuma);
    w.number("darkFraction", darkFraction);
    w.number("brightFraction", brightFraction);
    w.boolean("isTooDark", isTooDark);
    w.boolean("isTooBright", isTooBright);
    w.boolean("measuredOnFace", measuredOnFace);
    return w.result();
}

std::optional<ExposureMeasurement> ExposureMeasurement::decode(const QJsonValue& json) {
    Reader r(json);
    ExposureMeasurement e;
    e.meanLuma = r.number("meanLuma");
    e.darkFraction = r.number("darkFraction");
    e.brightFraction = r.number("brightFraction");
    e.isTooDark = r.boolean("isTooDark");
    e.isTooBright = r.boolean("isTooBright");
    e.measuredOnFace = r.boolean("measuredOnFace");
    if (!r.ok()) return std::nullopt;
    return e;
}

std::optional<QJsonObject> ImageAnalysis::encode() const {
    Writer w;
    w.uuid("id", id);
    // An invalid or empty URL fails the record, matching Reader::url, which refuses both.
    if (!url.isValid() || url.isEmpty()) w.fail();
    w.text("url", QString::fromUtf8(url.toEncoded(QUrl::FullyEncoded)));
    w.text("fileName", fileName);
    if (capturedAt) {
        if (!capturedAt->isValid()) w.fail();
        // Stored as seconds with a fraction: 1500 ms after the epoch becomes 1.5.
        w.number("capturedAt", static_cast<double>(capturedAt->toMSecsSinceEpoch()) / 1000.0);
    }
    QJsonArray faceArray;
    for (const FaceMeasurement& face : faces) {
        const auto f = face.encode();
        if (!f) {
            w.fail();
            break;
        }
        faceArray.append(*f);
    }
    w.value("faces", faceArray);
    w.nested("sharpness", sharpness.encode());
    w.nested("exposure", exposure.encode());
    w.enumeration("expression", expression);
    // Width and height must be finite before they are written as [width, height].
    if (!std::isfinite(imageSize.width()) || !std::isfinite(imageSize.height())) w.fail();
    w.value("imageSize", pair(imageSize.width(), imageSize.height()));
    w.optionalNumber("horizonDegrees", horizonDegrees);
    return w.result();
}

std::optional<ImageAnalysis> ImageAnalysis::decode(const QJsonValue& json) {
    Reader r(json);
    ImageAnalysis a;
    a.id = r.uuid("id");
    a.url = r.url("url");
    a.fileName = r.text("fileName");
    // Only a present date is range-checked. The limit of 1e13 s is 1e16 ms, well inside qint64, so
    // llround cannot overflow; for example, 2.25 s becomes 2250 ms in UTC.
    if (const auto seconds = r.optionalNumber("capturedAt")) {
        if (std::fabs(*seconds) > kMaxDateSeconds) {
            r.fail();
        } else {
            a.capturedAt =
                QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(*seconds * 1000.0)), Qt::UTC);
        }
    }
    const QJsonArray faceArray = r.array("faces");
    a.faces.reserve(static_cast<std::size_t>(faceArray.size()));
    for (const QJsonValue& v : faceArray) {
        const auto f = FaceMeasurement::decode(v);
        if (!f) {
            r.fail();
            break;
        }
        a.faces.push_back(*f);
    }
    a.sharpness = r.nested<SharpnessMeasurement>("sharpness");
    a.exposure = r.nested<ExposureMeasurement>("exposure");
    a.expression = r.enumeration("expression", PhotoExpression::unknown);
    // required() flags a missing size, and pairOf then flags a wrong shape.
    const auto [w, h] = r.pairOf(r.required("imageSize"));
    a.imageSize = QSizeF(w, h);
    a.horizonDegrees = r.optionalNumber("horizonDegrees");
    if (!r.ok()) return std::nullopt;
    return a;
}

// ---------------------------------------------------------------------------

namespace {
// The trailing return covers a value outside the listed cases, so the text is never null.
const char* errorText(ImageAnalysisError::Case c) {
    switch (c) {
        case ImageAnalysisError::Case::cannotReadFile:
            return "Não foi possível acessar o arquivo selecionado.";
        case ImageAnalysisError::Case::cannotDecodeImage:
            return "Não foi possível decodificar a imagem (JPEG/RAW).";
    }
    return "Não foi possível decodificar a imagem (JPEG/RAW).";
}
}  // namespace

QString ImageAnalysisError::errorDescription() const {
    // The texts contain non-ASCII letters, hence the UTF-8 conversion.
    return QString::fromUtf8(errorText(m_case));
}

const char* ImageAnalysisError::what() const noexcept {
    // String literals live for the whole program, so the pointer stays valid after the error is
    // destroyed.
    return errorText(m_case);
}

// Mixing in each list's length before its elements tells apart photoIDs [a] with faceIDs [] from
// photoIDs [] with faceIDs [a]. Without the lengths, both would feed the same sequence.
std::size_t qHash(const PersonCluster& c, std::size_t seed) noexcept {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, c.id);
    seed = combine(seed, c.name);
    for (const std::vector<QUuid>* list : {&c.photoIDs, &c.faceIDs}) {
        seed = combine(seed, list->size());
        for (const QUuid& u : *list) seed = combine(seed, u);
    }
    seed = combine(seed, c.faceCount);
    seed = combine(seed, c.avatarPhotoID);
    seed = combine(seed, c.avatarFaceID);
    return seed;
}
