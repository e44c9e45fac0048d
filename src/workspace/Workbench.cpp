/*
 * Lays out the workbench row: a stretching Stage that paints the canvas colour, a vertical
 * hairline and the fixed-width inspector surface, with no margins or spacing between them.
 */
#include "workspace/Workbench.h"

#include "ui/Hairline.h"
#include "ui/TaveloSurface.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {

// The canvas column's backdrop.
class Stage : public QWidget {
public:
    explicit Stage(QWidget* parent)
        : QWidget(parent)
    {
        connect(&Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    // The colour is read at paint time; the connection to changed above repaints it after a scheme
    // switch.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Theme::color(Theme::canvas)); }
};

} // namespace

Workbench::Workbench(QWidget* parent)
    : QWidget(parent)
    , stage_(new Stage(this))
    , inspector_(new TaveloSurface(this))
{
    setObjectName(QStringLiteral("workbench"));
    stage_->setObjectName(QStringLiteral("mac-preview"));
    inspector_->setObjectName(QStringLiteral("inspector-column"));
    inspector_->setFixedWidth(inspectorWidth);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Stretch 1 gives the stage all the width left after the 380 px inspector and the hairline.
    row->addWidget(stage_, 1);
    row->addWidget(new Hairline(Qt::Vertical, this));
    row->addWidget(inspector_);
}
