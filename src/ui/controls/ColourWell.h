#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPointer>

#include <QColorDialog>

// A colour swatch that opens a colour dialog (no opacity). While the dialog
// is open every colour the user passes is reported with `colorPreviewed`, so
// the picture can follow live. When the dialog closes after such previews,
// `previewEnded` asks the owner to put back the value from before them;
// then OK reports the chosen colour through `colorEdited`, so the one undo
// step the edit makes holds the colour from before the dialog, and Cancel
// reports nothing more.
class ColourWell : public QAbstractButton {
    Q_OBJECT
public:
    explicit ColourWell(QWidget* parent = nullptr);

    // Shows `color` (opaque) without reporting anything.
    void setColor(const QColor& color);
    QColor color() const { return color_; }
    // The dialog's title.
    void setTitle(const QString& title);

    // The open dialog, if any.
    QColorDialog* dialog() const { return dialog_; }

    QSize sizeHint() const override;

signals:
    void colorPreviewed(const QColor& color);
    void previewEnded();
    void colorEdited(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void openDialog();
    void finish(bool accepted);

    QColor color_{Qt::white};
    QString title_;
    QPointer<QColorDialog> dialog_;
    QColor original_;
    bool previewed_ = false;
};
