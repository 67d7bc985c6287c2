#pragma once
#include <cstdint>

class CCanvasInfo;

// The description of a painting as the document reads it: the document's
// size in cells and its canvas settings. The application panes own the rest
// of the description; creation and the resize replay read and update these
// three fields only.
struct CProjectInfo
{
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    // Null for none; not owned.
    CCanvasInfo* m_pCanvasInfo = nullptr;
};
