#pragma once

// Helpers of the culling view tests: a library model with photos and groups,
// the services the views draw from, and key presses as the X11 platform
// delivers them (the XKB key code as the native scan code).

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QWidget>
#include <initializer_list>
#include <memory>
#include <vector>

#include "commands/library_commands.h"
#include "library/model_test_access.h"
#include "library/workspace_state.h"
#include "platform/desktop/fake_desktop.h"
#include "support/image_fixtures.h"
#include "support/wait_until.h"
#include "ui/culling/culling_services.h"
#include "ui/kit/preview_cache.h"
#include "ui/kit/thumbnail_cache.h"
#include "ui/kit/thumbnail_source.h"
#include "ui_test_support.h"

namespace culling_test {

inline PhotoItem photo(const QString& name, int second, double score = 0.5) {
    PhotoItem p;
    p.id = QUuid::createUuid();
    p.url = QUrl::fromLocalFile(QStringLiteral("/fotos/") + name);
    p.capturedAt = QDateTime(QDate(2024, 5, 18), QTime(15, 0).addSecs(second));
    p.isAnalyzing = false;
    p.analysis = ImageAnalysis{};
    p.combinedScore = score;
    return p;
}

// The model, the commands and the image services of one test.
class Culling {
  public:
    // `load` makes the thumbnails (default: the thumbnail cache reads the files).
    explicit Culling(ThumbnailSource::Loader load = {})
        : source(thumbnailCache,
                 ThumbnailSource::Options{ThumbnailSource::defaultThreads(), std::move(load)}) {
        ui_test::applyTheme();
    }
    ~Culling() {
        source.shutdown();
        previews.shutdown();
        commands.shutdown();
        model.shutdown();
    }

    // Runs the preview decodes under way to their end and delivers their
    // answers (and the decodes those start), before a check that something
    // did not happen.
    void settle() {
        for (int round = 0; round < 3; ++round) {
            previews.waitForLoads();
            previews.waitForPrefetches();
            test_support::drainEvents();
        }
    }

    CullingServices services() { return {model, commands, desktop, source, thumbnailCache, previews}; }
    void setPhotos(std::vector<PhotoItem> rows, std::vector<PhotoGroup> groups = {}) {
        LibraryModelTestAccess::setItems(model, std::move(rows));
        LibraryModelTestAccess::setGroups(model, std::move(groups));
    }
    const PhotoItem& item(const QUuid& id) const { return model.at(*model.row(id)); }

    LibraryModel model;
    FakeDesktop desktop;
    LibraryCommands commands{model, desktop};
    ThumbnailCache thumbnailCache;
    ThumbnailSource source;
    PreviewCache previews;
};

// One key press and release, delivered where the window delivers keys (its
// focus widget, else the window) through the application, so application
// event filters see it first. `scanCode` is the XKB key code; `native`
// carries the X11 modifier state (0x2: Caps Lock).
inline bool press(QWidget* window, int key, quint32 scanCode, const QString& text = {},
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier, quint32 native = 0) {
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QKeyEvent down(QEvent::KeyPress, key, modifiers, scanCode, 0, native, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, scanCode, 0, native, text);
    QApplication::sendEvent(target, &up);
    return down.isAccepted();
}

// XKB key codes of a US keyboard.
namespace X11 {
constexpr quint32 digit(int d) {
    return d == 0 ? 19 : 9 + static_cast<quint32>(d);
}
constexpr quint32 returnKey = 36;
constexpr quint32 escape = 9;
constexpr quint32 space = 65;
constexpr quint32 tab = 23;
constexpr quint32 right = 114;
constexpr quint32 left = 113;
constexpr quint32 c = 54;
constexpr quint32 g = 42;
constexpr quint32 p = 33;
constexpr quint32 x = 53;
constexpr quint32 z = 52;
constexpr quint32 l = 46;
constexpr quint32 f = 41;
}  // namespace X11

inline bool pressLetter(QWidget* window, char letter, quint32 scanCode,
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QChar c = QChar::fromLatin1(letter);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const QString text = ctrl    ? QString(QChar(c.toUpper().unicode() - 'A' + 1))
                         : shift ? QString(c.toUpper())
                                 : QString(c);
    return press(window, Qt::Key_A + (c.toLower().unicode() - 'a'), scanCode, text, modifiers);
}

inline bool pressDigit(QWidget* window, int d, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return press(window, Qt::Key_0 + d, X11::digit(d), QString::number(d), modifiers);
}

}  // namespace culling_test
