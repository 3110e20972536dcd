#pragma once

// The welcome presentation of an empty window: the logo, the product name, a
// message and, when both an action title and an action are given, a prominent
// button with a folder symbol that runs the action. Compact: logo 56, at most
// 260 wide, padding 16; full: logo 88, at most 400 wide, padding 28.

#include <QWidget>
#include <functional>
#include <optional>

class BrandMark;
class QLabel;
class QPushButton;

class BrandWelcome : public QWidget {
    Q_OBJECT
  public:
    BrandWelcome(bool compact, const QString& message,
                 const std::optional<QString>& actionTitle = std::nullopt, std::function<void()> action = {},
                 QWidget* parent = nullptr);

    QString message() const;
    void setMessage(const QString& message);

    // Whether the button is offered: only with both a title and an action.
    static bool showsButton(const std::optional<QString>& actionTitle, const std::function<void()>& action);

    // The parts, for callers that lay the view out or test it.
    BrandMark* brandMark() const { return m_mark; }
    QPushButton* button() const { return m_button; }  // null when not offered

    static int maximumContentWidth(bool compact) { return compact ? 260 : 400; }

  private:
    BrandMark* m_mark;
    QLabel* m_message;
    QPushButton* m_button = nullptr;
};
