/*
 * Builds a fixed-width alert as one vertical layout: title and message labels, then any inserted
 * content, a 6-px gap and a row of buttons. Each button is wired to accept or reject, so any click
 * ends the dialog. The height is fixed from the wrapped texts when the dialog is shown, and again
 * whenever the message changes while it is visible.
 */
#include "ui/dialogs/AlertDialog.h"

#include "ui/controls/TaveloButton.h"
#include "ui/style/Theme.h"
#include "ui/style/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int alertWidth = 320;

QLabel* centredLabel(QWidget* parent, Typography::TextStyle style)
{
    auto* label = new QLabel(parent);
    label->setFont(Typography::font(style));
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Hidden until setTitle or setMessage gives it non-empty text, so an unused label takes no
    // room in the layout.
    label->hide();
    return label;
}

} // namespace

AlertDialog::AlertDialog(QWidget* parent)
    : TaveloDialog(parent)
    , title_(centredLabel(this, Typography::TextStyle::headline))
    , message_(centredLabel(this, Typography::TextStyle::body))
{
    setFixedWidth(alertWidth);
    setBackgroundRole(QPalette::Base); // Theme.surface
    body_ = new QVBoxLayout(this);
    body_->setContentsMargins(20, 20, 20, 16);
    body_->setSpacing(10);
    body_->addWidget(title_);
    body_->addWidget(message_);
    buttons_ = new QHBoxLayout;
    buttons_->setSpacing(8);
    body_->addSpacing(6);
    body_->addLayout(buttons_);
}

void AlertDialog::showEvent(QShowEvent* event)
{
    // Exactly as tall as the wrapped texts need at the fixed width.
    setFixedHeight(layout()->totalHeightForWidth(width()));
    TaveloDialog::showEvent(event);
}

void AlertDialog::setTitle(const QString& title)
{
    title_->setText(title);
    title_->setVisible(!title.isEmpty());
    setWindowTitle(title);
}

void AlertDialog::setMessage(const QString& message)
{
    message_->setText(message);
    message_->setVisible(!message.isEmpty());
    // While hidden, the next showEvent sizes the dialog; while visible, a new message can wrap to
    // a different number of lines and must resize it now.
    if (isVisible())
        setFixedHeight(layout()->totalHeightForWidth(width()));
}

void AlertDialog::setContent(QWidget* content)
{
    // Content goes right after the message, above the spacing and the button row; each later call
    // inserts at the same index, so it lands above the earlier content.
    body_->insertWidget(body_->indexOf(message_) + 1, content);
}

TaveloButton* AlertDialog::addButton(const QString& objectName, Role role)
{
    auto* button = new TaveloButton(this);
    button->setObjectName(objectName);
    // Confirm and destructive both accept; only cancel rejects, so a destructive button is
    // prominent as well as red.
    const bool accepts = role != Role::cancel;
    button->setLook(accepts ? TaveloButton::Look::prominent : TaveloButton::Look::bordered);
    button->setDestructive(role == Role::destructive);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setMinimumHeight(30);
    // A stretch of 1 on every button shares the row's width equally among them.
    buttons_->addWidget(button, 1);
    connect(button, &QAbstractButton::clicked, this, accepts ? &QDialog::accept : &QDialog::reject);
    return button;
}
