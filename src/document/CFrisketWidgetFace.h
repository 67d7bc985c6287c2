#pragma once
#include <cstdint>

#include "gCRPoint.h"

class gCStream;

// A stencil's mode and whole placement, as a script records it: origin
// (centre minus the document's centre) and pin offset in document units,
// rotation in turns, ruler length in document units, the ruler's two units.
struct SFrisketPlacement
{
    uint32_t m_nUniqueID = 0;
    int32_t m_nMode = 0;
    gCRPoint m_ptOrigin;
    float m_rScale = 1.0f;
    float m_rRotation = 0.0f;
    float m_rAspect = 1.0f;
    int32_t m_fFlipX = 0;
    int32_t m_fFlipY = 0;
    int32_t m_fInvert = 0;
    float m_rRulerLength = 350.0f;
    int32_t m_nUnit01 = 0;
    int32_t m_nUnit23 = 1;
    gCRPoint m_ptPin;
};

// A stencil as the document's history calls it. The canvas guides'
// CFrisketWidget derives from it; the history finds the stencils through the
// interface (msgFrisketCount, msgFrisketAtIndex), which holds them.
class CFrisketWidgetFace
{
public:
    // The stencil block's tag; it is followed by the 64-bit length of its
    // items.
    static constexpr uint32_t kBlockTag = 0xFF003800u;

    virtual ~CFrisketWidgetFace() = default;

    // Writes the stencil block at the stream's position: tag, length, then
    // its items, the source image among them only when withImage is non-zero
    // (a transform needs the placement alone). 0 or the first write error.
    [[nodiscard]] virtual long SaveData(gCStream& stream, long withImage) = 0;
    // Reads a block SaveData wrote, `length` bytes from the stream's
    // position.
    [[nodiscard]] virtual long LoadData(gCStream& stream, int64_t length) = 0;
    // Names the stencil in scripts, undo records and the toolbox; unique for
    // the document.
    virtual uint32_t UniqueID() const = 0;

    // Shown on the canvas (non-zero) or hidden.
    virtual long IsVisible() const = 0;
    virtual void SetVisibility(long visible) = 0;
    // Set by the stencil manager while it hides stencils for a while: the
    // stencil is to be shown again afterwards.
    virtual long RememberedVisibility() const = 0;
    virtual void SetRememberedVisibility(long remembered) = 0;
    // Draws its contents again from its source and placement.
    virtual long RebuildContents(long flag) = 0;
    // Its pin widget comes to the front, or is hidden.
    virtual void BoostPin() = 0;
    virtual void HidePin() = 0;
    // Gives the stencil an id (a stencil made again takes the id it had).
    virtual void SetUniqueID(uint32_t id) = 0;
    // The stencil goes: its manager drops and deletes it.
    virtual long DeleteMe(long flag) = 0;
    // --- As a script records it ---
    // Its kind: 0 an image mask, 1 a ruler, 2 a shape, -1 none; and its
    // mode and whole placement.
    virtual long Type() const { return -1; }
    virtual SFrisketPlacement Placement() const { return SFrisketPlacement(); }
};

// The request of msgFrisketById: the id in, the stencil out (null when no
// stencil has it).
struct SFrisketById
{
    uint32_t m_nID = 0;
    CFrisketWidgetFace* m_pWidget = nullptr;
};

// The request of msgFrisketAtIndex: the index in, the stencil out (null when
// the index is out of range).
struct SFrisketAtIndex
{
    int32_t m_nIndex = 0;
    CFrisketWidgetFace* m_pWidget = nullptr;
};

// The request of msgMakeFrisketFromLayer.
struct SFrisketFromLayer
{
    int32_t m_nLayer = 0;
    int32_t m_nReserved = 0;
    CFrisketWidgetFace* m_pWidget = nullptr;
    int32_t m_nFlag = 0;
};
