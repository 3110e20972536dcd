/*
 * Each method first records the request it got, then pops the next scripted answer from the front
 * of its queue. An empty queue answers as if the panel was cancelled or the alert declined.
 */
#include "platform/desktop/fake_desktop.h"

std::optional<QString> FakeDesktop::chooseFolder(const FolderPanel& panel) {
    folderPanels.append(panel);
    // Recording comes before the empty check, so requests are kept even when no answers are
    // scripted.
    if (folderAnswers.empty()) return std::nullopt;
    const std::optional<QString> answer = folderAnswers.front();
    folderAnswers.pop_front();
    return answer;
}

std::optional<QString> FakeDesktop::chooseSaveFile(const SavePanel& panel) {
    savePanels.append(panel);
    if (saveAnswers.empty()) return std::nullopt;
    const std::optional<QString> answer = saveAnswers.front();
    saveAnswers.pop_front();
    return answer;
}

bool FakeDesktop::confirm(const Alert& alert) {
    alerts.append(alert);
    if (confirmAnswers.empty()) return false;
    const bool answer = confirmAnswers.front();
    confirmAnswers.pop_front();
    return answer;
}
