#pragma once

// Models and fixture photos fetched by scripts/setup into the asset cache
// (VANTELIO_FIXTURES_DIR, else $VANTELIO_ASSETS_DIR/fixtures; test_main fills in
// VANTELIO_ASSETS_DIR from the real home). Tests that need them skip when absent.

#include <QString>
#include <optional>

namespace test_support {

// Absolute path of a fixture file (path relative to the fixture folder), or
// nothing when it is not there.
std::optional<QString> fixturePath(const QString& relative);

// The fixture folder (may not exist).
QString fixturesDir();

}  // namespace test_support
