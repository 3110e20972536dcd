#pragma once

// A chip of a marking bar: an optional key cap ahead of its content (a text or
// a widget of its own, such as stars or colour dots), 30 px high, 10 px of
// padding, on a rounded rectangle with a 1 px border inside its edge. Active,
// the text is brandGoldLight on a faint gold fill with a gold border;
// otherwise textPrimary on a faint white fill with a hairline border. A change
// of state repaints the chip and restyles nothing; a new text asks for room
// only when its width changes.
//
// With an action the whole rectangle is a plain button that runs it; without
// one the chip is static and only its content's own buttons take clicks.
//
// A text chip with a key can fold to its key cap alone, for a bar too narrow
// for every text: folded, its text is its tooltip and stays its accessible name.
//
// The toggles of the grid's options bar are capsules: 13 px of padding, 7
// between title and detail, fills of 0.12 (active) and 0.04, the capsule alone
// taking the click; their detail shows only while active.

#include <QAbstractButton>
#include <functional>
#include <optional>

class KeyCap;
class QHBoxLayout;
class QLabel;
class SteadyLabel;

class ActionChip : public QAbstractButton {
    Q_OBJECT
  public:
    enum class Outline { rounded, capsule };

    // A chip showing `text`.
    ActionChip(const std::optional<QString>& key, const QString& text, QWidget* parent = nullptr);
    // A chip showing `content`, which it takes over.
    ActionChip(const std::optional<QString>& key, QWidget* content, QWidget* parent = nullptr);

    void setOutline(Outline outline);
    // A secondary text after the chip's text, shown only while active.
    void setDetail(const QString& detail);
    // The detail label (null without a detail).
    const QLabel* detailLabel() const { return m_detail; }

    void setKey(const std::optional<QString>& key);
    // Replaces the text of a text chip.
    void setChipText(const QString& text);
    QString chipText() const;
    // A text chip keeps the width of the widest of `texts`, its text centred:
    // switching among them moves no other chip.
    void keepRoomFor(const QStringList& texts);

    // Folds or unfolds the chip; a chip without a key or without a text never folds.
    void setFolded(bool folded);
    bool isFolded() const { return m_folded; }
    bool canFold() const;
    // The chip's width unfolded and folded, whatever it is now.
    int unfoldedWidth() const { return widthShowingText(true); }
    int foldedWidth() const { return widthShowingText(canFold() ? false : true); }

    bool isActive() const { return m_active; }
    void setActive(bool active);

    // The action run by a click anywhere on the chip; none makes the chip static.
    void setAction(std::function<void()> action);

    QSize sizeHint() const override;

    static constexpr int kHeight = 30;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

  private:
    void build(const std::optional<QString>& key, QWidget* content);
    void refreshTone();
    int widthShowingText(bool shown) const;

    QHBoxLayout* m_layout = nullptr;
    KeyCap* m_keyCap = nullptr;
    SteadyLabel* m_label = nullptr;  // the text of a text chip
    QLabel* m_detail = nullptr;
    QWidget* m_content = nullptr;
    bool m_folded = false;
    Outline m_outline = Outline::rounded;
    bool m_active = false;
    std::function<void()> m_action;
};
