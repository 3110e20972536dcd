/*
 * Encodes the analysis settings and each of their sections as JSON objects and decodes them back.
 * When a field fails, it reports the first failing field as a dotted path with a pt-BR reason.
 * Each record has one visitFields list of key and field pairs. That list drives both the Encoder,
 * which builds a QJsonObject and refuses non-finite numbers, and the Decoder, which checks each
 * value's JSON type before assigning it. Nested sections and eye lessons get their own Encoder or
 * Decoder with a longer prefix and the same error pointer. Whole-file decoding starts from the
 * defaults, so absent or null keys keep default values.
 */
#include "settings/settings_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <cmath>
#include <concepts>
#include <type_traits>

namespace SettingsJson {
namespace {

// ---- field lists (one per record, in field order) ----
// Each calls v(key, field) for every field; S may be const or not.

template <class S, class T>
concept Is = std::same_as<std::remove_const_t<S>, T>;

// The keys are the JSON names in the file, so renaming one makes an existing file's value read as
// missing and the decoder keeps the default. The order of calls does not change the written file,
// but it decides which bad field is reported, since decoding stops at the first failure.
template <class S, class V>
requires Is<S, FocusSettings>
void visitFields(S& s, V& v) {
    v("blurScore", s.blurScore);
    v("landmarksReliableScore", s.landmarksReliableScore);
    v("scoreCap", s.scoreCap);
    v("facePadding", s.facePadding);
}

// The std::vector<double> decoder's length cap and its message refer to verticalSamples; lessons
// and overrides are replaced whole when decoded, never merged with what the field held.
template <class S, class V>
requires Is<S, ClosedEyesSettings>
void visitFields(S& s, V& v) {
    v("closedEAR", s.closedEAR);
    v("verticalSamples", s.verticalSamples);
    v("verticalSampleWidth", s.verticalSampleWidth);
    v("useLearnedThreshold", s.useLearnedThreshold);
    v("minLessonsPerClass", s.minLessonsPerClass);
    v("learnedClosedEAR", s.learnedClosedEAR);
    v("lessons", s.lessons);
    v("overrides", s.overrides);
    v("grayZoneWidth", s.grayZoneWidth);
    v("usePupil", s.usePupil);
    v("minConfidenceForEyes", s.minConfidenceForEyes);
    v("qualityOpen", s.qualityOpen);
    v("qualityClosed", s.qualityClosed);
    v("useGlassesDetection", s.useGlassesDetection);
    v("glassesMinSignals", s.glassesMinSignals);
    v("glassesClosedEARScale", s.glassesClosedEARScale);
}

// facePadding also appears in FocusSettings, and sceneDistance in both DuplicateSettings and
// BurstSettings; each section is its own JSON object, so repeated keys never clash.
template <class S, class V>
requires Is<S, ExposureSettings>
void visitFields(S& s, V& v) {
    v("darkMeanLuma", s.darkMeanLuma);
    v("darkPixelLevel", s.darkPixelLevel);
    v("darkPixelFraction", s.darkPixelFraction);
    v("darkMeanWhenMostlyBlack", s.darkMeanWhenMostlyBlack);
    v("facePadding", s.facePadding);
    v("scorePenalty", s.scorePenalty);
    v("brightMeanLuma", s.brightMeanLuma);
    v("brightPixelLevel", s.brightPixelLevel);
    v("brightPixelFraction", s.brightPixelFraction);
    v("brightScorePenalty", s.brightScorePenalty);
}

template <class S, class V>
requires Is<S, ExpressionSettings>
void visitFields(S& s, V& v) {
    v("talkingOpenness", s.talkingOpenness);
    v("talkingSmileLift", s.talkingSmileLift);
    v("smileLift", s.smileLift);
    v("grimaceLift", s.grimaceLift);
    v("centerBand", s.centerBand);
    v("grimaceBrowGap", s.grimaceBrowGap);
}

template <class S, class V>
requires Is<S, FaceSettings>
void visitFields(S& s, V& v) {
    v("minConfidence", s.minConfidence);
    v("printPadding", s.printPadding);
    v("minPrintSize", s.minPrintSize);
    v("frontalYaw", s.frontalYaw);
    v("profileYaw", s.profileYaw);
    v("downPitch", s.downPitch);
    v("tiltRoll", s.tiltRoll);
    v("gazeTolerance", s.gazeTolerance);
    v("edgeMargin", s.edgeMargin);
    v("horizonDegrees", s.horizonDegrees);
}

template <class S, class V>
requires Is<S, DuplicateSettings>
void visitFields(S& s, V& v) {
    v("sceneDistance", s.sceneDistance);
    v("identicalDistance", s.identicalDistance);
    v("maxSeconds", s.maxSeconds);
}

template <class S, class V>
requires Is<S, BurstSettings>
void visitFields(S& s, V& v) {
    v("window", s.window);
    v("sceneDistance", s.sceneDistance);
    v("spanMultiplier", s.spanMultiplier);
}

template <class S, class V>
requires Is<S, PeopleSettings>
void visitFields(S& s, V& v) {
    v("faceDistance", s.faceDistance);
}

template <class S, class V>
requires Is<S, ScoreSettings>
void visitFields(S& s, V& v) {
    v("sharpnessWeight", s.sharpnessWeight);
    v("openEyesWeight", s.openEyesWeight);
    v("smileWeight", s.smileWeight);
    v("captureQualityWeight", s.captureQualityWeight);
    v("lookingWeight", s.lookingWeight);
    v("poseWeight", s.poseWeight);
    v("smileWhenSmiling", s.smileWhenSmiling);
    v("smileWhenMixed", s.smileWhenMixed);
    v("smileWhenNeutral", s.smileWhenNeutral);
    v("smileWhenUnwanted", s.smileWhenUnwanted);
    v("smileWhenUnknown", s.smileWhenUnknown);
    v("openEyesWhenNoFace", s.openEyesWhenNoFace);
    v("openEyesWhenBlurry", s.openEyesWhenBlurry);
    v("openEyesWhenUncertain", s.openEyesWhenUncertain);
    v("captureQualityWhenMissing", s.captureQualityWhenMissing);
    v("croppedPenalty", s.croppedPenalty);
    v("tiltedPenalty", s.tiltedPenalty);
}

template <class S, class V>
requires Is<S, UISettings>
void visitFields(S& s, V& v) {
    v("windowWidth", s.windowWidth);
    v("windowHeight", s.windowHeight);
    v("sidebarMinWidth", s.sidebarMinWidth);
    v("sidebarIdealWidth", s.sidebarIdealWidth);
    v("sidebarMaxWidth", s.sidebarMaxWidth);
    v("sidebarThumbSize", s.sidebarThumbSize);
    v("groupThumbSize", s.groupThumbSize);
    v("filterPickerMaxWidth", s.filterPickerMaxWidth);
    v("personPickerMaxWidth", s.personPickerMaxWidth);
    v("progressWidth", s.progressWidth);
    v("loupeMinWidth", s.loupeMinWidth);
    v("loupeMinHeight", s.loupeMinHeight);
    v("panelMinWidth", s.panelMinWidth);
    v("panelIdealWidth", s.panelIdealWidth);
    v("panelMaxWidth", s.panelMaxWidth);
}

template <class S, class V>
requires Is<S, ProcessingSettings>
void visitFields(S& s, V& v) {
    v("analysisMaxDimension", s.analysisMaxDimension);
    v("rawScaleFactor", s.rawScaleFactor);
    v("previewMaxPixel", s.previewMaxPixel);
    v("thumbnailPointSize", s.thumbnailPointSize);
    v("thumbnailScale", s.thumbnailScale);
    v("minFaceDimension", s.minFaceDimension);
    v("faceRecropSize", s.faceRecropSize);
    v("useEmbeddedRawPreview", s.useEmbeddedRawPreview);
    v("spreadVisionAcrossDevices", s.spreadVisionAcrossDevices);
}

// mode is written and read as text through exportModeText and exportModeFromText, not as a number.
template <class S, class V>
requires Is<S, ExportSettings>
void visitFields(S& s, V& v) {
    v("mode", s.mode);
    v("openInLightroom", s.openInLightroom);
    v("includeRawPairs", s.includeRawPairs);
    v("pairRawWithJpeg", s.pairRawWithJpeg);
    v("sendRatingsToLightroom", s.sendRatingsToLightroom);
}

// Decoded with every key required: a lesson lacking any of these five keys, or holding null in
// one, fails the whole lessons list and so the decode.
template <class S, class V>
requires Is<S, EyeLesson>
void visitFields(S& s, V& v) {
    v("id", s.id);
    v("path", s.path);
    v("fileName", s.fileName);
    v("ear", s.ear);
    v("isClosed", s.isClosed);
}

template <class S, class V>
requires Is<S, AnalysisSettings>
void visitFields(S& s, V& v) {
    v("note", s.note);
    v("focus", s.focus);
    v("closedEyes", s.closedEyes);
    v("exposure", s.exposure);
    v("expression", s.expression);
    v("face", s.face);
    v("duplicate", s.duplicate);
    v("burst", s.burst);
    v("people", s.people);
    v("score", s.score);
    v("ui", s.ui);
    v("processing", s.processing);
    // export is a reserved word in C++, so the field is export_ while the JSON key stays "export".
    v("export", s.export_);
}

// Builds the dotted path for error messages; an empty prefix gives the key alone, so ("", "focus")
// → "focus" and ("closedEyes", "lessons") → "closedEyes.lessons".
QString joinPath(const QString& prefix, const QString& key) {
    return prefix.isEmpty() ? key : prefix + QLatin1Char('.') + key;
}

// Upper-case digits without braces, the 36-character form that parseUuid accepts back.
QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// 8-4-4-4-12 hexadecimal digits, either case, no braces.
std::optional<QUuid> parseUuid(const QString& text) {
    // These checks run before QUuid::fromString so only this exact shape reaches it; a
    // 38-character braced form already fails the length test.
    if (text.size() != 36) return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Indexes 8, 13, 18 and 23 must be hyphens and every other character an ASCII hex digit;
        // the code-below-128 test keeps out digits of other scripts, which isDigit also accepts.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != QLatin1Char('-')) return std::nullopt;
        } else if (!(c.isDigit() && c.unicode() < 128) && !(c >= QLatin1Char('a') && c <= QLatin1Char('f')) &&
                   !(c >= QLatin1Char('A') && c <= QLatin1Char('F'))) {
            return std::nullopt;
        }
    }
    return QUuid::fromString(text);
}

