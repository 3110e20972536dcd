#pragma once

// A model with commands on a fake desktop, for the command tests that act
// through the model.

#include <gtest/gtest.h>
#include <functional>
#include <memory>

#include "commands/library_commands.h"
#include "commands_test_support.h"
#include "library/library_model.h"
#include "library/model_test_access.h"
#include "platform/desktop/fake_desktop.h"
#include "settings/analysis_store.h"

namespace commands_test {

// A model with commands on a fake desktop.
struct CommandsFixture : ::testing::Test {
    LibraryModel model;
    FakeDesktop desktop;
    std::unique_ptr<LibraryCommands> commands = std::make_unique<LibraryCommands>(model, desktop);

    // Puts settings of the export section into effect for the test.
    static void setExport(const std::function<void(ExportSettings&)>& change) {
        AnalysisSettings settings = AnalysisSettings::defaults();
        change(settings.export_);
        AnalysisStore::apply(settings);
    }
    void TearDown() override { AnalysisStore::apply(AnalysisSettings::defaults()); }
};

}  // namespace commands_test
