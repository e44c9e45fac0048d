#pragma once

#include "export/ExportThumbnails.h"
#include "export/success/PhotographyQuote.h"

#include <QList>
#include <QScrollArea>

#include <optional>

class QLabel;
class QuoteBlock;
class RewardThumbnail;
class SuccessBadge;
class TaveloButton;
class QVBoxLayout;

// The export sheet's success screen: a badge, "Saved to Pictures", one large
// thumbnail or a grid of up to four (the fourth carrying "+M" when more were
// saved), the count, a quote, Share and Done. It celebrates each time it is
// shown.
class ExportSuccessView : public QScrollArea {
    Q_OBJECT
public:
    // `count` is the number of saved photos; `thumbnails` previews of the first.
    ExportSuccessView(int count, const QList<ExportThumbnails::Thumbnail>& thumbnails,
                      const std::optional<PhotographyQuote>& quote, QWidget* parent = nullptr);

    bool celebrate() const { return celebrate_; }
    const QList<RewardThumbnail*>& thumbnails() const { return thumbnails_; }

    static QString countText(int count);

    // Lays the screen out for a viewport `available` pixels tall: as it is
    // when everything fits, else with closer spacing and smaller thumbnails
    // (down to a floor). Returns the height the content then needs.
    int fitTo(int available);

signals:
    void shareRequested();
    void doneRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildThumbnails(const QList<ExportThumbnails::Thumbnail>& thumbnails);
    int fullThumbnailHeight() const;
    void layOut(bool close, int thumbnailHeight);
    int contentHeight() const;
    void retranslate();
    void setCelebrate(bool celebrate);

    int count_;
    bool celebrate_ = false;
    int fittedTo_ = -1;
    QVBoxLayout* column_ = nullptr;
    SuccessBadge* badge_;
    QLabel* title_;
    QLabel* countLine_;
    QLabel* more_ = nullptr;
    QuoteBlock* quote_ = nullptr;
    QList<RewardThumbnail*> thumbnails_;
    QList<int> fileIndices_;
    TaveloButton* share_;
    TaveloButton* done_;
};
