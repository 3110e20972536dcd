// JSON form of the settings: complete writing, lenient reading, strict types.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <functional>
#include <limits>

#include "settings/settings_json.h"

namespace {

// A wrapper so that cases can pass plain string literals. The error is optional.
std::optional<AnalysisSettings> decodeText(const char* json, QString* error = nullptr) {
    return SettingsJson::decodeFile(QByteArray(json), error);
}

// Builds an expected value as the defaults with a single change.
AnalysisSettings withChange(const std::function<void(AnalysisSettings&)>& change) {
    AnalysisSettings s = AnalysisSettings::defaults();
    change(s);
    return s;
}

// Missing keys and null values keep the defaults, and unknown keys are ignored at every level. An
// empty array, unlike null, replaces the default list. A whole-number double such as 30.0 is
// accepted for an integer field.
TEST(SettingsJson, LenientReadKeepsDefaultsForWhatIsMissingOrNull) {
    struct Case {
        const char* json;
        AnalysisSettings expected;
    };
    const Case cases[] = {
        {"{}", AnalysisSettings::defaults()},
        {R"({"unknown": 1, "focus": {"alsoUnknown": [1, 2]}})", AnalysisSettings::defaults()},
        {R"({"focus": {"blurScore": 50}})", withChange([](AnalysisSettings& s) { s.focus.blurScore = 50; })},
        {R"({"focus": null, "note": null, "closedEyes": {"closedEAR": null}})", AnalysisSettings::defaults()},
        {R"({"closedEyes": {"learnedClosedEAR": null}})", AnalysisSettings::defaults()},
        {R"({"closedEyes": {"learnedClosedEAR": 0.23}})",
         withChange([](AnalysisSettings& s) { s.closedEyes.learnedClosedEAR = 0.23; })},
        {R"({"closedEyes": {"verticalSamples": []}})",
         withChange([](AnalysisSettings& s) { s.closedEyes.verticalSamples.clear(); })},
        {R"({"export": {"mode": "move"}})",
         withChange([](AnalysisSettings& s) { s.export_.mode = ExportMode::move; })},
        {R"({"export": {"mode": null}})", AnalysisSettings::defaults()},
        {R"({"exposure": {"darkPixelLevel": 30.0}})",
         withChange([](AnalysisSettings& s) { s.exposure.darkPixelLevel = 30; })},
        {R"({"closedEyes": {"lessons": [{"id": "6f1c2b8e-0d55-4c47-9e3a-2b1d7a4c9e10", "path": "/f/a.jpg",
             "fileName": "a.jpg", "ear": 0.3, "isClosed": false, "extra": true}]}})",
         withChange([](AnalysisSettings& s) {
             s.closedEyes.lessons = {
                 EyeLesson{QUuid::fromString(QStringLiteral("6F1C2B8E-0D55-4C47-9E3A-2B1D7A4C9E10")),
                           QStringLiteral("/f/a.jpg"), QStringLiteral("a.jpg"), 0.3, false}};
         })},
    };
    for (const Case& c : cases) {
        QString error;
        const std::optional<AnalysisSettings> got = decodeText(c.json, &error);
        ASSERT_TRUE(got.has_value()) << c.json << " → " << error.toStdString();
        EXPECT_EQ(*got, c.expected) << c.json;
    }
}

