/*
 * Builds the studio's lower band as a column: a fixed-height stack of four tab pages, the photo
 * strip, and a bar holding cancel, four tab buttons and done. The second page is itself a stack
 * that switches between the cell-frame picker and the film edge controls depending on whether the
 * current preset is a film one. Every state change runs refresh, which shows the page for the
 * state's tab, renames the tabs and enables or disables done. Cancel and done only emit signals,
 * and the tab buttons write the chosen tab back to the state.
 */
#include "collage/studio/CollagePanel.h"

#include "collage/studio/CollageAspectPicker.h"
#include "collage/studio/CollageButton.h"
#include "collage/studio/CollageFilmEdgeControls.h"
#include "collage/studio/CollageFramePicker.h"
#include "collage/studio/CollageLayoutPicker.h"
#include "collage/studio/CollagePhotoStrip.h"
#include "collage/studio/CollageSpacingControls.h"
#include "collage/studio/CollageStudioState.h"
#include "document/AppLanguage.h"
#include "ui/LanguageObserver.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"
#include "ui/style/Typography.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The tab buttons and the four pages share indices 0 to 3; refresh maps any other tab to the last
// page.
constexpr int tabCount = 4;

void paintSymbolButton(QPainter& painter, const QRectF& bounds, const QString& symbol, const QColor& colour)
{
    Symbols::paint(painter, symbol, QRectF(bounds.center() - QPointF(9, 9), QSizeF(18, 18)), colour);
}

} // namespace

CollagePanel::CollagePanel(CollageStudioState& state, QWidget* parent)
    : QWidget(parent), state_(state), pages_(new QStackedWidget(this)),
      framePicker_(new CollageFramePicker(state, this)), filmEdge_(new CollageFilmEdgeControls(state, this)),
      tabOne_(new QStackedWidget(this)), done_(new CollageButton(this))
{
    setObjectName(QStringLiteral("collage-panel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    tabOne_->addWidget(framePicker_);
    tabOne_->addWidget(filmEdge_);
    pages_->addWidget(new CollageLayoutPicker(state, this));
    pages_->addWidget(tabOne_);
    pages_->addWidget(new CollageSpacingControls(state, this));
    pages_->addWidget(new CollageAspectPicker(state, this));
    // paintEvent draws the strip's top rule at this same height, so both depend on contentHeight.
    pages_->setFixedHeight(contentHeight);
    column->addWidget(pages_);
    column->addWidget(new CollagePhotoStrip(state, this));

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 0, 4, 0);
    bar->setSpacing(0);
    auto* cancel = new CollageButton(this);
    cancel->setObjectName(QStringLiteral("collage-cancel"));
    cancel->setPreferredSize(QSize(52, 48));
    cancel->setLabelPainter([](QPainter& painter, const QRectF& bounds) {
        paintSymbolButton(painter, bounds, QStringLiteral("xmark"), Theme::color(Theme::ink));
    });
    connect(cancel, &QAbstractButton::clicked, this, &CollagePanel::cancelRequested);
    bar->addWidget(cancel);
    for (int tab = 0; tab < tabCount; ++tab) {
        auto* button = new CollageButton(this);
        button->setObjectName(QStringLiteral("collage-tab-%1").arg(tab));
        button->setPreferredSize(QSize(72, 48));
        // With stretch 1 each, the tab buttons share the width left between cancel and done.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setLabelPainter([this, tab](QPainter& painter, const QRectF& bounds) {
            const bool active = state_.tab() == tab;
            const QColor colour = Theme::color(active ? Theme::accent : Theme::ink);
            // The symbol sits 6 px from the top and the title starts at 28 px, elided to the
            // button width so a long translation cannot overflow. The active tab takes the accent
            // colour and a demibold weight.
            Symbols::paint(painter, tabSymbol(tab), QRectF(bounds.center().x() - 9, bounds.top() + 6, 18, 18), colour);
            QFont font = Typography::font(Typography::TextStyle::caption, active ? QFont::DemiBold : QFont::Normal);
            font.setPixelSize(11);
            painter.setFont(font);
            painter.setPen(colour);
            painter.drawText(QRectF(bounds.left(), bounds.top() + 28, bounds.width(), 16), Qt::AlignCenter,
                             painter.fontMetrics().elidedText(tabTitle(tab), Qt::ElideRight, int(bounds.width())));
        });
        // A tab click only writes the state; the page switches in refresh once the state reports
        // the change.
        connect(button, &QAbstractButton::clicked, this, [this, tab] { state_.setTab(tab); });
        tabs_ << button;
        bar->addWidget(button, 1);
    }
    done_->setObjectName(QStringLiteral("collage-done"));
    done_->setPreferredSize(QSize(52, 48));
    done_->setLabelPainter([this](QPainter& painter, const QRectF& bounds) {
        const QRectF circle(bounds.center() - QPointF(22, 22), QSizeF(44, 44));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::color(Theme::accent));
        painter.drawEllipse(circle);
        const QColor on = Theme::color(Theme::onAccent);
        // While a save runs, the accent circle shows a spinner instead of the checkmark.
        if (state_.saving()) {
            CollageButton::paintSpinner(painter, circle.center(), 8, on);
        } else {
            paintSymbolButton(painter, circle, QStringLiteral("checkmark"), on);
        }
    });
    connect(done_, &QAbstractButton::clicked, this, &CollagePanel::doneRequested);
    bar->addWidget(done_);
    auto* barWidget = new QWidget(this);
    barWidget->setLayout(bar);
    barWidget->setFixedHeight(barHeight);
    column->addWidget(barWidget);

    connect(&state_, &CollageStudioState::changed, this, &CollagePanel::refresh);
    // On a language change the two fixed buttons are renamed here, and refresh renames the tabs
    // from tabTitle.
    LanguageObserver::watch(this, [this, cancel] {
        cancel->setAccessibleName(AppLanguage::text("取消", "Cancel", "Annuler"));
        done_->setAccessibleName(AppLanguage::text("完成", "Done", "OK"));
        refresh();
    });
}

