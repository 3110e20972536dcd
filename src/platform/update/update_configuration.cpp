/*
 * Supplies the feed address and signing key compiled into this build, which default to empty
 * strings, and judges whether they allow update checks at all.
 */
#include "platform/update/update_configuration.h"

#include "platform/update/ed25519.h"

#ifndef VANTELIO_UPDATE_FEED_URL
#define VANTELIO_UPDATE_FEED_URL ""
#endif
#ifndef VANTELIO_UPDATE_PUBLIC_KEY
#define VANTELIO_UPDATE_PUBLIC_KEY ""
#endif

UpdateConfiguration UpdateConfiguration::fromBuild() {
    return {QString::fromUtf8(VANTELIO_UPDATE_FEED_URL), QString::fromUtf8(VANTELIO_UPDATE_PUBLIC_KEY)};
}

bool UpdateConfiguration::isConfigured() const {
    if (!feedUrl.startsWith(QLatin1String("https://"))) return false;
    if (feedUrl.contains(QLatin1String("SEU-SITE"))) return false;
    if (publicKey.isEmpty()) return false;
    if (publicKey.startsWith(QLatin1String("$("))) return false;
    return Ed25519::parsePublicKey(publicKey).has_value();
}
