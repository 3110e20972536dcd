#pragma once

// A plain button of the main window drawn as a shape: a fill and a border on a
// rounded rectangle with continuous corners or on a capsule, around a row of
// child widgets (texts, symbols, counts) that its layout holds. The whole
// shape takes clicks; the children never do. The look is set by the owner from
// the palette; the button draws nothing else.

#include <QAbstractButton>
#include <QColor>

class QHBoxLayout;

class FramedButton : public QAbstractButton {
    Q_OBJECT
  public:
    struct Look {
        QColor fill = Qt::transparent;
        QColor border = Qt::transparent;  // 1 px, inside the shape's edge
        qreal radius = 8;                 // ignored for a capsule
        bool capsule = false;
    };

    explicit FramedButton(QWidget* parent = nullptr);

    // The row the content goes into; margins and spacing are the owner's.
    QHBoxLayout* row() const { return m_row; }
    // Adds a widget to the row, vertically centred; it takes no clicks.
    void addContent(QWidget* widget, int stretch = 0);

    void setLook(const Look& look);
    const Look& look() const { return m_look; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QHBoxLayout* m_row;
    Look m_look;
};
