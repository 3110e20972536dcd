#pragma once

// One photo of the compare view as a tall card: the photo as large as the
// card allows with its state badge, then its name, capture time and score,
// the enlarged focus crops, the three most telling checks of its verdict and
// the button that chooses or un-chooses it.
//
// The card loads its own preview when it appears and whenever its photo's
// file changes, by ticket: a load that finishes after the card was hidden or
// given another file stores nothing. The crops are cut once per load, from
// the preview or, without one, from the cached thumbnail or the placeholder.
// Until a new load finishes the card keeps the previous preview. Marks,
// score, checks and badge are read from the model whenever it redraws.
//
// A click selects the photo; the button toggles its choice (and selects it);
// a secondary click opens the photo's menu. Main thread.

#include <QImage>
#include <QUrl>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <vector>

#include "ui/culling/culling_services.h"
#include "ui/culling/focus_crops.h"
#include "ui/kit/preview_load.h"

class QLabel;
class QVBoxLayout;
class Spinner;
struct PhotoItem;

class CompareCard final : public QWidget {
    Q_OBJECT
  public:
    // What the compare view tells a card besides its photo.
    struct Inputs {
        int position = 1;  // 1-based place in the compare list: the digit key
        bool isBest = false;
        bool isSuggested = false;  // the best, and nothing chosen yet
        bool isSelected = false;
        bool showsCrops = true;
        bool operator==(const Inputs&) const = default;
    };
    using ContextMenu = std::function<void(const QUuid& photo, const QPoint& globalPos)>;

    CompareCard(const QUuid& id, const CullingServices& services, QWidget* parent = nullptr);
    ~CompareCard() override;

    const QUuid& photoID() const { return m_id; }
    void setInputs(const Inputs& inputs);
    const Inputs& inputs() const { return m_inputs; }
    void setContextMenu(ContextMenu menu) { m_contextMenu = std::move(menu); }
    // Reads the photo again (marks, score, checks, file).
    void refresh();

    // View state, for the views' tests.
    const QImage& preview() const { return m_preview; }
    const std::vector<FocusCrop>& crops() const { return m_crops; }
    bool isLoading() const { return m_previewLoad->isLoading(); }
    QString chooseTitle() const;
    QString badgeLabel() const;
    QString scoreText() const;
    bool showsCropsRow() const;
    // The image the photo area shows now: the preview, else the cached
    // thumbnail, else the placeholder.
    QImage shownImage() const;

    void chooseClicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    const PhotoItem* item() const;
    void loadPreview();
    void cancelLoad();
    void onLoaded(const QImage& image);

    QUuid m_id;
    CullingServices m_services;
    Inputs m_inputs;
    ContextMenu m_contextMenu;
    QUrl m_url;  // the file the preview was asked for
    QImage m_preview;
    std::vector<FocusCrop> m_crops;
    PreviewLoad* m_previewLoad = new PreviewLoad(m_services.previews, this);

    class PhotoArea;
    class CropRow;
    class ChooseButton;
    class ScoreText;
    class BorderOverlay;
    PhotoArea* m_photo;
    QLabel* m_name;
    QLabel* m_time;
    Spinner* m_spinner;
    ScoreText* m_score;
    CropRow* m_cropRow;
    QWidget* m_checks;
    QVBoxLayout* m_checkLayout;
    ChooseButton* m_choose;
    BorderOverlay* m_border;  // drawn over the photo and the details
};