QString CollagePanel::tabTitle(int tab) const
{
    switch (tab) {
    case 0:
        return AppLanguage::text("版式", "Layout", "Disposition");
    case 1:
        // The second tab is named after what its page holds: edge print for film presets, cell
        // frames otherwise.
        return state_.preset().film ? AppLanguage::text("胶片文字", "Edge print", "Marquage")
                                    : AppLanguage::text("每格相框", "Cell frames", "Cadres");
    case 2:
        return AppLanguage::text("间距", "Spacing", "Espacement");
    default:
        return AppLanguage::text("比例", "Ratio", "Format");
    }
}

QString CollagePanel::tabSymbol(int tab) const
{
    switch (tab) {
    case 0:
        return QStringLiteral("rectangle.split.2x1");
    case 1:
        return state_.preset().film ? QStringLiteral("film") : QStringLiteral("square.inset.filled");
    case 2:
        return QStringLiteral("slider.horizontal.below.rectangle");
    default:
        return QStringLiteral("aspectratio");
    }
}

bool CollagePanel::doneEnabled() const
{
    // Done stays disabled while a save or an import is running; refresh applies this on each state
    // change.
    return !state_.saving() && !state_.importing();
}

void CollagePanel::refresh()
{
    const int tab = state_.tab();
    // Example: a tab of 5 or -1 shows page 3, the ratio page.
    pages_->setCurrentIndex(tab >= 0 && tab < tabCount ? tab : tabCount - 1);
    // The nested stack is set on every refresh, so picking a film preset swaps the second page
    // even while another tab is active.
    tabOne_->setCurrentWidget(state_.preset().film ? filmEdge_ : framePicker_);
    for (int i = 0; i < tabs_.size(); ++i) {
        tabs_[i]->setAccessibleName(tabTitle(i));
        // The active tab shows by colour and weight, and says so to assistive technology.
        tabs_[i]->setAccessibleSelected(i == tab);
        tabs_[i]->update();
    }
    done_->setEnabled(doneEnabled());
    done_->update();
}

void CollagePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::color(Theme::surface));
    // A half-pixel hairline marks the band's top edge.
    painter.fillRect(QRectF(0, 0, width(), 0.5), Theme::color(Theme::hairline));
    // The strip's own top rule.
    painter.fillRect(QRectF(0, contentHeight, width(), 0.5), Theme::color(Theme::hairline));
}
