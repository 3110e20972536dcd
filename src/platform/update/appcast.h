#pragma once

// The update feed: an RSS 2.0 document whose items announce releases. Each
// item carries, besides its title and description, the release's version and
// its package as an enclosure signed with the release key:
//
//   <rss version="2.0" xmlns:vantelio="urn:vantelio:update">
//     <channel><item>
//       <title>Vantelio 0.2.0</title>
//       <vantelio:version>0.2.0</vantelio:version>
//       <description>What changed.</description>
//       <enclosure url="https://…/vantelio_0.2.0_amd64.deb" length="…" type="…"
//                  vantelio:signature="base64 Ed25519 signature (PackageSignature)"/>
//     </item></channel>
//   </rss>
//
// Parsing is pure and refuses nothing but an unreadable document: judging
// the items (version, address, signature) is the update check's work.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

#include "platform/update/app_version.h"

struct AppcastItem {
    QString title;
    QString description;
    QString versionText;                // as written in the feed
    std::optional<AppVersion> version;  // nothing when it does not parse
    QUrl packageUrl;                    // the enclosure's address, empty without one
    qint64 packageLength = -1;          // the enclosure's announced size; -1 when unknown
    QString signature;                  // base64, empty when the enclosure has none
};

namespace Appcast {

inline const QString kNamespace = QStringLiteral("urn:vantelio:update");

// The items of the feed in document order; nothing when the text is not a
// well-formed RSS document.
std::optional<std::vector<AppcastItem>> parse(const QByteArray& xml);

// The item with the highest version above `current`, among items whose
// version parses; nothing when no item is newer.
std::optional<AppcastItem> newestAbove(const std::vector<AppcastItem>& items, const AppVersion& current);

}  // namespace Appcast