// Any single wrong type fails the whole decode with a non-empty error; nothing is partly applied.
// Integer fields reject fractions and 1e19, which is beyond int64. Inside a lesson every field is
// required and may not be null, and a braced UUID is refused.
TEST(SettingsJson, AWrongTypeAnywhereFailsTheWholeRead) {
    const char* cases[] = {
        "not json",
        "[1, 2]",
        R"({"focus": 5})",
        R"({"note": 3})",
        R"({"focus": {"blurScore": "70"}})",
        R"({"closedEyes": {"minLessonsPerClass": 2.5}})",
        R"({"closedEyes": {"usePupil": 1}})",
        R"({"closedEyes": {"verticalSamples": [0.25, null]}})",
        R"({"closedEyes": {"verticalSamples": 0.25}})",
        R"({"closedEyes": {"overrides": {"/a.jpg": 1}}})",
        R"({"closedEyes": {"learnedClosedEAR": "0.2"}})",
        R"({"closedEyes": {"lessons": [{"id": "6F1C2B8E-0D55-4C47-9E3A-2B1D7A4C9E10", "path": "/a", "fileName": "a",
             "ear": 0.3}]}})",
        R"({"closedEyes": {"lessons": [{"id": "6F1C2B8E-0D55-4C47-9E3A-2B1D7A4C9E10", "path": "/a", "fileName": null,
             "ear": 0.3, "isClosed": true}]}})",
        R"({"closedEyes": {"lessons": [{"id": "{6F1C2B8E-0D55-4C47-9E3A-2B1D7A4C9E10}", "path": "/a", "fileName": "a",
             "ear": 0.3, "isClosed": true}]}})",
        R"({"closedEyes": {"lessons": [7]}})",
        R"({"export": {"mode": "Move"}})",
        R"({"export": {"mode": "mover"}})",
        R"({"exposure": {"darkPixelLevel": 1e19}})",
        R"({"face": {"tiltRoll": 1e400}})",
        R"({"ui": {"windowWidth": true}})",
    };
    for (const char* json : cases) {
        QString error;
        EXPECT_FALSE(decodeText(json, &error).has_value()) << json;
        EXPECT_FALSE(error.isEmpty()) << json;
    }
    QString error;
    // The error names the dotted path of the bad key.
    decodeText(R"({"closedEyes": {"minLessonsPerClass": 2.5}})", &error);
    EXPECT_TRUE(error.contains(QStringLiteral("closedEyes.minLessonsPerClass"))) << error.toStdString();
}

// The default file holds 13 top-level sections with 98 keys inside them in total. The learned EAR
// is left out when it is absent, while empty lessons and overrides are still written. Each number
// uses its shortest form.
TEST(SettingsJson, DefaultFileHasEveryKeySortedAndPrettyPrinted) {
    QString error;
    const std::optional<QByteArray> bytes = SettingsJson::encodeFile(AnalysisSettings::defaults(), &error);
    ASSERT_TRUE(bytes.has_value()) << error.toStdString();
    EXPECT_TRUE(bytes->startsWith("{\n    \"burst\": {\n")) << bytes->left(40).constData();
    EXPECT_TRUE(bytes->contains("\"closedEAR\": 0.2,\n"));  // shortest form, no 0.2000000001
    EXPECT_TRUE(bytes->contains("\"darkPixelLevel\": 32,\n"));
    EXPECT_FALSE(bytes->contains("learnedClosedEAR"));

    const QJsonObject top = QJsonDocument::fromJson(*bytes).object();
    EXPECT_EQ(top.size(), 13);
    int inner = 0;
    for (const QString& key : top.keys())
        if (top.value(key).isObject()) inner += top.value(key).toObject().size();
    EXPECT_EQ(inner, 98);
    EXPECT_EQ(top.value(QStringLiteral("closedEyes")).toObject().value(QStringLiteral("lessons")),
              QJsonArray());
    EXPECT_EQ(top.value(QStringLiteral("closedEyes")).toObject().value(QStringLiteral("overrides")),
              QJsonObject());

    // Keys of every object appear in sorted order in the text.
    qsizetype previous = -1;
    for (const char* key :
         {"\"burst\"", "\"closedEyes\"", "\"duplicate\"", "\"export\"", "\"exposure\"", "\"expression\"",
          "\"face\"", "\"focus\"", "\"note\"", "\"people\"", "\"processing\"", "\"score\"", "\"ui\""}) {
        // Top-level keys are indented four spaces, and nested keys are indented further. So the
        // text `\n    "key"` matches only the top-level occurrence.
        const qsizetype at = bytes->indexOf(QByteArray(QByteArray("\n    ") + key));
        EXPECT_GT(at, previous) << key;
        previous = at;
    }
}

// The seed in the source tree must decode to the defaults and match the encoder's output byte for
// byte.
TEST(SettingsJson, ShippedSeedIsTheDefaultFileAsWritten) {
    QFile seed(QStringLiteral(VANTELIO_SOURCE_DIR "/resources/AnalysisConfig.json"));
    ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
    const QByteArray bytes = seed.readAll();
    const std::optional<AnalysisSettings> decoded = SettingsJson::decodeFile(bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, AnalysisSettings::defaults());
    EXPECT_EQ(bytes, SettingsJson::encodeFile(AnalysisSettings::defaults()).value());
}

