// The configuration file reader; whatever it accepts must write back and read back the same.

#include "settings/settings_json.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const std::optional<AnalysisSettings> settings = SettingsJson::decodeFile(bytes, &error);
    if (!settings) {
        if (error.isEmpty()) __builtin_trap();  // every refusal says why
        return 0;
    }
    (void)AnalysisSettings::validationErrors(*settings);
    const std::optional<QByteArray> written = SettingsJson::encodeFile(*settings);
    if (!written) return 0;  // only numbers that are not finite cannot be written
    const std::optional<AnalysisSettings> again = SettingsJson::decodeFile(*written);
    if (!again || !(*again == *settings)) __builtin_trap();
    return 0;
}
