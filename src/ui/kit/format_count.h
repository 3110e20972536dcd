#pragma once

#include <QString>
#include <cstdint>

// A count written with Brazilian Portuguese digit grouping ("1.234",
// "1.234.567", "-1.234"), whatever the process locale is. Any thread.
QString formatCount(std::int64_t n);
