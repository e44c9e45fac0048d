#pragma once

#include "document/EditorModel.h"
#include "platform/Preferences.h"
#include "support/EditorFixtures.h"
#include "support/TestSupport.h"
#include "workspace/editor/EditorView.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

// A shown editor window on an in-memory model, in English.
class WorkspaceFixture : public ::testing::Test {
protected:
    WorkspaceFixture();
    ~WorkspaceFixture() override;

    // Adds photos so that the set reads in the order of `names`; the first is selected.
    QList<PhotoItem> addPhotos(const QStringList& names);
    // One undo step that changes the current photo's settings.
    void edit(const std::function<void(FrameSettings&)>& change);

    // A widget of the window or of one of its dialogs, by object name.
    template <typename T = QWidget>
    T* find(const QString& name) const
    {
        return view->findChild<T*>(name);
    }
    // Lets closed dialogs go away.
    static void flushDeletes();

    ScopedLanguage english{QStringLiteral("en")};
    std::shared_ptr<FakePreviewSource> previews = std::make_shared<FakePreviewSource>();
    std::unique_ptr<EditorView> view;
    EditorModel* model = nullptr;
    WorkspaceState* state = nullptr;
};
