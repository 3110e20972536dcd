/*
 * Reads the RSS feed with QXmlStreamReader. parse() walks rss, then each channel, and hands every
 * item with no namespace to readItem. readItem fills an AppcastItem from the known children and
 * skips the rest, and newestAbove() then picks the release to offer.
 */
#include "platform/update/appcast.h"

#include <QXmlStreamReader>

namespace {

AppcastItem readItem(QXmlStreamReader& xml) {
    AppcastItem item;
    while (xml.readNextStartElement()) {
        // Plain RSS children must have no namespace, and the version element must be in
        // kNamespace, so a same-named element from any other namespace is skipped.
        const bool ours = xml.namespaceUri() == Appcast::kNamespace;
        const QStringView name = xml.name();
        if (!ours && xml.namespaceUri().isEmpty() && name == QLatin1String("title")) {
            item.title = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (!ours && xml.namespaceUri().isEmpty() && name == QLatin1String("description")) {
            item.description = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (ours && name == QLatin1String("version")) {
            item.versionText = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            // versionText is kept even when parsing fails; version then stays empty, and
            // newestAbove ignores the item.
            item.version = AppVersion::parse(item.versionText);
        } else if (!ours && xml.namespaceUri().isEmpty() && name == QLatin1String("enclosure")) {
            const QXmlStreamAttributes attributes = xml.attributes();
            item.packageUrl =
                QUrl(attributes.value(QLatin1String("url")).toString().trimmed(), QUrl::StrictMode);
            bool ok = false;
            const qint64 length = attributes.value(QLatin1String("length")).toLongLong(&ok);
            // A missing, non-numeric or negative length becomes -1, while "12345" gives 12345.
            item.packageLength = ok && length >= 0 ? length : -1;
            item.signature =
                attributes.value(Appcast::kNamespace, QLatin1String("signature")).toString().trimmed();
            xml.skipCurrentElement();
        } else {
            xml.skipCurrentElement();
        }
    }
    return item;
}

}  // namespace

namespace Appcast {

std::optional<std::vector<AppcastItem>> parse(const QByteArray& text) {
    QXmlStreamReader xml(text);
    std::vector<AppcastItem> items;
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("rss")) return std::nullopt;
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("channel")) {
            xml.skipCurrentElement();
            continue;
        }
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("item") && xml.namespaceUri().isEmpty())
                items.push_back(readItem(xml));
            else
                xml.skipCurrentElement();
        }
    }
    // An XML error anywhere in the document, even after items were read, rejects the whole feed.
    if (xml.hasError()) return std::nullopt;
    return items;
}

std::optional<AppcastItem> newestAbove(const std::vector<AppcastItem>& items, const AppVersion& current) {
    std::optional<AppcastItem> newest;
    for (const AppcastItem& item : items) {
        if (!item.version || *item.version <= current) continue;
        // The test is strictly greater, so among equal versions the first one in the document
        // wins; with current 0.1 and items 0.2, 0.3, 0.3, the first 0.3 is chosen.
        if (!newest || *item.version > *newest->version) newest = item;
    }
    return newest;
}

}  // namespace Appcast