// ---- encoder ----

class Encoder {
  public:
    // prefix is the dotted path of the object being built, empty at the top level; error may be
    // null, and every nested encoder writes through the same pointer.
    Encoder(QString prefix, QString* error) : m_prefix(std::move(prefix)), m_error(error) {}

    bool ok() const { return m_ok; }
    QJsonObject object() const { return m_object; }

    // JSON has no literal for NaN or infinity, so such a value fails the encoding, with the key's
    // path in the error, instead of being written.
    void operator()(const char* key, const double& value) {
        if (!m_ok) return;
        if (!std::isfinite(value)) return fail(key);
        m_object.insert(QLatin1String(key), value);
    }
    void operator()(const char* key, const std::int64_t& value) {
        m_object.insert(QLatin1String(key), static_cast<qint64>(value));
    }
    void operator()(const char* key, const bool& value) { m_object.insert(QLatin1String(key), value); }
    void operator()(const char* key, const QString& value) { m_object.insert(QLatin1String(key), value); }
    void operator()(const char* key, const QUuid& value) {
        m_object.insert(QLatin1String(key), uuidText(value));
    }
    void operator()(const char* key, const ExportMode& value) {
        m_object.insert(QLatin1String(key), exportModeText(value));
    }
    // An empty optional writes no key; reading it back leaves the field at whatever value it
    // starts with, which need not be empty.
    void operator()(const char* key, const std::optional<double>& value) {
        if (value) (*this)(key, *value);
    }
    // One non-finite element refuses the whole list, and the error names the list's key, not the
    // element's index.
    void operator()(const char* key, const std::vector<double>& values) {
        if (!m_ok) return;
        QJsonArray array;
        for (double value : values) {
            if (!std::isfinite(value)) return fail(key);
            array.append(value);
        }
        m_object.insert(QLatin1String(key), array);
    }
    // Each path becomes an object key; std::map holds no duplicates, so each path appears once.
    void operator()(const char* key, const std::map<QString, bool>& values) {
        QJsonObject object;
        for (const auto& [path, closed] : values) object.insert(path, closed);
        m_object.insert(QLatin1String(key), object);
    }
    // Each lesson gets its own Encoder prefixed like "closedEyes.lessons[2]", so an error names
    // the lesson; the first bad lesson stops the list and marks this encoder failed, leaving the
    // key unwritten.
    void operator()(const char* key, const std::vector<EyeLesson>& lessons) {
        if (!m_ok) return;
        QJsonArray array;
        for (std::size_t i = 0; i < lessons.size(); ++i) {
            const QString path = joinPath(m_prefix, QLatin1String(key)) + QStringLiteral("[%1]").arg(i);
            Encoder lesson(path, m_error);
            visitFields(lessons[i], lesson);
            if (!lesson.ok()) {
                m_ok = false;
                return;
            }
            array.append(lesson.object());
        }
        m_object.insert(QLatin1String(key), array);
    }
    // Catches every field type not matched exactly above, so that type needs a visitFields
    // overload or the code does not compile. The nested encoder extends the prefix, so a bad
    // blurScore reports "focus.blurScore".
    template <class Section>
    void operator()(const char* key, const Section& section) {
        if (!m_ok) return;
        Encoder inner(joinPath(m_prefix, QLatin1String(key)), m_error);
        visitFields(section, inner);
        if (!inner.ok()) {
            m_ok = false;
            return;
        }
        m_object.insert(QLatin1String(key), inner.object());
    }

