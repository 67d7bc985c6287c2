#pragma once

#include "gCCmdTarget.h"

// A thin wrapper over the system's font panel (the dialog service's), which
// stays open beside the application. It keeps the command target it was
// started for; it reads no font from the panel and fills no font record.
class gCFontDialog : public gCCmdTarget
{
public:
    // A font description that none of the operations reads or fills.
    struct gCFontDefinition
    {
    };

    gCFontDialog() = default;
    ~gCFontDialog() override;

    // 6 without a record, else 0; fills nothing.
    [[nodiscard]] long GetFont(gCFontDefinition* definition);
    // Does nothing; 0.
    [[nodiscard]] long CallFontDialog(gCFontDefinition* definition);
    // Keeps the target and shows the panel when it is not visible. 0, or 24
    // when it cannot be shown.
    [[nodiscard]] long StartModelessFontDialog(gCCmdTarget* target, gCFontDefinition* definition);
    // 1 while the panel is visible, else 0.
    long IsModelessFontDialogOpen();
    // Hides the panel when it is visible. 0, or 24 when it cannot be
    // hidden.
    [[nodiscard]] long EndModelessFontDialog();

    gCCmdTarget* Target() const { return m_pTarget; }

private:
    gCCmdTarget* m_pTarget = nullptr;
};
