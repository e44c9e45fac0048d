/*
 * Implements the WorkspaceState members that are not inline: the tool setter that reports the old
 * value, the snapshot setter, and the mapping between frame settings and the placement controls.
 */
#include "ui/WorkspaceState.h"

#include "document/EditorModel.h"

#include <array>

WorkspaceState::WorkspaceState(QObject* parent)
    : QObject(parent)
{
}

void WorkspaceState::assign(std::optional<EditorTool>& field, const std::optional<EditorTool>& value,
                            void (WorkspaceState::*signal)(const std::optional<EditorTool>&))
{
    if (field == value)
        return;
    const std::optional<EditorTool> old = field;
    field = value;
    // The old value is copied before the write so the signal can still carry it.
    emit(this->*signal)(old);
}

void WorkspaceState::setToolEntry(const std::optional<ToolEntry>& v)
{
    // Snapshots have no equality; a write always notifies.
    toolEntry_ = v;
    emit toolEntryChanged();
}

WorkspaceState::Placement WorkspaceState::placement(const FrameSettings& settings)
{
    Placement p;
    for (std::size_t i = 0; i < stockWhitespace.size(); ++i) {
        // Exact double comparison: scale 0.6 with y 0.15 gives moreAbove, but any slightly
        // different value stays free.
        if (settings.y == stockWhitespace[i].y && settings.scale == stockWhitespace[i].scale) {
            p.whitespace = static_cast<WhitespaceLayout>(i);
            break;
        }
    }

    constexpr std::array<double, 3> cells{-1, 0, 1};
    const auto index = [&](double v) {
        for (int i = 0; i < 3; ++i)
            if (v == cells[i])
                return i;
        return -1;
    };
    const int column = index(settings.x);
    const int row = index(settings.y);
    // Row-major: x 1 and y -1 give column 2, row 0, cell 2; the centre 0,0 gives 4.
    p.quickPosition = column < 0 || row < 0 ? -1 : 3 * row + column;
    return p;
}

void WorkspaceState::setPlacement(const Placement& p)
{
    setWhitespace(p.whitespace);
    setQuickPosition(p.quickPosition);
}

void WorkspaceState::applyToSet(EditorModel& model)
{
    if (model.photos().size() < 2)
        return;
    model.applyToAll();
    setApplyFeedback(applyFeedback() + 1);
}
