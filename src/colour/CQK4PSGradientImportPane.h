#pragma once
#include <cstdint>

#include "CGradientManager.h"
#include "CQK3ControlPane.h"
#include "CQK4PSGradientImportSetup.h"
#include "gCArray.h"

class CQK2Button;
class CQK3ScrollBar;
class CWidget;

// The list of the gradients an image editor's gradient file holds, from
// which the painter picks one (for the gradient editor or a gradient
// control) or several (to import into the gradient collection). Each row
// shows the gradient's strip and name with a choice button at its left; OK
// hands the chosen gradients, in list order, to the asking object as an
// array of gradient pointers, which it copies before it returns. The pane is
// made for one request and goes when it hides.
//
// Interface thread only.
class CQK4PSGradientImportPane : public CQK3ControlPane
{
public:
    static constexpr int32_t kPanelID = 151000;
    static constexpr int32_t kMinimumHeight = 160;
    // The shaded ground.
    static constexpr int32_t kShadedAreaID = 150299;
    // The list: its scroll bar, the clipping viewport and the content the
    // rows go into.
    static constexpr int32_t kScrollBarID = 128810;
    static constexpr int32_t kViewportID = 128811;
    static constexpr int32_t kContentID = 128812;
    // A row, its strip, its name, its choice button and the button's mark
    // (image 0 not chosen, 1 chosen; user datum 0 the state).
    static constexpr int32_t kRowID = 151001;
    static constexpr int32_t kRowPreviewID = 151003;
    static constexpr int32_t kRowNameID = 151004;
    static constexpr int32_t kRowButtonID = 128823;
    static constexpr int32_t kRowMarkID = 128824;
    // The row buttons brighten less under the pointer than a plain button.
    static constexpr float kRowRolloverOpacity = 220.0f;
    // A row without a name is its strip's height and this much.
    static constexpr long kUnnamedRowMargin = 20;
    static constexpr long kUnnamedRowWithoutPreview = 10;
    // The rows' tint stands in grey for colours darker than this.
    static constexpr float kDarkestTint = 0.2f;
    // What a file that cannot be opened is reported with.
    static constexpr long kOpenFailedCode = 16;
    static constexpr uint32_t kOpenFailedText = CGradientManager::kOwnFileFailedText;

    CQK4PSGradientImportPane();
    ~CQK4PSGradientImportPane() override;

    // --- The pane's hooks ---
    // The record (a CQK4PSGradientImportSetup's address) names the file and
    // how many gradients may be chosen; the list is read and built. 6
    // without a record, else 0 (a file that cannot be read is reported).
    long PrepareForShow(long animate, long redraw, int64_t value) override;
    // 24 without the viewport or the content, or when the scroll bar cannot
    // be bound; else 0.
    long SetupContents(int64_t value) override;
    long ProcessContentData(uint32_t code, const void* data, int64_t value, long flag) override;
    // With several choices allowed, Ctrl+A chooses every row and Ctrl+D
    // none (2); any other key 0.
    long HandleLocalKey(void* pane, CWidget* widget, CWidget*& handled, uint32_t key) override;
    // The choice buttons of the rows (0); other controls 0 as well.
    long HandleLocalButtonClick(CQK2Control* control, int64_t value) override;
    long ContentsResized() override;
    long UpdateLocalPanelStyle(CPixel colour) override;
    // On OK, with rows listed, the chosen gradients go to the target
    // (msgGradientsChosen, even an empty array); the pane hides either way.
    long CloseModalPane(long result) override;

    // The rows made again from the gradients, none chosen. 0.
    long UpdateListContents();
    // Chooses or unchooses a row (its button locked and its mark shown).
    void SetActiveState(CQK2Control* row, long chosen, long redraw);
    // Whether the row is chosen.
    static bool IsChosen(CQK2Control* row);

    long RowCount() const { return m_aRows.GetSize(); }
    CQK2Button* Row(long index) const { return m_aRows[index]; }
    // The gradient a row shows, or null.
    const CGradientManager::CQKGradient* RowGradient(CQK2Control* row) const;
    gCArray<CGradientManager::CQKGradient>& Gradients() { return m_aGradients; }

    // The pane's copy of what it was shown with; one gradient until then.
    CQK4PSGradientImportSetup m_Setup{nullptr, 1};

private:
    void DeleteRows();
    void RedrawList();
    long SinglePick() const { return m_Setup.m_nSinglePick; }

    gCArray<CQK2Button*> m_aRows;
    gCArray<CGradientManager::CQKGradient> m_aGradients;
    CWidget* m_pViewport = nullptr;
    CWidget* m_pContent = nullptr;
    CQK3ScrollBar* m_pScrollBar = nullptr;
};
