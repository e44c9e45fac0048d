#pragma once

#include "export/success/PhotographyQuote.h"
#include "ui/style/Theme.h"

#include <QWidget>

class QLabel;
class QVariantAnimation;

// A success screen's quote: the remark in serif italics over "— author",
// wrapped at a fixed width, fading in last when the screen celebrates.
class QuoteBlock : public QWidget {
    Q_OBJECT
public:
    QuoteBlock(const PhotographyQuote& quote, int width, int spacing, QWidget* parent = nullptr);

    // Fully shown while celebrating, hidden otherwise: an ease-out of 0.6 s
    // after 0.7 s, or 0.2 s at once with reduce motion. `animated` false
    // jumps there.
    void setShown(bool shown, bool reduced, bool animated = true);
    double displayedOpacity() const { return opacity_; }

    // A centred, wrapping, selectable plain-text label in a Theme colour, as
    // the success screens write their texts.
    static QLabel* wrappedLabel(const QFont& font, Theme::Color color, QWidget* parent);

private:
    void retranslate();
    void applyOpacity(double opacity);

    PhotographyQuote quote_;
    int width_;
    QLabel* text_;
    QLabel* author_;
    double opacity_ = 0;
    QVariantAnimation* fade_;
    bool shown_ = false;
};
