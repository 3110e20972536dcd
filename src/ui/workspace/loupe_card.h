#pragma once

// A small card of white text on black at 0.55 in a rounded rectangle
// (radius 8), laid over the photo: the loupe's file-name pill (one row) and
// its information panel (one column). It sizes itself to its texts, so none
// is ever clipped. Main thread.

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <vector>

class LoupeCard final : public QWidget {
    Q_OBJECT
  public:
    struct Piece {
        QString text;
        QFont font;
        QColor color;
        bool operator==(const Piece&) const = default;
    };
    enum class Layout { row, column };

    // `padding`: horizontal and vertical space around the pieces;
    // `spacing`: between them.
    LoupeCard(Layout layout, QSizeF padding, qreal spacing, QWidget* parent = nullptr);

    void setPieces(std::vector<Piece> pieces);
    const std::vector<Piece>& pieces() const { return m_pieces; }
    // The texts, joined by " | " (tests, accessibility).
    QString text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Layout m_layout;
    QSizeF m_padding;
    qreal m_spacing;
    std::vector<Piece> m_pieces;
};