  private:
    // Records the error only when a pointer was given; the text is pt-BR and starts with the full
    // dotted path.
    void fail(const char* key) {
        m_ok = false;
        if (m_error)
            *m_error = joinPath(m_prefix, QLatin1String(key)) +
                       QStringLiteral(": número inválido (infinito ou indefinido) não pode ser gravado");
    }

    QString m_prefix;
    QString* m_error;
    QJsonObject m_object;
    bool m_ok = true;
};

// Empty when any field failed; the partial object is dropped.
template <class T>
std::optional<QJsonObject> encodeRecord(const T& record, const QString& prefix, QString* error) {
    Encoder encoder(prefix, error);
    visitFields(record, encoder);
    if (!encoder.ok()) return std::nullopt;
    return encoder.object();
}

// ---- decoder ----

class Decoder {
  public:
    // keysRequired turns a missing or null key into a failure instead of leaving the field alone;
    // in this file only eye lessons are decoded with it.
    Decoder(const QJsonObject& object, QString prefix, QString* error, bool keysRequired = false)
        : m_object(object), m_prefix(std::move(prefix)), m_error(error), m_keysRequired(keysRequired) {}

    bool ok() const { return m_ok; }

    // Any JSON number is accepted, integral or not; a string such as "1.5" is refused.
    void operator()(const char* key, double& field) {
        QJsonValue value;
        if (!take(key, value)) return;
        if (!readNumber(value, field)) fail(key, QStringLiteral("esperado um número"));
    }
    void operator()(const char* key, std::int64_t& field) {
        QJsonValue value;
        if (!take(key, value)) return;
        if (!value.isDouble()) return fail(key, QStringLiteral("esperado um número inteiro"));
        const double number = value.toDouble();
        // Traced: 3 gives whole 3. 0 gives 0 with either default and passes. 1e20 is whole but out
        // of range, so toInteger(0) is 0 while toInteger(1) is 1, and it fails. 2.5 fails the
        // trunc test.
        const qint64 whole = value.toInteger(0);
        // toInteger gives the default when the number is not a whole number in range.
        if (!std::isfinite(number) || std::trunc(number) != number || (whole == 0 && value.toInteger(1) != 0))
            return fail(key, QStringLiteral("esperado um número inteiro"));
        field = whole;
    }
    // Strict: 0, 1 and "true" are all refused.
    void operator()(const char* key, bool& field) {
        QJsonValue value;
        if (!take(key, value)) return;
        if (!value.isBool()) return fail(key, QStringLiteral("esperado true ou false"));
        field = value.toBool();
    }
    void operator()(const char* key, QString& field) {
        QJsonValue value;
        if (!take(key, value)) return;
        if (!value.isString()) return fail(key, QStringLiteral("esperado um texto"));
        field = value.toString();
    }
    // A string not exactly in the 36-character form, or any non-string, fails.
    void operator()(const char* key, QUuid& field) {
        QJsonValue value;
        if (!take(key, value)) return;
        const std::optional<QUuid> id = value.isString() ? parseUuid(value.toString()) : std::nullopt;
        if (!id) return fail(key, QStringLiteral("esperado um UUID"));
        field = *id;
    }
    // Text that exportModeFromText rejects, or a non-string, fails.
    void operator()(const char* key, ExportMode& field) {
        QJsonValue value;
        if (!take(key, value)) return;
        const std::optional<ExportMode> mode =
            value.isString() ? exportModeFromText(value.toString()) : std::nullopt;
        if (!mode) return fail(key, QStringLiteral("esperado \"copy\" ou \"move\""));
        field = *mode;
    }
    // A missing or null key leaves the optional as it was, so a null in the file does not empty
    // it.
    void operator()(const char* key, std::optional<double>& field) {
        QJsonValue value;
        if (!take(key, value)) return;
        double number = 0;
        if (!readNumber(value, number)) return fail(key, QStringLiteral("esperado um número"));
        field = number;
    }
    // The one list of numbers, closedEyes.verticalSamples.
    void operator()(const char* key, std::vector<double>& field) {
        QJsonValue value;
        if (!take(key, value)) return;
        if (!value.isArray()) return fail(key, QStringLiteral("esperada uma lista de números"));
        const QJsonArray array = value.toArray();
        // The length is checked before any element. This failure carries its own user-facing
        // message instead of a dotted path, with both counts written by the C locale, without
        // group separators.
        if (static_cast<std::size_t>(array.size()) > ClosedEyesSettings::kMaxStoredVerticalSamples) {
            m_ok = false;
            if (m_error)
                *m_error = QStringLiteral("Olhos › Onde medir a abertura do olho: use no máximo ") +
                           QLocale::c().toString(
                               static_cast<qulonglong>(ClosedEyesSettings::kMaxStoredVerticalSamples)) +
                           QStringLiteral(" pontos (está ") +
                           QLocale::c().toString(static_cast<qlonglong>(array.size())) + QStringLiteral(").");
            return;
        }
        // Built aside and moved in only when every element is a finite number, so one bad element
        // leaves the field unchanged.
        std::vector<double> numbers;
        numbers.reserve(static_cast<std::size_t>(array.size()));
        for (const QJsonValue& element : array) {
            double number = 0;
            if (!readNumber(element, number))
                return fail(key, QStringLiteral("esperada uma lista de números"));
            numbers.push_back(number);
        }
        field = std::move(numbers);
    }
    // Every value must be a boolean; the map replaces the field whole, so entries absent from the
    // file are dropped.
    void operator()(const char* key, std::map<QString, bool>& field) {
        QJsonValue value;
        if (!take(key, value)) return;
        if (!value.isObject()) return fail(key, QStringLiteral("esperado um objeto de true ou false"));
        std::map<QString, bool> overrides;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            // A single non-boolean value fails the whole map under the key's path; the offending
            // entry's own key is not named.
            if (!it.value().isBool()) return fail(key, QStringLiteral("esperado um objeto de true ou false"));
            overrides[it.key()] = it.value().toBool();
        }
        field = std::move(overrides);
    }
    // Each element must be an object and is decoded into a fresh EyeLesson with every key
    // required, its path like "closedEyes.lessons[0]". One bad element fails the list and the
    // field keeps its old lessons; an empty array gives an empty list.
    void operator()(const char* key, std::vector<EyeLesson>& field) {
        QJsonValue value;
        if (!take(key, value)) return;
        if (!value.isArray()) return fail(key, QStringLiteral("esperada uma lista de exemplos"));
        const QJsonArray array = value.toArray();
        std::vector<EyeLesson> lessons;
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QString path = joinPath(m_prefix, QLatin1String(key)) + QStringLiteral("[%1]").arg(i);
            if (!array.at(i).isObject()) {
                m_ok = false;
                if (m_error) *m_error = path + QStringLiteral(": esperado um objeto");
                return;
            }
            EyeLesson lesson;
            Decoder inner(array.at(i).toObject(), path, m_error, /*keysRequired=*/true);
            visitFields(lesson, inner);
            if (!inner.ok()) {
                m_ok = false;
                return;
            }
            lessons.push_back(std::move(lesson));
        }
        field = std::move(lessons);
    }
    // Decodes into a default-constructed Section and assigns it only after every key passed, so on
    // failure the field keeps its old value; keys absent from the file do not keep the old field's
    // values.
    template <class Section>
    void operator()(const char* key, Section& field) {
        QJsonValue value;
        if (!take(key, value)) return;
        if (!value.isObject()) return fail(key, QStringLiteral("esperado um objeto"));
        Section section;  // missing keys take the section's defaults
        Decoder inner(value.toObject(), joinPath(m_prefix, QLatin1String(key)), m_error);
        visitFields(section, inner);
        if (!inner.ok()) {
            m_ok = false;
            return;
        }
        field = std::move(section);
    }

  private:
    // False when the field keeps its value: an earlier failure, or a missing or
    // null key (which fails instead when keys are required).
    bool take(const char* key, QJsonValue& value) {
        // After any failure every later field is skipped, so the error text left behind is that of
        // the first failure.
        if (!m_ok) return false;
        value = m_object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull()) {
            if (m_keysRequired) fail(key, QStringLiteral("chave obrigatória ausente"));
            return false;
        }
        return true;
    }
    // QJsonValue reports every JSON number as a double, integers included; non-finite values are
    // refused here.
    static bool readNumber(const QJsonValue& value, double& number) {
        if (!value.isDouble()) return false;
        number = value.toDouble();
        return std::isfinite(number);
    }
    void fail(const char* key, const QString& what) {
        m_ok = false;
        if (m_error) *m_error = joinPath(m_prefix, QLatin1String(key)) + QStringLiteral(": ") + what;
    }

    QJsonObject m_object;  // implicitly shared: cheap to hold by value
    QString m_prefix;
    QString* m_error;
    bool m_keysRequired;
    bool m_ok = true;
};

