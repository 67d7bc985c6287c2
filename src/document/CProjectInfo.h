#pragma once
#include <cstdint>

#include "gCFRef.h"
#include "gCString.h"

class CCanvasInfo;

// The description of a painting as the document and the canvas read it: the
// document's size in cells, the tracing image's path, the resolution and unit
// the size was chosen in, its canvas settings, and the name and file the
// painting file's operations read and fill. The application panes own the
// rest of the description.
struct CProjectInfo
{
    CProjectInfo() = default;
    CProjectInfo(int32_t width, int32_t height, CCanvasInfo* canvasInfo)
        : m_nWidth(width), m_nHeight(height), m_pCanvasInfo(canvasInfo)
    {
    }

    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    // Null for none; not owned.
    CCanvasInfo* m_pCanvasInfo = nullptr;
    // The full path of the tracing image; empty for none. The canvas empties
    // it when the file is there but cannot be read.
    gCString m_csTracingPath;
    // Dots per inch; 72 for a new painting.
    float m_rDPI = 72.0f;
    // The unit the size is shown in: 0 pixels, 1 inches, 2 millimetres,
    // 3 centimetres.
    int32_t m_nUnits = 0;
    // The painting's name as shown, its second name and the file it is
    // saved in (an empty reference when it has none yet), and whether it
    // changed since it was saved. The backbone keeps them; the document
    // does not read them.
    gCString m_csName = gCString(u"%%%");
    gCString m_csSecondName;
    gCFRef m_frFile;
    int32_t m_fModified = 0;
    // How many earlier generations of the painting file lie beside it; its
    // own field, so that counting them leaves the unit alone.
    int32_t m_nGenerationCount = 0;
};
