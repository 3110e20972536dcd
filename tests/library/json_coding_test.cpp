// The streaming JSON writer and reader behind the session file: what they write is JSON that
// QJsonDocument reads back the same, and what they accept is what QJsonDocument accepts.

#include <gtest/gtest.h>
#include <QJsonDocument>
#include <QJsonObject>

#include "library/json_reader.h"
#include "library/json_writer.h"
#include "library/session_store.h"

namespace {

// Requires both a whole value and the end of input, so trailing text such as "{} {}" is refused.
bool readerAccepts(const QByteArray& text) {
    JsonReader reader(text);
    return reader.skipValue() && reader.atEnd();
}

// Qt's verdict, used only for the valid cases, because Qt also accepts some texts this reader
// refuses.
bool qtAccepts(const QByteArray& text) {
    QJsonParseError error{};
    QJsonDocument::fromJson(text, &error);
    return error.error == QJsonParseError::NoError;
}

}  // namespace

TEST(JsonCodingTest, AwkwardTextSurvivesWriterAndBothReaders) {
    // The keys cover quotes, backslash, slash, control characters, non-ASCII text, an emoji and a
    // decomposed é.
    const QString keys[] = {
        QStringLiteral("plain/IMG_0001.jpg"),
        QStringLiteral("aspas \" e barra \\ e /"),
        QStringLiteral("controle \n\t\r\b\f \x01 \x1f fim"),
        QStringLiteral("Noiva e padrinhos — São João 🎉.jpg"),
        QStringLiteral("cafe\u0301.jpg"),  // decomposed: read back composed
    };
    SessionStore::Session session;
    session.folder = QStringLiteral("/fotos/\"casamento\"");
    // The fraction .125 is exact in binary, so the value can be compared with == after the round
    // trip.
    session.savedAt = 760000000.125;
    PhotoMarks m;
    m.rating = -3;
    m.colorLabel = ColorLabel::blue;
    // 123456789012 needs more than 32 bits, so reading it back checks that large sizes survive.
    for (const QString& key : keys) session.files.insert(key, SessionStore::Entry{m, 123456789012});
    session.marks.insert(QStringLiteral("/fora/da/pasta.jpg"), m);

    const QByteArray json = session.encode();
    QJsonParseError error{};
    const QJsonObject root = QJsonDocument::fromJson(json, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.constData();
    EXPECT_EQ(root.value(QStringLiteral("savedAt")).toDouble(), 760000000.125);
    EXPECT_EQ(root.value(QStringLiteral("folder")).toString(), session.folder);
    const QJsonObject files = root.value(QStringLiteral("files")).toObject();
    for (const QString& key : keys) {
        SCOPED_TRACE(key.toStdString());
        // Qt finds every key as written, the decomposed one included. The composition checked
        // below therefore happens in `decode`, not in the writer.
        EXPECT_TRUE(files.contains(key));
    }

    const std::optional<SessionStore::Session> back = SessionStore::Session::decode(json);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->folder, session.folder);
    EXPECT_EQ(back->savedAt, session.savedAt);
    EXPECT_EQ(back->files.size(), 5);
    EXPECT_EQ(back->files.value(keys[3]).marks, m);
    EXPECT_EQ(back->files.value(keys[1]).size, 123456789012);
    // The decomposed "cafe" with a combining accent comes back as the composed "café".
    EXPECT_TRUE(back->files.contains(QStringLiteral("caf\u00e9.jpg")));
    EXPECT_EQ(back->marks.value(QStringLiteral("/fora/da/pasta.jpg")), m);
}

