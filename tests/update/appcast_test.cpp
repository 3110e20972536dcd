/*
 * Checks the appcast reader against one RSS feed of three items: a fully described release, a bare
 * newer one, and one with no version element. The tests pin which fields are read and what they
 * hold when absent. They also check that newestAbove compares versions as numbers rather than
 * text, and that malformed or non-feed input gives no result at all rather than an empty list.
 */
#include <gtest/gtest.h>

#include "platform/update/appcast.h"

namespace {

// Item order matters here: 0.10.0 comes after 0.3.0, so a textual comparison would pick the wrong
// newest. The third item has no version element, so it still parses but can never be offered.
const QByteArray kFeed = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:vantelio="urn:vantelio:update">
  <channel>
    <title>Vantelio</title>
    <item>
      <title>Vantelio 0.3.0</title>
      <vantelio:version>0.3.0</vantelio:version>
      <description><![CDATA[Pessoas mais rápidas & <b>grade</b> nova.]]></description>
      <enclosure url="https://vantelio.example/v/vantelio_0.3.0_amd64.deb" length="1234"
                 type="application/vnd.debian.binary-package" vantelio:signature="c2lnbg=="/>
    </item>
    <item>
      <title>Vantelio 0.10.0</title>
      <vantelio:version>0.10.0</vantelio:version>
      <enclosure url="https://vantelio.example/v/vantelio_0.10.0_amd64.deb"/>
    </item>
    <item>
      <title>Sem versão</title>
      <enclosure url="https://vantelio.example/v/x.deb"/>
    </item>
  </channel>
</rss>)";

TEST(Appcast, ReadsTheItemsOfTheFeed) {
    const auto items = Appcast::parse(kFeed);
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(items->size(), 3u);
    const AppcastItem& first = (*items)[0];
    EXPECT_EQ(first.title, QStringLiteral("Vantelio 0.3.0"));
    EXPECT_EQ(first.description, QStringLiteral("Pessoas mais rápidas & <b>grade</b> nova."));
    EXPECT_EQ(first.version->toString(), QStringLiteral("0.3.0"));
    EXPECT_EQ(first.packageUrl, QUrl(QStringLiteral("https://vantelio.example/v/vantelio_0.3.0_amd64.deb")));
    EXPECT_EQ(first.packageLength, 1234);
    EXPECT_EQ(first.signature, QStringLiteral("c2lnbg=="));
    EXPECT_TRUE((*items)[1].signature.isEmpty());
    // An enclosure without a length attribute reads as -1, and one without a signature attribute
    // gives an empty signature.
    EXPECT_EQ((*items)[1].packageLength, -1);
    EXPECT_FALSE((*items)[2].version.has_value());
}

TEST(Appcast, TakesTheNewestReleaseAboveOurs) {
    const auto items = *Appcast::parse(kFeed);
    EXPECT_EQ(Appcast::newestAbove(items, *AppVersion::parse(QStringLiteral("0.1.0")))->versionText,
              QStringLiteral("0.10.0"));
    // Equal is not above, so the running version itself is never offered. Against 1.0, both 0.3.0
    // and 0.10.0 are older.
    EXPECT_FALSE(Appcast::newestAbove(items, *AppVersion::parse(QStringLiteral("0.10.0"))).has_value());
    EXPECT_FALSE(Appcast::newestAbove(items, *AppVersion::parse(QStringLiteral("1.0"))).has_value());
}

TEST(Appcast, RefusesDocumentsThatAreNotAFeed) {
    // Empty text, well-formed XML that is not RSS, truncated RSS and non-XML text must all yield
    // nullopt.
    for (const QByteArray& text : {QByteArray(""), QByteArray("<html><body/></html>"),
                                   QByteArray("<rss><channel>"), QByteArray("não é xml")})
        EXPECT_FALSE(Appcast::parse(text).has_value()) << text.constData();
}

}  // namespace
