#pragma once

// Reads one field of the settings snapshot under its lock and returns a copy:
//   const double c = ANALYSIS_SETTING(closedEyes.closedEAR);
// Every threshold is read this way at the moment it is used; no copy of the
// settings is kept across a computation.

#include "settings/analysis_store.h"

#define ANALYSIS_SETTING(field) AnalysisStore::read([](const AnalysisSettings& s_) { return s_.field; })
