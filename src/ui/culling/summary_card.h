#pragma once

// The end-of-culling card: how many photos were kept out of how many, how
// many were rejected or left unmarked, what the analysis found, the minutes
// of culling, and (on screen) the next steps: send the kept photos to
// Lightroom, copy the card as an image, write the CSV report, go back to
// culling. Every figure is read from the model when the card refreshes.
//
// The clipboard image is the same card without its action row, 860 wide in
// a 30-point margin on the canvas, rendered at twice the scale (1840 pixels
// wide). Main thread.

#include <QImage>
#include <QWidget>

#include "ui/culling/culling_services.h"
#include "ui/culling/summary_presenter.h"

class ElidedLabel;
class LegendDot;
class ProgressTrack;
class QAbstractButton;
class QHBoxLayout;
class QLabel;

class SummaryCard final : public QWidget {
    Q_OBJECT
  public:
    SummaryCard(const CullingServices& services, bool showsActions, QWidget* parent = nullptr);

    void refresh();
    const SummaryContent& content() const { return m_content; }
    bool showsActions() const { return m_showsActions; }
    QAbstractButton* button(const QString& text) const;
    QString headerText() const;

    // The card as the clipboard gets it; null when it cannot be rendered.
    static QImage renderImage(const CullingServices& services);
    // Puts that image on the clipboard and says so in the status line.
    static void copyImage(const CullingServices& services);

    static constexpr int kImageWidth = 860;
    static constexpr int kImageMargin = 30;
    static constexpr qreal kImageScale = 2;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    class Strip;
    class Headline;
    class Stat;
    class Button;
    class ActionRow;

    CullingServices m_services;
    bool m_showsActions;
    SummaryContent m_content;
    ElidedLabel* m_header;
    Strip* m_strip;
    Headline* m_headline;
    QLabel* m_ready;
    Stat* m_closedEyes;
    Stat* m_outOfFocus;
    Stat* m_bursts;
    Stat* m_rated;
    ProgressTrack* m_track;
    LegendDot* m_keptDot;
    LegendDot* m_rejectedDot;
    LegendDot* m_unmarkedDot;
    Button* m_send = nullptr;
    ActionRow* m_actions = nullptr;
    std::vector<Button*> m_buttons;
};
