#pragma once

#include "ui/style/TaveloPressStyle.h"
#include "ui/style/Theme.h"

#include <QAbstractButton>
#include <QVariantAnimation>

// The shared button: a symbol and/or a title over the press style's rounded
// fill (Look::press), the plainer bordered look of toolbar buttons, or the
// accent plate of a dialog's default action (Look::prominent).
// Subclasses with a richer label (cards, tiles) override paintLabel and
// labelSizeHint and keep the fill, shrink and fade.
class TaveloButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { press, bordered, prominent };

    explicit TaveloButton(QWidget* parent = nullptr);

    void setLook(Look look);
    Look look() const { return look_; }
    void setSymbol(const QString& name);
    QString symbol() const { return symbol_; }
    // The colour of the symbol and title (Theme::ink unless set).
    void setLabelColor(Theme::Color color);
    // Centred (default) or leading; a form row also shows a trailing
    // secondary symbol such as "chevron.right".
    void setLabelAlignment(Qt::Alignment alignment);
    void setTrailingSymbol(const QString& name);
    void setHorizontalPadding(int padding);
    // A destructive action (remove, delete): the prominent plate turns red,
    // the other looks draw their label in red.
    void setDestructive(bool destructive);
    bool isDestructive() const { return destructive_; }
    // The colour the label is drawn in now.
    QColor labelColor() const;

    // The caller's selection state (the active template's card, ...).
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    // Tells assistive technology the button is the selected one without the
    // selected fill (tabs that show their state by colour and weight).
    void setAccessibleSelected(bool selected);
    bool isAccessibleSelected() const { return selected_ || accessibleSelected_; }

    bool isHovering() const { return hovering_; }
    // What is drawn now (animations included).
    double displayedScale() const { return scale_; }
    QColor displayedFill() const { return fill_; }
    double displayedOpacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    virtual void paintLabel(QPainter& painter, const QRectF& rect);
    virtual QSize labelSizeHint() const;
    double cornerRadius() const;

    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    TaveloPressStyle::State state() const;
    QColor targetFill() const;
    // The opaque colour of the plate at rest, which the focus ring must stand out from.
    QColor plateColor() const;
    double targetScale() const;
    int sidePadding() const;
    void refresh(const Motion& motion);
    void notifySelection();
    static void animateTo(QVariantAnimation& animation, const QVariant& current, const QVariant& target,
                          const Motion& motion);

    Look look_ = Look::press;
    QString symbol_;
    Theme::Color labelColor_ = Theme::ink;
    Qt::Alignment labelAlignment_ = Qt::AlignHCenter;
    QString trailingSymbol_;
    int horizontalPadding_ = 10;
    bool selected_ = false;
    bool accessibleSelected_ = false;
    bool destructive_ = false;
    bool hovering_ = false;
    double scale_ = 1.0;
    QColor fill_;
    QVariantAnimation scaleAnimation_;
    QVariantAnimation fillAnimation_;
};
