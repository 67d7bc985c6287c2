#pragma once
#include <cstdint>
#include <utility>

#include "gCFRef.h"
#include "gCString.h"

class CCanvasInfo;

// The description of a painting as a whole: its size in cells, its name and
// file, whether it changed since it was saved, the tracing image it starts
// with, the canvas settings it is made with, and the resolution and unit its
// size is shown in. One lives in the backbone for the open painting; others
// are made briefly to ask for a new painting or a small preview canvas. It
// is never copied whole: whoever needs another painting's values copies the
// fields it needs.
struct CProjectInfo
{
    CProjectInfo() = default;
    // The strings are copied; the canvas info is borrowed, never copied or
    // freed. An empty name stays empty.
    CProjectInfo(long width, long height, gCString name, gCString tracingFile, CCanvasInfo* canvasInfo)
        : m_nWidth(int32_t(width)), m_nHeight(int32_t(height)), m_csName(std::move(name)),
          m_csTracingFile(std::move(tracingFile)), m_pCanvasInfo(canvasInfo)
    {
    }
    // A size and canvas settings only, for a preview canvas or a new
    // painting without a name of its own.
    CProjectInfo(int32_t width, int32_t height, CCanvasInfo* canvasInfo)
        : m_nWidth(width), m_nHeight(height), m_pCanvasInfo(canvasInfo)
    {
    }
    CProjectInfo(const CProjectInfo&) = delete;
    CProjectInfo& operator=(const CProjectInfo&) = delete;
    virtual ~CProjectInfo() = default;

    int32_t m_nWidth = 800;
    int32_t m_nHeight = 600;
    // The painting's name as shown; the save proposes it as the file's name
    // while the painting has no file. "%%%" reads as no text.
    gCString m_csName = gCString(u"%%%");
    // The file the painting is saved in; an empty reference when it has none
    // yet.
    gCFRef m_refFile;
    // 1 when it changed since it was made, opened or saved.
    int32_t m_fModified = 0;
    // The full path of the tracing image; empty for none. The canvas empties
    // it when the file is there but cannot be read.
    gCString m_csTracingFile;
    // Null for the layer stack's default canvas settings; not owned.
    CCanvasInfo* m_pCanvasInfo = nullptr;
    // Dots per inch.
    float m_rResolution = 72.0f;
    // The unit the size is shown in: 0 pixels, 1 inches, 2 millimetres,
    // 3 centimetres.
    int32_t m_nUnits = 0;
    // The painting file's second name.
    gCString m_csSecondName;
    // How many earlier generations of the painting file lie beside it; its
    // own field, so that counting them leaves the unit alone.
    int32_t m_nGenerationCount = 0;
};
