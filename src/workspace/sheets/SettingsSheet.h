#pragma once

#include "ui/dialogs/TaveloDialog.h"

#include <QUrl>

#include <optional>

class EditorModel;
class FormSection;
class QComboBox;
class QLabel;
class QStackedWidget;
class TaveloButton;
class TaveloToggle;
class UsageGuideView;
class WorkspaceState;

// The settings sheet: language and appearance, the automatic styling of new
// photos, the usage guide, going back to editing, the help and privacy pages
// and how images are handled. Choices are written to the user defaults at
// once; every text follows the language the moment it changes.
class SettingsSheet : public TaveloDialog {
    Q_OBJECT
public:
    SettingsSheet(EditorModel& model, WorkspaceState& state, QWidget* parent);

    void showGuide(bool shown);

private:
    QWidget* buildHeader();
    QWidget* buildForm();
    void retranslate();
    void refreshChoices();
    void refreshLinks();
    // Opens a help or privacy page in the browser; says so when nothing could.
    void openPage(const std::optional<QUrl>& page);

    EditorModel& model_;
    WorkspaceState& state_;
    QStackedWidget* pages_;
    UsageGuideView* guide_;
    QLabel* title_;
    TaveloButton* back_;
    TaveloButton* done_;
    FormSection* appearanceSection_;
    QLabel* languageLabel_;
    QComboBox* language_;
    QLabel* appearanceLabel_;
    QComboBox* appearance_;
    FormSection* stylingSection_;
    QLabel* autoApplyLabel_;
    TaveloToggle* autoApply_;
    TaveloButton* guideLink_;
    TaveloButton* continueEditing_;
    TaveloButton* support_;
    TaveloButton* privacy_;
    QLabel* privacyNote_;
};
