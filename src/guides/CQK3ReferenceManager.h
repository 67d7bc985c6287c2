#pragma once
#include <cstdint>

#include "CQK3ReferenceManagerFace.h"
#include "CQK3UIBaseObject.h"
#include "gCArray.h"

class CImage;
class CQK2Reference;
class CQK3ReferencePanelFace;
class gCStream;

// The document's reference panels, in the order they were made or loaded:
// their positions are the indexes that scripts and the painting file use.
// It makes panels from a picture the user chooses, from a stream or an
// image, and from the blocks of a painting file; removes them one by one
// or all together; shows and hides them; finds them by position and by
// unique id; and hands canvas changes on to them.
//
// A removed panel is hidden, and the UI manager deletes it once its hide
// completes; the panels still listed are deleted with the list.
//
// Interface thread only.
class CQK3ReferenceManager : public CQK3UIBaseObject, public CQK3ReferenceManagerFace
{
public:
    // What the failures are told with: no picture in the file, no file
    // dialog, no panel made, no file object.
    static constexpr long kNotAnImageText = 0xB2D05EEE;
    static constexpr long kDialogFailedText = 0xB2D05EF0;
    static constexpr long kNotMadeText = 0xB2D05EF2;
    static constexpr long kNoFileText = 0xB2D05EF7;
    // The command the chosen picture goes round as.
    static constexpr uint32_t kCreateFromStreamCommand = 0xB2DFA1C6;
    // The file kind whose dialog chooses the picture.
    static constexpr long kPictureKind = 0xFF004102;

    CQK3ReferenceManager() = default;
    // Deletes the panels still listed.
    ~CQK3ReferenceManager() override;

    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;

    // --- The face ---
    void UpdateSubCanvasReferences(CCanvas* canvas, const gCRect& rect, long redraw) override;
    void UpdateSubCanvasResizeCanvas(CCanvas* canvas) override;
    [[nodiscard]] long LoadReferenceImage(gCStream* stream, long flag) override;
    long SetReferenceVisibility(long visible, long position, long = 0) override;
    long CreateScrapReference(CRefImageInfo* info, long = 0) override;
    long CreateSubCanvasReference(CRefImageInfo* info, long = 0) override;
    long ReferenceCount() const override { return m_aPanels.GetSize(); }
    long DeletePanels() override;

    // --- Making and removing ---
    long CreateReferenceImage(CRefImageInfo* info, long flag);
    long CreateReferenceImage(CImage* image, long flag);
    long LoadReferenceImageFromProjectFile(gCStream* stream, int64_t length, long kind);
    // The panel (null: every panel) hidden and taken off the list.
    long RemoveReferenceImage(CQK2Reference* panel, long hide);
    // The canvas passes that answer a code: the first failure ends them.
    long PassCanvasUpdate(CCanvas* canvas, const gCRect& rect, long redraw);
    long PassCanvasResize(CCanvas* canvas);

    // --- Lookups ---
    CQK2Reference* ReferenceByIndex(long position) const;
    long ReferenceIndex(const CQK3ReferencePanelFace* panel) const override;
    CQK2Reference* ReferenceByUID(int32_t id) const;
    CQK2Reference* ReferenceByLastUID(uint32_t id) const;

    gCArray<CQK2Reference*> m_aPanels;

private:
    // Appends a panel that showed, and tells the interface.
    void Adopt(CQK2Reference* panel);
};
