/*
 * Parses version text into up to four numeric parts and keeps the trimmed text for display.
 */
#include "platform/update/app_version.h"

#include <QStringList>

std::optional<AppVersion> AppVersion::parse(const QString& text) {
    const QString trimmed = text.trimmed();
    const QStringList parts = trimmed.split(QLatin1Char('.'));
    if (trimmed.isEmpty() || parts.size() > 4) return std::nullopt;
    AppVersion version;
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        // Six digits at most keep toInt in range; parts that are not given stay 0, so "1.2" is
        // stored as {1,2,0,0}.
        if (part.isEmpty() || part.size() > 6) return std::nullopt;
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        version.m_parts[static_cast<size_t>(i)] = part.toInt();
    }
    version.m_text = trimmed;
    return version;
}