// Decodes into the record in place with an empty prefix, so error paths start at the record's own
// keys, e.g. "blurScore: esperado um número" for a section decoded alone.
template <class T>
bool decodeRecord(const QJsonObject& object, T& record, QString* error) {
    Decoder decoder(object, QString(), error);
    visitFields(record, decoder);
    return decoder.ok();
}

// Turns the parser's error into pt-BR text; NoError and any value not listed end in the generic
// "JSON inválido".
QString parseErrorText(QJsonParseError::ParseError error) {
    switch (error) {
        case QJsonParseError::UnterminatedObject:
            return QStringLiteral("objeto sem fechamento");
        case QJsonParseError::MissingNameSeparator:
            return QStringLiteral("falta ':' depois de uma chave");
        case QJsonParseError::UnterminatedArray:
            return QStringLiteral("lista sem fechamento");
        case QJsonParseError::MissingValueSeparator:
            return QStringLiteral("falta ',' entre valores");
        case QJsonParseError::IllegalValue:
            return QStringLiteral("valor inválido");
        case QJsonParseError::TerminationByNumber:
            return QStringLiteral("o texto termina no meio de um número");
        case QJsonParseError::IllegalNumber:
            return QStringLiteral("número inválido ou grande demais");
        case QJsonParseError::IllegalEscapeSequence:
            return QStringLiteral("sequência de escape inválida");
        case QJsonParseError::IllegalUTF8String:
            return QStringLiteral("texto UTF-8 inválido");
        case QJsonParseError::UnterminatedString:
            return QStringLiteral("texto sem aspas de fechamento");
        case QJsonParseError::MissingObject:
            return QStringLiteral("falta um objeto depois da vírgula");
        case QJsonParseError::DeepNesting:
            return QStringLiteral("aninhamento profundo demais");
        case QJsonParseError::DocumentTooLarge:
            return QStringLiteral("documento grande demais");
        case QJsonParseError::GarbageAtEnd:
            return QStringLiteral("texto sobrando depois do fim");
        case QJsonParseError::NoError:
            break;
    }
    return QStringLiteral("JSON inválido");
}

}  // namespace

