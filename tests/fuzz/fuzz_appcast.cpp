// The update feed as it arrives over the network, taken as the update check takes it: parsed, the
// newest item above the running version picked, and that item's signature read. The item picked is
// above the running version and no parsed item is above it.

#include "platform/update/app_version.h"
#include "platform/update/appcast.h"
#include "platform/update/ed25519.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const AppVersion running = *AppVersion::parse(QStringLiteral("0.2.0"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<std::vector<AppcastItem>> items = Appcast::parse(bytes);
    if (!items) return 0;
    const std::optional<AppcastItem> newest = Appcast::newestAbove(*items, running);
    if (newest) {
        if (!newest->version || *newest->version <= running) __builtin_trap();
        (void)Ed25519::parseSignature(newest->signature);
    }
    for (const AppcastItem& item : *items) {
        if (!item.version || *item.version <= running) continue;
        if (!newest || *item.version > *newest->version) __builtin_trap();
    }
    return 0;
}
