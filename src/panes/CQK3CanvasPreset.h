#pragma once
#include <cstdint>

#include "CCanvasInfo.h"
#include "CColouredPaperInfo.h"

// A paper for a painting: the canvas settings and the coloured paper that
// go with them. The new-painting pane keeps one for the painting it will
// make, and the canvas picker and the canvas preset manager hand theirs
// over. A plain value, as the two records in it are: the paper texture and
// the coloured-paper image are shared, not owned, so whoever gave them
// keeps them alive while the preset is in use. The canvas settings' own
// coloured-paper pointer is left null in the record; a user attaches the
// preset's coloured paper to a copy when handing the settings on.
class CQK3CanvasPreset
{
public:
    CQK3CanvasPreset() = default;

    CCanvasInfo& CanvasInfo() { return m_ciCanvasInfo; }
    const CCanvasInfo& CanvasInfo() const { return m_ciCanvasInfo; }
    CColouredPaperInfo& ColouredPaperInfo() { return m_cpColouredPaper; }
    const CColouredPaperInfo& ColouredPaperInfo() const { return m_cpColouredPaper; }

    // Takes another preset's paper: 6 for none, else 0.
    [[nodiscard]] long InitialiseFromPreset(const CQK3CanvasPreset* preset);
    // Takes the canvas settings and the coloured paper (the default one for
    // none): 6 without canvas settings, else 0.
    [[nodiscard]] long InitialiseFromCanvasInfo(const CCanvasInfo* info,
                                                const CColouredPaperInfo* paper);

    // The settings with this preset's coloured paper attached, for handing
    // on (valid while the preset lives).
    CCanvasInfo AttachedCanvasInfo();

private:
    CCanvasInfo m_ciCanvasInfo;
    CColouredPaperInfo m_cpColouredPaper;
};
