#pragma once

// One symbol of the set, drawn in one colour in a fixed square (or a fixed
// frame with the square centred). Main thread.

#include <QColor>
#include <QWidget>

class SymbolView : public QWidget {
    Q_OBJECT
  public:
    SymbolView(const QString& symbol, qreal side, const QColor& color, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    void setColor(const QColor& color);
    // The widget's width, when the square sits centred in a wider frame.
    void setFrameWidth(int width);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString m_symbol;
    qreal m_side;
    QColor m_color;
};
