#pragma once

#include <QVariantAnimation>
#include <QWidget>

class EditorModel;
class QGraphicsOpacityEffect;
class TaveloButton;
class TextLine;

// The capsule at the top of the workspace while an import runs: a spinning
// indicator, the model's progress line ("Importing 3/12") and Cancel. It
// fades in when the model turns busy and out when it is done.
class ImportStatus : public QWidget {
    Q_OBJECT
public:
    ImportStatus(EditorModel& model, QWidget* parent = nullptr);

    bool isPresented() const { return presented_; }
    TaveloButton* cancelButton() const { return cancel_; }
    QString progressText() const;

signals:
    void cancelRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    EditorModel& model_;
    TextLine* progress_;
    TaveloButton* cancel_;
    QGraphicsOpacityEffect* opacity_;
    QVariantAnimation fade_;
    bool presented_ = false;
};