// Each section is encoded with its key in the settings object as prefix, so errors read the same
// as inside the whole file, e.g. "focus.blurScore: número inválido ...".
std::optional<QJsonObject> encode(const FocusSettings& s, QString* e) {
    return encodeRecord(s, "focus", e);
}
std::optional<QJsonObject> encode(const ClosedEyesSettings& s, QString* e) {
    return encodeRecord(s, "closedEyes", e);
}
std::optional<QJsonObject> encode(const ExposureSettings& s, QString* e) {
    return encodeRecord(s, "exposure", e);
}
std::optional<QJsonObject> encode(const ExpressionSettings& s, QString* e) {
    return encodeRecord(s, "expression", e);
}
std::optional<QJsonObject> encode(const FaceSettings& s, QString* e) {
    return encodeRecord(s, "face", e);
}
std::optional<QJsonObject> encode(const DuplicateSettings& s, QString* e) {
    return encodeRecord(s, "duplicate", e);
}
std::optional<QJsonObject> encode(const BurstSettings& s, QString* e) {
    return encodeRecord(s, "burst", e);
}
std::optional<QJsonObject> encode(const PeopleSettings& s, QString* e) {
    return encodeRecord(s, "people", e);
}
std::optional<QJsonObject> encode(const ScoreSettings& s, QString* e) {
    return encodeRecord(s, "score", e);
}
std::optional<QJsonObject> encode(const UISettings& s, QString* e) {
    return encodeRecord(s, "ui", e);
}
std::optional<QJsonObject> encode(const ProcessingSettings& s, QString* e) {
    return encodeRecord(s, "processing", e);
}
std::optional<QJsonObject> encode(const ExportSettings& s, QString* e) {
    return encodeRecord(s, "export", e);
}
// "lesson" is not a key of any record listed above; this prefix only labels errors for a lesson
// encoded alone.
std::optional<QJsonObject> encode(const EyeLesson& s, QString* e) {
    return encodeRecord(s, "lesson", e);
}
// Empty prefix, so top-level keys stand alone in error paths.
std::optional<QJsonObject> encode(const AnalysisSettings& s, QString* e) {
    return encodeRecord(s, QString(), e);
}
QJsonValue encode(ExportMode mode) {
    return exportModeText(mode);
}