// The grammar of RFC 8259, strictly: what a session file written by any version holds is read,
// anything else (also what Qt's reader tolerates: raw tabs, "1.", unknown escapes) is refused.
TEST(JsonCodingTest, ReaderFollowsTheJsonGrammar) {
    struct Case {
        QByteArray text;
        bool valid;
    };
    // -0 and exponents are valid numbers. 1e400 is refused as well, a number beyond the range of a
    // double.
    const Case cases[] = {
        {R"({"a": [1, -0.5, 2e3, 1E-2, -0, true, false, null, "x", {}, []]})", true},
        {R"(  {"a" : { "b" : [ ] } }  )", true},
        {R"(["\u00e9\ud83c\udf89\/\"\\\b\f\n\r\t"])", true},
        {QByteArray("[\"\xC3\xA9\xF0\x9F\x8E\x89\"]"), true},  // é and an emoji, raw
        {R"(["\ud800"])", false},                              // lone surrogates
        {R"(["\udc00"])", false},
        {R"(["\ud800\u0041"])", false},
        {"[1,]", false},
        {"{\"a\":1,}", false},
        {"[01]", false},
        {"[1.]", false},
        {"[.5]", false},
        {"[-]", false},
        {"[+1]", false},
        {"[1e]", false},
        {"[NaN]", false},
        {"[tru]", false},
        {"{\"a\" 1}", false},
        {"{a:1}", false},
        {"[\"tab\there\"]", false},
        {"[\"\\x\"]", false},
        {"[\"\\u12\"]", false},
        {"[\"unterminated]", false},
        {QByteArray("[\"\xC3\x28\"]"), false},          // bad continuation byte
        {QByteArray("[\"\xE0\x80\x80\"]"), false},      // overlong
        {QByteArray("[\"\xED\xA0\x80\"]"), false},      // encoded surrogate
        {QByteArray("[\"\xF4\x90\x80\x80\"]"), false},  // above U+10FFFF
        {"{} {}", false},
        {"", false},
        {"[1e400]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(readerAccepts(c.text), c.valid);
        if (c.valid) {
            EXPECT_TRUE(qtAccepts(c.text));
        }
    }
}

// 200,000 openers with no closers. The reader and `decode` must both fail, the second even when
// the deep value sits under the unknown key "x".
TEST(JsonCodingTest, DeepNestingFailsWithoutExhaustingTheStack) {
    for (const char* open : {"[", "{\"k\":"}) {
        QByteArray text;
        for (int i = 0; i < 200'000; ++i) text += open;
        EXPECT_FALSE(readerAccepts(text));
        EXPECT_FALSE(SessionStore::Session::decode(
                         "{\"version\":2,\"folder\":\"\",\"savedAt\":0,\"marks\":{},\"x\":" + text)
                         .has_value());
    }
}

TEST(JsonCodingTest, SessionFieldsFollowTheFileRules) {
    const auto decodes = [](const char* text) {
        return SessionStore::Session::decode(QByteArray(text)).has_value();
    };
    // version 2.0 counts as 2, a null files field and unknown extra fields are accepted, version
    // 2.5 and a missing version are refused. savedAt must be a number. Each files entry needs
    // marks and a numeric size. Trailing text is refused.
    EXPECT_TRUE(decodes(R"({"version":2,"folder":"/f","savedAt":1.5,"marks":{}})"));
    EXPECT_TRUE(
        decodes(R"({"version":2.0,"folder":"/f","savedAt":1,"marks":{},"files":null,"extra":[1,{}]})"));
    EXPECT_FALSE(decodes(R"({"version":2.5,"folder":"/f","savedAt":1,"marks":{}})"));
    EXPECT_FALSE(decodes(R"({"folder":"/f","savedAt":1,"marks":{}})"));
    EXPECT_FALSE(decodes(R"({"version":2,"folder":"/f","savedAt":"1","marks":{}})"));
    EXPECT_FALSE(decodes(R"({"version":2,"folder":"/f","savedAt":1,"marks":{},"files":{"a":{"size":1}}})"));
    EXPECT_FALSE(decodes(
        R"({"version":2,"folder":"/f","savedAt":1,"marks":{},"files":{"a":{"marks":{},"size":"1"}}})"));
    EXPECT_FALSE(decodes(R"({"version":2,"folder":"/f","savedAt":1,"marks":{}} trailing)"));
    // A key given twice counts with its last value.
    const auto twice = SessionStore::Session::decode(
        R"({"version":2,"folder":"/a","savedAt":1,"marks":{"/x":{"isPicked":true}},"folder":"/b","marks":{}})");
    ASSERT_TRUE(twice.has_value());
    EXPECT_EQ(twice->folder, QStringLiteral("/b"));
    EXPECT_TRUE(twice->marks.isEmpty());
}
