#pragma once

#include "signature/HandwritingFinish.h"
#include "signature/ReferenceCanvasView.h"

#include <QColor>
#include <QFuture>
#include <QObject>
#include <QTimer>

// The signature studio's model: the drawing surface and the user's tool
// choices. Writing a choice only publishes it; `applyTool` turns the choices
// into the canvas's tool and Draw or Move set-up and refreshes the finish
// preview, which follows drawing changes 38 ms after the last one.
class HandwritingController : public QObject {
    Q_OBJECT
public:
    HandwritingController(const QImage& background, double focusY, QObject* parent = nullptr);
    ~HandwritingController() override;

    // The drawing surface; the studio places it in its layout (which then owns it).
    ReferenceCanvasView* workspace() const { return workspace_; }

    QString pen() const { return pen_; }
    void setPen(const QString& pen);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    double width() const { return width_; }
    void setWidth(double width);
    bool moving() const { return moving_; }
    void setMoving(bool moving);
    HandwritingFinish finish() const { return finish_; }
    void setFinish(HandwritingFinish finish);

    // The tool a pen name gives; any name but the five gives the fountain pen.
    static InkTool toolFor(const QString& pen, const QColor& color, double width);

    void applyTool();

    // The final overlay at the reference's size, or a null image when no ink
    // is left. The async form renders a copy of the drawing off the GUI thread.
    QImage rendered() const;
    QFuture<QImage> renderedAsync() const;

    // How many previews were rendered (the debounce is observable in tests).
    int previewRenderCount() const { return previewRenders_; }
    static constexpr int previewDelayMs = 38;

signals:
    void penChanged();
    void colorChanged();
    void widthChanged();
    void movingChanged();
    void finishChanged();

private:
    void refreshEffect(bool immediate);
    void renderPreview();

    ReferenceCanvasView* workspace_;
    QString pen_ = QStringLiteral("fountain");
    QColor color_ = Qt::black;
    double width_ = 6;
    bool moving_ = false;
    HandwritingFinish finish_ = HandwritingFinish::color;
    QTimer effectTimer_;
    int previewRenders_ = 0;
};
