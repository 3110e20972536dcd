// The analysis-cache record reader, with the prints archive inside a record.

#include "analysis/analysis_cache.h"
#include "analysis/feature_print_store.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Inputs the decoder refuses end the run; only accepted records go on.
    const std::optional<AnalysisCache::Record> record = AnalysisCache::Record::decode(bytes);
    if (!record) return 0;
    // The embedded prints archive is decoded only to exercise its reader.
    if (record->prints) (void)PrintArchive::decode(*record->prints);
    // encode may fail; any record it does write must decode again, or the harness traps.
    if (const std::optional<QByteArray> written = record->encode()) {
        if (!AnalysisCache::Record::decode(*written)) __builtin_trap();
    }
    return 0;
}
