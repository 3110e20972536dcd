#pragma once

// A wrapping text drawn in a colour of the standard set (the purple of the
// duplicate box, the red and orange of the analysis panel's warnings), which
// the theme's text tones do not name. Sized to its text at any width, so it
// is never clipped. Main thread.

#include <QColor>
#include <QFont>
#include <QWidget>

class PaintedText final : public QWidget {
    Q_OBJECT
  public:
    PaintedText(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    QColor color() const { return m_color; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString m_text;
    QFont m_font;
    QColor m_color;
};
