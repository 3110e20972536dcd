#pragma once

// The name of a key or a key combination on one line, as the keyboard help
// sheet prints it: in its font and colour, with the arrow glyphs (← → ↑ ↓)
// enlarged and centred on the middle of the capitals. Fonts draw the sideways
// arrows at about half the height of a capital; every arrow is enlarged by the
// one factor that brings a sideways arrow to that height, so the four stay
// turned copies of one arrow (as long and as heavy as each other) and the
// upright ones stand at least as tall as the capitals.
// Main thread.

#include <QColor>
#include <QFont>
#include <QWidget>
#include <vector>

class KeyLabel final : public QWidget {
    Q_OBJECT
  public:
    KeyLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    // How much larger the arrows are drawn than the other characters.
    qreal arrowScale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    struct Run {
        QString text;
        bool arrow = false;  // one arrow glyph
    };
    QFont fontOf(const Run& run) const;

    QString m_text;
    QFont m_font;
    QColor m_color;
    std::vector<Run> m_runs;
};