// Empty, with error set, when a value cannot be encoded; otherwise the bytes of the indented
// document.
std::optional<QByteArray> encodeFile(const AnalysisSettings& settings, QString* error) {
    // QJsonObject keeps its keys sorted, so every object is written sorted;
    // QJsonDocument never escapes "/".
    const std::optional<QJsonObject> object = encode(settings, error);
    if (!object) return std::nullopt;
    return QJsonDocument(*object).toJson(QJsonDocument::Indented);
}

// Fails in one of three stages, each setting its own error: a parse failure with its offset, e.g.
// "JSON inválido na posição 12: falta ',' entre valores"; a top level that is not an object, such
// as an array; then field decoding.
std::optional<AnalysisSettings> decodeFile(const QByteArray& json, QString* error) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = QStringLiteral("JSON inválido na posição %1: %2")
                         .arg(parseError.offset)
                         .arg(parseErrorText(parseError.error));
        return std::nullopt;
    }
    if (!document.isObject()) {
        if (error) *error = QStringLiteral("o conteúdo precisa ser um objeto JSON");
        return std::nullopt;
    }
    return decode(document.object(), error);
}

// Starts from the defaults, so {} decodes to them and unknown keys are ignored; nullopt on
// failure, so a half-decoded value never escapes.
std::optional<AnalysisSettings> decode(const QJsonObject& object, QString* error) {
    AnalysisSettings settings = AnalysisSettings::defaults();
    if (!decodeRecord(object, settings, error)) return std::nullopt;
    return settings;
}

