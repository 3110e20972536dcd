#pragma once

// One thumbnail of the filmstrip (62 × 80) or of the verdict panel's group
// strip (52 × 68): the photo filling the cell, cropped, in a rounded frame;
// a rejected photo dimmed under a cross; a gold bar along the top of a picked
// photo; its stars at the bottom when rated; a gold border when selected,
// else a hairline. The AI pick and the colour label are not shown.
//
// paint() draws a cell for item delegates; the widget is the same cell for
// rows of widgets: its owner hands it the image to show and acts on its
// signals. The whole rectangle takes clicks. Main thread.

#include <QImage>
#include <QWidget>

#include "analysis/photo_item.h"

class FilmstripCell : public QWidget {
    Q_OBJECT
  public:
    // The marks a cell draws.
    struct Marks {
        bool isPicked = false;
        bool isRejected = false;
        int rating = 0;
        bool operator==(const Marks&) const = default;
        static Marks of(const PhotoItem& item);
    };

    static constexpr qreal kRadius = 6;

    FilmstripCell(const PhotoItem& item, bool isSelected, int width, int height, QWidget* parent = nullptr);

    QUuid photoID() const { return m_id; }
    const Marks& marks() const { return m_marks; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    void setItem(const PhotoItem& item);
    // The image drawn in the cell (the thumbnail, or a placeholder meanwhile).
    void setImage(const QImage& image);

    QSize sizeHint() const override { return m_size; }
    QSize minimumSizeHint() const override { return m_size; }

    // A cell drawn into `rect`. `image` may be null (nothing under the marks).
    static void paint(QPainter& painter, const QRectF& rect, const QImage& image, const Marks& marks,
                      bool isSelected);

  Q_SIGNALS:
    void clicked(const QUuid& photoID);
    void contextMenuRequested(const QUuid& photoID, const QPoint& globalPos);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    QUuid m_id;
    Marks m_marks;
    bool m_selected;
    QSize m_size;
    QImage m_image;
};
