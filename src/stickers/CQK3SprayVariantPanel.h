#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "CQK2Button.h"
#include "CQK3Pane.h"
#include "gCPoint.h"
#include "gCString.h"

class CImage;
class CImage8;
class CImageBase;
class CTextList;
class CTimeStep;
class CToolBase;

// The floating panel that edits the sticker spray's variation grid: one pip
// per parameter (row) and input (column), each a clockwise pie of the
// cell's amount, green for positive and red for negative, changed by a
// vertical drag. Row and column labels open menus that set, clear or invert
// a whole row or column; a hover overlay names the cell and its amount.
//
// The panel keeps no amounts: every read and write goes cell by cell to
// the current tool through the backbone (0xFF001101), and the same message
// coming back from someone else redraws the cell.
class CQK3SprayVariantPanel : public CQK3Pane
{
public:
    static constexpr int32_t kPanelID = 122000;
    static constexpr int32_t kOptionsID = 122001;
    static constexpr int32_t kNoteID = 122002;
    static constexpr int32_t kGridHostID = 122010;
    static constexpr int32_t kOverlayAreaID = 122011;
    static constexpr int32_t kGridFrameID = 122012;
    static constexpr int32_t kPipMaskID = 122015;
    // The round gloss mask each pip's amount is overlaid with.
    static constexpr int32_t kPipGlossID = 130043;
    static constexpr int32_t kCellID = 122016;
    static constexpr int32_t kAmountID = 122017;
    static constexpr int32_t kRowAreaID = 122020;
    static constexpr int32_t kColumnAreaID = 122021;
    static constexpr int32_t kRowLabelID = 122025;
    static constexpr int32_t kRowLabelTextID = 122026;
    static constexpr int32_t kColumnLabelID = 122028;
    static constexpr int32_t kColumnLabelTextID = 122029;
    static constexpr int32_t kCloseBoxID = 119205;
    static constexpr int32_t kOverlayTextID = 112017;
    static constexpr int32_t kOptionsLook = 130050;
    static constexpr int32_t kParameterList = 50180;
    static constexpr int32_t kInputList = 50190;
    static constexpr int32_t kLabelMenu = 112035;
    static constexpr int32_t kPipMenu = 112036;
    static constexpr int32_t kOptionsMenu = 112037;
    // The menus' items.
    static constexpr uint32_t kItemPromptAll = 0xB2D05F6Fu;
    static constexpr uint32_t kItemClearAll = 0xB2D05F70u;
    static constexpr uint32_t kItemInvertAll = 0xB2D05F71u;
    static constexpr uint32_t kItemPromptCell = 0xB2D05F72u;
    static constexpr uint32_t kItemClearCell = 0xB2D05F73u;
    static constexpr uint32_t kItemInvertCell = 0xB2D05F74u;
    static constexpr uint32_t kItemDefaults = 0xB2D05F76u;
    static constexpr uint32_t kItemTiltDefaults = 0xB2D05F77u;
    // The custom records a menu carries: the clicked column's and row's ids.
    static constexpr uint32_t kColumnKey = 0xB2DFA1D8u;
    static constexpr uint32_t kRowKey = 0xB2DFA1D9u;
    static constexpr uint32_t kPromptTitle = 0xB2D05F75u;
    static constexpr long kCmdToggle = 0xB2DFA0AB;
    static constexpr long kCmdShowStringPrompt = 0xB2DFA190;
    // The overlay's ring and its three labels: row name, column name, value.
    static constexpr uint32_t kRingID = 0x72696E67u;      // 'ring'
    static constexpr uint32_t kBaseLabelID = 0x72426173u; // 'rBas'
    static constexpr uint32_t kTestLabelID = 0x72547374u; // 'rTst'
    static constexpr uint32_t kValueLabelID = 0x7256616Cu; // 'rVal'
    static constexpr uint32_t kOverlayColour = 0xFF343434u;
    // The tool type of the sticker spray.
    static constexpr long kSprayType = 4920;
    // The messages of the spray's grid and defaults.
    static constexpr uint32_t msgVariantAmount = 0xFF001101u;
    static constexpr uint32_t msgResetVariant = 0xFF0010FAu;

    // One cell's amount as the spray reads and writes it.
    struct SVariantAmount
    {
        int32_t m_nRow = 0;
        int32_t m_nColumn = 0;
        float m_rAmount = 0.0f;
        int32_t m_fNotify = 1;
    };

    // One pip: the button on a cell widget, which knows its row and column
    // and draws the amount through the shared pip mask.
    class CPipControl : public CQK2Button
    {
    public:
        CPipControl();
        // Follows the pointer while the button is down: past a 3-pixel
        // threshold every pixel upwards adds 0.01 to the cell, held to -1..1.
        // A press without movement changes nothing. 0.
        long DragProc(gCPoint press);
        // Draws the amount into the cell's amount image: nothing when the
        // image is not the mask's size. 0.
        long SetValue(float amount, long redraw);
        // Hides the amount. 0.
        long SetEmptyDent(long redraw);
        // The amount image's widget, or null.
        CWidget* AmountWidget() const;

        int32_t m_nRow = -1;
        int32_t m_nColumn = -1;
        // The shared 8-bit pip mask every pip is drawn through (pool owned).
        static inline CImage8* m_imPip = nullptr;
    };

