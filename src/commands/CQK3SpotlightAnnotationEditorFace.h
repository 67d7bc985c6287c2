#pragma once
#include <cstdint>

class CWidget;
class gCCmdTarget;

// The editor of a canvas highlight in a script being recorded, as the UI
// manager keeps it: made once through the script library's maker, set up,
// then shown for each highlight the author places.
class CQK3SpotlightAnnotationEditorFace
{
public:
    virtual ~CQK3SpotlightAnnotationEditorFace() = default;
    // 0, or the failure; a failed editor is not used again.
    [[nodiscard]] virtual long SetupRoot(gCCmdTarget* target, CWidget* parent, int64_t value) = 0;
    // Shows the editor over the highlight of the record (the script
    // library's spotlight record, read at once). 0 or the failure.
    [[nodiscard]] virtual long ShowEditor(const void* spotlight) = 0;
    virtual void HideEditor(long redraw) = 0;
};
