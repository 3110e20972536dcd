#pragma once

// A Desktop that answers from a script and records what was asked (tests).
// Unscripted panels are cancelled and unscripted alerts answered with the
// second button.

#include <QList>
#include <deque>

#include "platform/desktop/desktop.h"

class FakeDesktop final : public Desktop {
  public:
    // ---- script ----
    std::deque<std::optional<QString>> folderAnswers;
    std::deque<std::optional<QString>> saveAnswers;
    std::deque<bool> confirmAnswers;
    bool opens = true;    // an application opens what openWithDefaultApp is given
    bool reveals = true;  // the file manager shows what revealItems is given

    // ---- record ----
    QList<FolderPanel> folderPanels;
    QList<SavePanel> savePanels;
    QList<Alert> alerts;
    QList<QStringList> revealed;
    QStringList opened;
    std::optional<QString> clipboard;      // the clipboard's text, or
    std::optional<QImage> clipboardImage;  // its image: one replaces the other

    std::optional<QString> chooseFolder(const FolderPanel& panel) override;
    std::optional<QString> chooseSaveFile(const SavePanel& panel) override;
    bool confirm(const Alert& alert) override;
    void revealItems(const QStringList& paths, std::function<void(bool shown)> done = {}) override {
        revealed.append(paths);
        if (done) done(reveals);
    }
    void openWithDefaultApp(const QString& path, std::function<void(bool opened)> done = {}) override {
        opened.append(path);
        if (done) done(opens);
    }
    void setClipboardText(const QString& text) override {
        clipboard = text;
        clipboardImage.reset();
    }
    void setClipboardImage(const QImage& image) override {
        clipboardImage = image;
        clipboard.reset();
    }
};