// The round trip includes int64 extremes, which a double cannot hold exactly. This shows integer
// fields keep their exact value through the file. 1/3 and 0.1 + 0.2 come back exactly because
// enough digits are written.
TEST(SettingsJson, RoundTripKeepsEveryFiniteValue) {
    AnalysisSettings s;
    s.note = QStringLiteral("caminho/com/barras e acentuação");
    s.closedEyes.learnedClosedEAR = 0.23;
    s.closedEyes.verticalSamples = {0.1, 1.0 / 3.0, 0.9};
    s.closedEyes.lessons = {
        EyeLesson{QUuid::createUuid(), QStringLiteral("/fotos/ça/a.jpg"), QStringLiteral("a.jpg"), 0.1 + 0.2,
                  true},
        EyeLesson{QUuid::createUuid(), QStringLiteral("/b.jpg"), QStringLiteral("b.jpg"), 0, false}};
    s.closedEyes.overrides = {{QStringLiteral("/fotos/a.jpg"), true}, {QStringLiteral("/b.jpg"), false}};
    s.closedEyes.minLessonsPerClass = std::numeric_limits<std::int64_t>::max();
    s.exposure.darkPixelLevel = std::numeric_limits<std::int64_t>::min();
    s.expression.grimaceLift = -1e-300;
    s.ui.windowWidth = 1e300;
    s.export_.mode = ExportMode::move;
    s.export_.openInLightroom = false;

    const std::optional<QByteArray> bytes = SettingsJson::encodeFile(s);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_TRUE(bytes->contains("\"caminho/com/barras")) << "slashes are written unescaped";
    // The lesson id is written in uppercase and without braces.
    EXPECT_TRUE(
        bytes->contains(s.closedEyes.lessons[0].id.toString(QUuid::WithoutBraces).toUpper().toUtf8()));
    EXPECT_TRUE(bytes->contains("\"learnedClosedEAR\": 0.23"));
    const std::optional<AnalysisSettings> back = SettingsJson::decodeFile(*bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, s);
}

// A value that is not finite fails encoding wherever it sits: a plain field, the optional learned
// EAR, a list, or a lesson. Encoding a single section fails the same way.
TEST(SettingsJson, ANumberThatIsNotFiniteCannotBeWritten) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::function<void(AnalysisSettings&)> changes[] = {
        [](AnalysisSettings& s) { s.focus.blurScore = std::nan(""); },
        [inf](AnalysisSettings& s) { s.ui.panelMaxWidth = -inf; },
        [inf](AnalysisSettings& s) { s.closedEyes.learnedClosedEAR = inf; },
        [](AnalysisSettings& s) {
            s.closedEyes.verticalSamples = {0.5, std::nan("")};
        },
        [inf](AnalysisSettings& s) {
            s.closedEyes.lessons = {EyeLesson{QUuid::createUuid(), {}, {}, inf, true}};
        },
    };
    for (const auto& change : changes) {
        QString error;
        EXPECT_FALSE(SettingsJson::encodeFile(withChange(change), &error).has_value());
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_FALSE(SettingsJson::encode(withChange(changes[0]).focus).has_value());
}

}  // namespace

// An absurdly long list of measuring positions is refused when read, before anything copies it.
TEST(SettingsJson, OverlongMeasuringPositionListsAreRefused) {
    // Builds a file whose `verticalSamples` list has `count` entries of 0.5.
    const auto listOf = [](std::size_t count) {
        QByteArray json = R"({"closedEyes": {"verticalSamples": [)";
        for (std::size_t i = 0; i < count; ++i) json += i == 0 ? "0.5" : ",0.5";
        return json + "]}}";
    };
    // A list of exactly the maximum length is accepted, and 101 or a million entries are refused
    // with a message giving the count. The message writes 100 itself, so it has to change along
    // with `kMaxStoredVerticalSamples`.
    const std::optional<AnalysisSettings> longest =
        decodeText(listOf(ClosedEyesSettings::kMaxStoredVerticalSamples));
    ASSERT_TRUE(longest.has_value());
    EXPECT_EQ(longest->closedEyes.verticalSamples.size(), ClosedEyesSettings::kMaxStoredVerticalSamples);

    for (std::size_t count : {std::size_t{101}, std::size_t{1'000'000}}) {
        QString error;
        EXPECT_FALSE(decodeText(listOf(count), &error).has_value());
        EXPECT_EQ(error,
                  QStringLiteral("Olhos › Onde medir a abertura do olho: use no máximo 100 pontos (está ") +
                      QString::number(count) + QStringLiteral(")."));
    }
}
