#pragma once

// A library model with photos, commands on a fake desktop, for the photo
// workspace's widget tests.

#include <memory>
#include <vector>

#include "commands/library_commands.h"
#include "library/library_model.h"
#include "library/model_test_access.h"
#include "platform/desktop/fake_desktop.h"
#include "ui/kit/photo_action_menu.h"
#include "workspace_test_support.h"

namespace workspace_test {

// Replaces the model's photos as a finished run would.
inline void setRows(LibraryModel& model, std::vector<PhotoItem> rows) {
    LibraryModelTestAccess::setItems(model, std::move(rows));
}

// Photos "A.JPG", "B.JPG"… in a folder that need not exist, analysed.
inline std::vector<PhotoItem> lettersPhotos(int count) {
    std::vector<PhotoItem> rows;
    for (int i = 0; i < count; ++i) {
        const QString name = QString(QChar('A' + i)) + QStringLiteral(".JPG");
        PhotoItem item = analysedPhoto(analysis({face(true)}, name));
        item.capturedAt = QDateTime(QDate(2024, 5, 18), QTime(14, 0, i));
        rows.push_back(item);
    }
    return rows;
}

struct ModelFixture : DefaultSettings {
    LibraryModel model;
    FakeDesktop desktop;
    std::unique_ptr<LibraryCommands> commands = std::make_unique<LibraryCommands>(model, desktop);

    PhotoActionContext context() { return {model, *commands, desktop}; }
    const PhotoItem& photo(int row) { return model.items().at(row); }
};

}  // namespace workspace_test
