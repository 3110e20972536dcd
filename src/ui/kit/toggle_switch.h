#pragma once

// A switch-style toggle: an optional label, then a capsule track (brandGold
// when on) with a round knob that slides across. Checkable; Space toggles it
// when it has focus. Sized by its control size (Theme::setControlSize): mini,
// small, regular or large.

#include <QAbstractButton>

class QVariantAnimation;

class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
  public:
    explicit ToggleSwitch(const QString& text = QString(), QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The track's size at a control size.
    static QSizeF trackSize(const QWidget* widget);

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

  private:
    QVariantAnimation* m_knob;  // 0 off … 1 on
};
