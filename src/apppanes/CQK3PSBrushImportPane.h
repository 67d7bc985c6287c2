#pragma once
#include <cstdint>
#include <memory>

#include "CPSBrushImportFace.h"
#include "CPixel.h"
#include "CQK3ControlPane.h"
#include "gCArray.h"

class CQK2Button;
class CQK3ScrollBar;
class CWidget;
class gCFolderRef;

// The brushes of an image-editor brush file, one row each with its tip and
// name, from which the painter picks those that become sticker spray
// presets: on OK one preset file per chosen row goes into the category the
// tool presets pane shows (else the sticker spray collection's own folder),
// under the brush's name made safe as a file name and numbered when taken.
// Each file is written whole under a temporary name and then renamed, so a
// failed write leaves no broken preset behind. The pane is made for one
// file and goes when it hides.
//
// Interface thread only.
class CQK3PSBrushImportPane : public CQK3ControlPane
{
public:
    static constexpr int32_t kPanelID = 128800;
    static constexpr int32_t kPanelStateID = int32_t(0xFF003E9B);
    static constexpr int32_t kMinimumHeight = 160;
    static constexpr int32_t kShadedAreaID = 150299;
    static constexpr int32_t kScrollBarID = 128810;
    static constexpr int32_t kListAreaID = 128811;
    static constexpr int32_t kListContentsID = 128812;
    static constexpr int32_t kRowID = 128820;
    static constexpr int32_t kRowTipID = 128821;
    static constexpr int32_t kRowNameID = 128822;
    static constexpr int32_t kRowButtonID = 128823;
    static constexpr int32_t kRowHighlightID = 128824;
    static constexpr float kRowRolloverOpacity = 220.0f;
    // Rows stand in light grey on panels darker than this.
    static constexpr float kDarkestPanel = 0.2f;
    static constexpr uint32_t kDarkPanelRowColour = 0xFFD0D0D0u;
    static constexpr uint32_t kFailedText = 0xB2D05EF2;
    static constexpr uint32_t kPresetSuffixText = 283;
    static constexpr long kStickerSprayCommand = 0xB2DFA07A;
    static constexpr long kToolPresetsPanel = 112160;
    static constexpr uint32_t kPresetsChanged = 0xFF000034;
    // Numbered names go up to this.
    static constexpr long kLastNumber = 499;

    CQK3PSBrushImportPane();
    ~CQK3PSBrushImportPane() override;

    // --- The pane's hooks ---
    // 24 without the brush file reader, the list area or its contents, or
    // when the scroll bar cannot be bound; else 0.
    long SetupContents(int64_t value) override;
    // The value is the address of the chosen file's reference: 6 without
    // one; else 0 (a file that cannot be read is reported and what was read
    // of it listed), or the failure to name the unnamed brushes.
    long PrepareForShow(long animate, long redraw, int64_t value) override;
    long ProcessContentData(uint32_t code, const void* data, int64_t value, long flag) override;
    // Control-A chooses every row, Control-D none (2); other keys 0.
    long HandleLocalKey(void* pane, CWidget* widget, CWidget*& handled, uint32_t key) override;
    long HandleLocalButtonClick(CQK2Control* control, int64_t value) override;
    long UpdateLocalPanelStyle(CPixel colour) override;
    long ContentsResized() override;
    // OK writes the chosen rows' presets; the pane hides either way.
    long CloseModalPane(long result) override;

    // --- The list ---
    long UpdateListContents(long unused);
    void SetActiveState(CQK2Control* row, long on, long redraw);
    static bool IsSelected(const CQK2Control* row);
    long RowCount() const { return m_aRowButtons.GetSize(); }
    CQK2Button* RowButton(long index) const { return m_aRowButtons[index]; }
    const CPSBrushImportFace::CBrushRecords& Brushes() const { return m_aBrushes; }

    // The file name of a brush's preset, without the suffix: the name with
    // backslashes, then any of / ? . % | < > : " trimmed from both ends, and
    // what could still lead out of the folder (a separator, "..", a NUL or
    // a control character) replaced inside it.
    static gCString PresetFileName(const gCString& brushName);
    // Writes one preset for the row's brush into the folder: 0, or the
    // failure (24 when every numbered name is taken).
    long WriteBrushPreset(CStickerGun* gun, long index, gCFolderRef& folder);

    gCArray<CQK2Button*> m_aRowButtons;
    CWidget* m_pListArea = nullptr;
    CWidget* m_pListContents = nullptr;
    CQK3ScrollBar* m_pScrollBar = nullptr;
    CPSBrushImportFace::CBrushRecords m_aBrushes;
    std::unique_ptr<CPSBrushImportFace> m_pReader;

private:
    void DeleteRows();
    void RedrawList();
};
