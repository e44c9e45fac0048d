/*
 * Builds, for each workspace test, a shown and active editor window on an in-memory model that
 * loads previews through a fake source. It also provides helpers that add photos, make one
 * undoable settings edit, and run deferred deletes. The window's one-time enlargement flag is set
 * for the test's lifetime and removed after the view is destroyed.
 */
#include "WorkspaceFixture.h"

WorkspaceFixture::WorkspaceFixture()
{
    // No one-time enlargement moving the test window about.
    Preferences::shared().setValue(PreferenceKey::windowSized, true);
    view = std::make_unique<EditorView>(std::make_unique<EditorModel>(false, testOptions(previews)));
    model = &view->model();
    state = &view->state();
    // A fixed 1200x760 size keeps layout-based checks, such as inspector widths and sampled
    // pixels, the same from run to run.
    view->resize(1200, 760);
    view->show();
    QApplication::setActiveWindow(view.get());
    // Tests send mouse and drag events, which need the window active; a failed activation is
    // reported but does not stop the test.
    EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
}

WorkspaceFixture::~WorkspaceFixture()
{
    view.reset();
    Preferences::shared().remove(PreferenceKey::windowSized);
}

QList<PhotoItem> WorkspaceFixture::addPhotos(const QStringList& names)
{
    QList<PhotoItem> items;
    for (const QString& name : names)
        items.append(makePhoto(name));
    // All items go to the model in a single `append` call.
    model->append(items);
    return items;
}

void WorkspaceFixture::edit(const std::function<void(FrameSettings&)>& change)
{
    // The checkpoint comes before the update, so the change is recorded as exactly one undo step.
    model->checkpoint();
    FrameSettings settings = model->current()->settings;
    change(settings);
    model->update(settings);
}

void WorkspaceFixture::flushDeletes()
{
    // Deferred deletes are not run by `processEvents` alone, so they are sent explicitly first;
    // the second call handles whatever those deletions posted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
