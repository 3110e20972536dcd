#pragma once

// A capsule toggle of the grid's options bar: its title, and while on its
// detail, 13 px of padding, 30 px high; on, the title is brandGoldLight on a
// faint gold capsule with a gold border, off textPrimary on a faint white
// capsule with a hairline border. The whole capsule takes the click, which
// runs the action; the chip does not flip itself. Main thread.

#include <QAbstractButton>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;

class OptionChip final : public QAbstractButton {
    Q_OBJECT
  public:
    OptionChip(const QString& title, const std::optional<QString>& detail, std::function<void()> action,
               QWidget* parent = nullptr);

    bool isOn() const { return m_on; }
    void setOn(bool on);
    QString title() const;
    // The detail label, shown only while on (null without a detail).
    const QLabel* detailLabel() const { return m_detail; }

    QSize sizeHint() const override;
    static constexpr int kHeight = 30;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

  private:
    void refresh();

    QHBoxLayout* m_layout;
    QLabel* m_title;
    QLabel* m_detail = nullptr;
    bool m_on = false;
};
