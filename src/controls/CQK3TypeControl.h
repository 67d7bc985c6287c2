#pragma once
#include <memory>
#include <vector>

#include "CQK3ChoiceCellsControl.h"

class CQK2Button;
class CTextList;
class gCImageList;

// Every choice of a short text list at once, as equal cells side by side on
// a skinned bar with separators; the chosen cell shows the bar's highlight.
// A click on a cell makes it the value and reports its index (a 32-bit real
// at the value's address, msgControlValueChanged); a right click on the bar
// offers the whole list as a popup menu. Cells show a picture of the image
// list, or the choice's text. At most kMaxChoices: a longer list leaves the
// bar empty, and its owner offers a popup list instead.
class CQK3TypeControl : public CQK3ChoiceCellsControl
{
public:
    static constexpr int32_t kBarID = 130401;
    static constexpr int32_t kLabelID = 130402;
    static constexpr int32_t kNameID = 130403;
    static constexpr int32_t kSeparatorID = 130404;
    static constexpr int32_t kImageCellID = 130410;
    static constexpr int32_t kCellImageID = 130411;
    static constexpr int32_t kTextCellID = 130412;
    static constexpr int32_t kCellTextID = 130413;
    static constexpr int32_t kSkinID = 130003;

    CQK3TypeControl() { m_nKind = kKindType; }

    // The creator is the address of a CQK3TypeControlData: 6 without one,
    // 24 without the text list or the bar, else 0.
    long LocalSetup(int64_t creator) override;
    // The bar's skin across its width; the highlight hidden until a value
    // is set. 0, 24 without the skin.
    long RebuildContents(long redraw) override;
    long ResetAnimations() override { return 0; }
    // A new size only rebuilds the skin: the cells keep their widths.
    long UpdateForSizeChange(long redraw) override { return RebuildContents(redraw); }
    // The highlight takes the panel colour (a dull one as light grey).
    long UpdateCustomColourItems(CPixel colour, long redraw) override;

    // Builds a cell for each choice (null lists: the control's own): 0, or
    // 24 when a list is missing or a cell cannot be made.
    long CreateBarContents(CTextList* list, gCImageList* images);
    // Marks the cell of the index chosen, telling nobody: nothing when no
    // cell has the index.
    void UpdateValue(long index, long redraw) override;

    long CellCount() const { return long(m_aButtons.size()); }
    CWidget* Bar() const { return m_pBar; }

    CWidget* m_pBar = nullptr;

private:
    // A cell for choice j at x, w wide: 0 or 24.
    long AddCell(CTextList* list, gCImageList* images, long j, int32_t x, int32_t w);
};
