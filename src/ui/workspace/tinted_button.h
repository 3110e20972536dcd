#pragma once

// A bordered button drawn in a tint: the title in the tint on a faint fill of
// it, with a thin border of it. The eye-teaching answers use it to show which
// answer a photo has. Main thread.

#include <QAbstractButton>
#include <QColor>

class TintedButton final : public QAbstractButton {
    Q_OBJECT
  public:
    TintedButton(const QString& text, const QColor& tint, QWidget* parent = nullptr);

    QColor tint() const { return m_tint; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor m_tint;
};
