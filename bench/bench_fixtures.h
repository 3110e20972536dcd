#pragma once

// Where the benchmarks find the fixture photos fetched by scripts/setup:
// $VANTELIO_FIXTURES_DIR, else <asset cache>/fixtures.

#include <QDir>
#include <QString>

inline QString benchFixturesDir() {
    QString dir = qEnvironmentVariable("VANTELIO_FIXTURES_DIR");
    if (dir.isEmpty()) {
        QString cache = qEnvironmentVariable("VANTELIO_ASSETS_DIR");
        if (cache.isEmpty()) cache = QDir::homePath() + QStringLiteral("/.cache/vantelio-assets");
        dir = cache + QStringLiteral("/fixtures");
    }
    return dir;
}

inline QString benchFixturePath(int sample) {
    return benchFixturesDir() + QStringLiteral("/sample%1.jpg").arg(sample);
}