    CQK3SprayVariantPanel();
    ~CQK3SprayVariantPanel() override;
    CQK3SprayVariantPanel(const CQK3SprayVariantPanel&) = delete;
    CQK3SprayVariantPanel& operator=(const CQK3SprayVariantPanel&) = delete;

    // --- The pane's operations ---
    // 24 without the grid host or the overlay area, 22 without the grid
    // frame or the title bar, 5 without a text list, the pip mask or memory.
    long LocalSetup(int64_t value) override;
    long ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag) override;
    long HandleLocalPopupSelection(long menu, long item) override;
    long DoPostShowOperations() override;

    // --- Its own ---
    // Shows the pips with the tool's amounts (active) for the spray, else
    // empty and inactive with the note. 22 without the grid.
    long SetControls(CToolBase* tool, long redraw);
    // The cell's pip shows the amount (held to -1..1), the overlay lights
    // on it. 22 without the grid.
    long SetSingleControl(float amount, long row, long column, long redraw);
    // The selected cells (an id of -1, or one not in its list: all) set to
    // the amount, or negated where they are not 0. Only cells that change
    // are written, and the last of them tells the tool to announce the
    // change. 0.
    long SetItemValues(float amount, long columnID, long rowID, long redraw);
    long InvertItemValues(long columnID, long rowID, long redraw);
    // Lights the overlay on the cell: its names and amount, the labels on
    // the side away from the nearer edge. 5 without the text lists.
    long BoostOverlay(long row, long column);
    // Which side the overlay's pointer lines and labels take. 22 without
    // the overlay or its ring.
    long SetDressLeft(long left, long length, long redraw);
    // The label's text and place. 22 without the label or its text.
    long SetRoRectText(long labelID, const gCString& text, long dx, long dy);
    // Writes an anti-aliased ring into the image's alpha (the values of an
    // 8-bit image). 5 when it has no pixels.
    static long AlphaCircle(CImageBase* image, float outer, float inner);
    long SetupTextBlocks();
    static long GridHeart(void* panel, CWidget* widget);
    // The item's index in list 50180 or 50190; -1 when absent or for
    // another list.
    long GetListIndexForID(long listID, long itemID) const;
    // A grey anti-aliased dot of radius 3.
    static void DrawSpot(CImage& image, long x, long y);

    // --- What tests and the overlay read ---
    CPipControl* Pip(long row, long column) const;
    long Rows() const { return m_nRows; }
    long Columns() const { return m_nColumns; }
    CWidget* Overlay() const { return m_pOverlay; }
    CWidget* Grid() const { return m_pGrid; }
    CWidget* GridFrame() const { return m_pGridFrame; }
    long LabelsLeft() const { return m_fLabelsLeft; }
    CQK2Button* FrameButton() const { return m_pFrameButton.get(); }
    CQK2Button* RowLabelButton(long index) const;
    CQK2Button* ColumnLabelButton(long index) const;
    // The text a label of the overlay shows.
    gCString OverlayText(uint32_t labelID) const;
    long PromptColumnID() const { return m_nPromptColumnID; }
    long PromptRowID() const { return m_nPromptRowID; }
    // The amount shown as the value label and the prompt show it:
    // × 100 rounded half away from zero.
    static long Percent(float amount);

private:
    long HandleButtonClick(CQK2Button* button);
    long HandleButtonRClick(CQK2Button* button);
    void ShowMenu(long menu, CWidget* anchor, long columnID, long rowID, bool zeroCell);
    void AskForAmount(long columnID, long rowID, const gCString& text);
    // The backbone's current tool when it is the spray, else null.
    CToolBase* CurrentSpray() const;
    float ReadAmount(long row, long column) const;
    long RefreshFromTool(long redraw);
    template <class Edit> long EditCells(long columnID, long rowID, long redraw, Edit edit);
    CWidget* OverlayLabel(uint32_t id) const;

    std::unique_ptr<CQK2Button> m_pFrameButton;
    CWidget* m_pGrid = nullptr;
    CWidget* m_pOverlay = nullptr;
    CTextList* m_pParameters = nullptr;
    CTextList* m_pInputs = nullptr;
    CWidget* m_pGridFrame = nullptr;
    int32_t m_nCellWidth = 0;
    int32_t m_nCellHeight = 0;
    std::vector<std::unique_ptr<CQK2Control>> m_aControls;
    std::unique_ptr<CTimeStep> m_pFade;
    int32_t m_fLabelsLeft = 1;
    CWidget* m_pRowArea = nullptr;
    CWidget* m_pColumnArea = nullptr;
    std::vector<std::unique_ptr<CQK2Button>> m_aRowButtons;
    std::vector<std::unique_ptr<CQK2Button>> m_aColumnButtons;
    int32_t m_nPromptColumnID = -1;
    int32_t m_nPromptRowID = -1;
    // The pips, row by row.
    std::vector<std::unique_ptr<CPipControl>> m_aPips;
    long m_nRows = 0;
    long m_nColumns = 0;
    // The overlay's opacity as last set.
    long m_nOverlayOpacity = 0;
    // The ids the open menu was shown for.
    int32_t m_nMenuColumnID = -1;
    int32_t m_nMenuRowID = -1;
    // The cell and value the test log last heard of.
    int32_t m_nLoggedRow = -1;
    int32_t m_nLoggedColumn = -1;
    int32_t m_nLoggedPercent = 0;
};

// The panel's maker, registered with the UI manager.
void RegisterSprayVariantPanel();
