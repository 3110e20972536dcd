#pragma once

// The main window's toolbar, left to right: the brand mark with the window
// title and subtitle, the view-mode switch in the middle, then "Pré-selecionar
// com IA", "Enviar ao Lightroom" with the number of picked photos, and the
// button of the main menu. The menu's entries and their enabled states are
// built from the model each time it opens. Main thread; the model and the
// commands outlive the toolbar.

#include <QWidget>
#include <functional>

#include "ui/main_window/toolbar_presenter.h"

class ElidedLabel;
class FramedButton;
class LibraryCommands;
class LibraryModel;
class ModeSwitch;
class QLabel;
class SteadyLabel;
class QMenu;
class SymbolView;

class MainToolbar : public QWidget {
    Q_OBJECT
  public:
    // What the toolbar's menu asks of the window around it.
    struct Hooks {
        std::function<void()> openAIPreselect;
        std::function<void()> openSettings;
    };

    MainToolbar(LibraryModel& model, LibraryCommands& commands, Hooks hooks, QWidget* parent = nullptr);

    void refresh();
    // Fills the menu from the model's state at this moment (also run when it opens).
    void rebuildMenu();

    QString title() const;
    QString subtitle() const;
    ElidedLabel* titleLabel() const { return m_title; }
    ElidedLabel* subtitleLabel() const { return m_subtitle; }
    FramedButton* aiButton() const { return m_ai; }
    FramedButton* lightroomButton() const { return m_lightroom; }
    QString lightroomCountText() const;
    QMenu* menu() const { return m_menu; }
    ModeSwitch* modeSwitch() const { return m_modeSwitch; }

    // The menu entry's action (tests).
    void trigger(ToolbarPresenter::Entry entry);

  private:
    LibraryModel& m_model;
    LibraryCommands& m_commands;
    Hooks m_hooks;
    QWidget* m_titleItem;
    ElidedLabel* m_title;
    ElidedLabel* m_subtitle;
    ModeSwitch* m_modeSwitch;
    FramedButton* m_ai;
    SymbolView* m_aiSymbol;
    FramedButton* m_lightroom;
    SteadyLabel* m_lightroomCount;
    FramedButton* m_menuButton;
    QMenu* m_menu;
};
