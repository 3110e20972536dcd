#pragma once

// A legend entry: a 7 × 7 dot of its colour, the value with pt-BR grouping in
// semibold textPrimary and the label in textSecondary, 6 px apart, in the
// callout font. Main thread.

#include <QColor>
#include <QWidget>
#include <cstdint>

class LegendDot : public QWidget {
    Q_OBJECT
  public:
    LegendDot(const QColor& color, std::int64_t value, const QString& label, QWidget* parent = nullptr);

    void setValue(std::int64_t value);
    std::int64_t value() const { return m_value; }
    QString valueText() const;
    QString label() const { return m_label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor m_color;
    std::int64_t m_value;
    QString m_label;
};
