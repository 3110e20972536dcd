#pragma once

// The name of a key or a key combination on one line, as the keyboard help
// sheet prints it: in its font and colour, with the arrow glyphs (← → ↑ ↓)
// enlarged to near the height of the capitals (fonts draw the sideways ones
// at about half of it) and centred on them.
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
    // How much larger `arrow` is drawn than the other characters.
    qreal arrowScale(QChar arrow) const;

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
