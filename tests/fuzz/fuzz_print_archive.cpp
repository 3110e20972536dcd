// The feature-print archive reader and the print bytes inside it.

#include "analysis/feature_print_store.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<PrintArchive> archive = PrintArchive::decode(bytes);
    if (!archive) return 0;
    // Scene and face print bytes are parsed only to exercise FeaturePrint::fromBytes.
    if (archive->scene) (void)FeaturePrint::fromBytes(*archive->scene);
    for (const auto& [id, print] : archive->faces) (void)FeaturePrint::fromBytes(print);
    // An accepted archive, encoded again, must still decode.
    if (!PrintArchive::decode(archive->encode())) __builtin_trap();
    return 0;
}
