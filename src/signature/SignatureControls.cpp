/*
 * Builds two equal-width bordered buttons in a margin-free row and keeps them in step with the
 * model. Both click handlers and refresh read the model's current photo when they run, so nothing
 * about the photo is stored here. Opening only raises the workspace's handwriting-sheet request,
 * and removal is handed to HandwritingSignature. refresh runs once at construction and again after
 * each photosChanged or selectedChanged.
 */
#include "signature/SignatureControls.h"

#include "document/AppLanguage.h"
#include "document/EditorModel.h"
#include "signature/HandwritingSignature.h"
#include "ui/controls/TaveloButton.h"
#include "ui/LanguageObserver.h"
#include "ui/WorkspaceState.h"

#include <QHBoxLayout>

SignatureControls::SignatureControls(EditorModel& model, WorkspaceState& state, QWidget* parent)
    : QWidget(parent), model_(model), state_(state)
{
    setObjectName(QStringLiteral("signature-controls"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    open_ = new TaveloButton(this);
    open_->setObjectName(QStringLiteral("signature-open"));
    open_->setLook(TaveloButton::Look::bordered);
    open_->setSymbol(QStringLiteral("signature"));
    remove_ = new TaveloButton(this);
    remove_->setObjectName(QStringLiteral("signature-remove"));
    remove_->setLook(TaveloButton::Look::bordered);
    remove_->setSymbol(QStringLiteral("trash"));
    row->addWidget(open_, 1);
    row->addWidget(remove_, 1);

    connect(open_, &TaveloButton::clicked, this, [this] {
        // With no current photo the click does nothing, so the sheet is never requested with no
        // photo to sign.
        if (model_.current())
            state_.setHandwritingSheet(true);
    });
    connect(remove_, &TaveloButton::clicked, this, [this] { HandwritingSignature::remove(model_); });
    connect(&model_, &EditorModel::photosChanged, this, &SignatureControls::refresh);
    connect(&model_, &EditorModel::selectedChanged, this, &SignatureControls::refresh);
    LanguageObserver::watch(this, [this] { retranslate(); });
    refresh();
}

void SignatureControls::retranslate()
{
    open_->setText(AppLanguage::text("签名…", "Signature…", "Signature…"));
    remove_->setText(AppLanguage::text("移除签名", "Remove signature", "Supprimer la signature"));
}

void SignatureControls::refresh()
{
    const std::optional<PhotoItem> current = model_.current();
    open_->setEnabled(current.has_value());
    // Shown only while a current photo exists and its settings name a handwriting file; the
    // short-circuit keeps an empty optional from being read.
    remove_->setVisible(current && current->settings.handwritingFile.has_value());
}