// Decodes into the caller's section in place: absent keys keep its values, and on failure the
// fields decoded before the bad one stay changed.
bool decode(const QJsonObject& o, FocusSettings& s, QString* e) {
    return decodeRecord(o, s, e);
}
bool decode(const QJsonObject& o, ClosedEyesSettings& s, QString* e) {
    return decodeRecord(o, s, e);
}
bool decode(const QJsonObject& o, ExposureSettings& s, QString* e) {
    return decodeRecord(o, s, e);
}
bool decode(const QJsonObject& o, ExpressionSettings& s, QString* e) {
    return decodeRecord(o, s, e);
}
bool decode(const QJsonObject& o, FaceSettings& s, QString* e) {
    return decodeRecord(o, s, e);
}
bool decode(const QJsonObject& o, DuplicateSettings& s, QString* e) {
    return decodeRecord(o, s, e);
}
bool decode(const QJsonObject& o, BurstSettings& s, QString* e) {
    return decodeRecord(o, s, e);
}
bool decode(const QJsonObject& o, PeopleSettings& s, QString* e) {
    return decodeRecord(o, s, e);
}
bool decode(const QJsonObject& o, ScoreSettings& s, QString* e) {
    return decodeRecord(o, s, e);
}
bool decode(const QJsonObject& o, UISettings& s, QString* e) {
    return decodeRecord(o, s, e);
}
bool decode(const QJsonObject& o, ProcessingSettings& s, QString* e) {
    return decodeRecord(o, s, e);
}
bool decode(const QJsonObject& o, ExportSettings& s, QString* e) {
    return decodeRecord(o, s, e);
}

}  // namespace SettingsJson
