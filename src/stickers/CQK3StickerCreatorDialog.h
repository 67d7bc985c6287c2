#pragma once
#include <cstdint>
#include <memory>

#include "CQK3CategoryNameDialog.h"
#include "CStickerMapSet.h"
#include "gCString.h"

class CImageBase;
class CImWidget;
class CQK3FileLocationManager;
class CQK3PopupListControl;
class CQK3ResourceCategory;
class CQK3ResourceCollection;
class CQK3TextEdit;
class CStickerManager;
class CTextList;
class gCFRef;
class gCStream;

// The modal dialog that builds a sticker sheet from up to eight pictures,
// one per sticker map, cut along a grid of 1 to 50 columns and rows, and
// writes it into a category of the sticker collection. A sheet loaded from
// the menu fills the maps back in and, left under its name, is written back
// to its own file with its id. The file is written beside the old one and
// put in its place only when complete.
//
// Shown for "CID_CreateStickerSheetForGroup"; a value other than 0 is the
// key of the category to preselect.
class CQK3StickerCreatorDialog : public CQK3CategoryNameDialog
{
public:
    static constexpr int32_t kPanelID = 128600;
    static constexpr int32_t kSheetFlagToggleID = 128601;
    static constexpr int64_t kAcceptedValue = 128610;
    static constexpr int32_t kMenuButtonID = 128615;
    static constexpr int32_t kCategoryPopupID = 128614;
    static constexpr int32_t kCategoryListID = 128616;
    static constexpr int32_t kNameFieldID = 128618;
    static constexpr int32_t kColumnsSliderID = 128630;
    static constexpr int32_t kRowsSliderID = 128631;
    static constexpr int32_t kMaxGridSide = 50;
    static constexpr uint32_t kColumnsTitle = 0xB2D05FFB;
    static constexpr uint32_t kRowsTitle = 0xB2D05FFC;
    // The sheet flag gives its stickers a shadow: the toggle shares the
    // label of the spray's own shadow setting.
    static constexpr uint32_t kSheetFlagText = 0xB2D05E8F;
    static constexpr int32_t kFirstEntryID = 128660;
    static constexpr int32_t kEntryCount = 8;
    static constexpr int32_t kMenuListID = 100038;
    static constexpr uint32_t kAddCategoryItem = 0xB2DFA108;
    static constexpr uint32_t kLoadSheetItem = 0xB2D05FFA;
    static constexpr int64_t kMenuArrowLabel = 130050;
    // Texts.
    static constexpr uint32_t kTitleText = 0xB2D05FEA;
    static constexpr uint32_t kDefaultNameText = 0xB2D05FEF;
    static constexpr uint32_t kNoCategoriesText = 0xB2D05F15;
    static constexpr uint32_t kNoTargetText = 0xB2D05EF7;
    static constexpr uint32_t kLoadFailedText = 0xB2D05EF2;
    static constexpr uint32_t kWriteFailedText = 0xB2D05EF3;
    static constexpr uint32_t kCopyFailedText = 0xB2D05EF9;
    static constexpr uint32_t kCategoryFailedText = 0xB2D05EE8;
    static constexpr uint32_t kReplaceOwnQuestion = 0xB2D05FD4;
    static constexpr uint32_t kReplaceOtherQuestion = 0xB2D05FE8;
    static constexpr uint32_t kReplaceOwnText = 3000000496;
    static constexpr uint32_t kReplaceOtherText = 3000000497;
    static constexpr uint32_t kYesLabel = 3000000016;
    static constexpr uint32_t kNoLabel = 3000000014;
    static constexpr long kShowYesNoDialog = 0xB2DFA194;
    // The prompt that names a new category.
    static constexpr long kShowStringPrompt = 0xB2DFA190;
    static constexpr uint32_t kCategoryPromptTitle = 0xB2D05F6D;
    static constexpr uint32_t kCategoryPromptText = 0xB2D05F6E;
    static constexpr long kSheetKind = 0xFF004105;
    static constexpr long kImageKind = 0xFF004112;
    // An entry's buttons, and the text of a file that holds no picture.
    static constexpr int32_t kEntryImageButtonID = 128642;
    static constexpr int32_t kEntryLoadButtonID = 128645;
    static constexpr int32_t kEntryDeleteButtonID = 128646;
    static constexpr int32_t kEntryLabelID = 128641;
    static constexpr int32_t kEntryThumbnailID = 128643;
    static constexpr int32_t kEntryFrameID = 128644;
    static constexpr uint32_t kFirstEntryLabelText = 0xB2D05FF6;
    static constexpr uint32_t kNotImageText = 0xB2D05EEE;
    // The preview of the chosen entry, the overlay the cut lines are drawn
    // on, and the picture that follows the pointer while an entry is
    // dragged.
    static constexpr int32_t kPreviewID = 128620;
    static constexpr int32_t kGridOverlayID = 128621;
    static constexpr int32_t kDragImageID = 128612;
    static constexpr uint32_t kGridLineColour = 0xFFA8A8A8;
    // The pointer leaves the press by more than this (in x or y) before a
    // press on an entry's picture becomes a drag rather than a click.
    static constexpr long kDragSlop = 6;

    CQK3StickerCreatorDialog();
    ~CQK3StickerCreatorDialog() override;

    long SetupContents(int64_t creator) override;
    // The value's low word is the key of the category to preselect (0:
    // none). Grid 1 x 1, the default name, no maps.
    long PrepareForShow(long, long, int64_t value) override;
    long DoPostShowOperations() override;
    // Accepted: the sheet is written. 0.
    long DoPostHideOperations(int64_t value) override;
    long ProcessContentData(uint32_t code, const void* data, int64_t value, long flag) override;
    long HandleLocalButtonDown(CQK2Control* control, int64_t value) override;
    long HandleLocalButtonClick(CQK2Control* control, int64_t value) override;
    long HandlePopupSelection(long menuID, long itemID) override;

    // Checks the name and the category, sets the target file and hides, or
    // asks before replacing, or tells what is wrong (the dialog stays).
    long CheckDataBeforeApply() override;
    // Cuts the maps into a sheet and writes it to the target file. 0;
    // failures are told.
    long CreateStickerSheet();
    [[nodiscard]] long ConvertToStickerSheet(CStickerSheet& sheet) const { return m_Maps.ConvertToStickerSheet(sheet); }
    // Fills the maps from a loaded sheet (its id and grid too).
    long ImportSticker(const CStickerSheet& sheet);
    // Reads a sheet file into the maps as the menu's load item does, the
    // file then being the one a sheet left under its name is written to.
    // 0, or the failure (told).
    long LoadSheet(const gCFRef& file);

    // --- Entries (ids kFirstEntryID + map) ---
    CImageBase* BlockImage(long entryID) const;
    // Reads the picture of the stream into the entry's map: 0, 6 without a
    // stream, 24 when the map cannot be made, the read's code.
    long AssignImageToEntry(gCStream* stream, long entryID, long select);
    // Reads a picture the user chooses into the entry and selects it: 0
    // (also when the choice was cancelled or the file holds no picture,
    // which is told), or the failure (told).
    long LoadImageForEntry(long entryID);
    // A click on one of an entry's buttons: the picture button selects an
    // entry with a picture and loads one into an empty entry; the load
    // button loads; the delete button deletes. 2 for those buttons, else 0.
    long HandleEntryButtonClick(long buttonID, long entryID);
    // The map of one entry copied into another, converted to its depth.
    void CopyBlockImage(long from, long to, long refresh);
    void DeleteBlockImage(long entryID, long refresh);
    // Shows the entry's selection frame alone and previews it; -1 hides
    // every frame and leaves the preview as it is.
    void SelectBlock(long entryID, long redraw);
    long SelectedBlockID() const { return m_nSelected; }
    // Whether a pointer at `now` has left a press at `pressed` far enough
    // to drag.
    static bool PastDragSlop(const gCPoint& pressed, const gCPoint& now);
    // The entry whose picture button holds the desktop point (edges
    // included), or -1.
    long EntryAt(const gCPoint& desktop);
    // An entry's picture dropped on an entry: copied there unless it is
    // the entry it came from or no entry.
    void DropEntry(long from, long to);
    // Follows a press on an entry's picture button: 0 when the button came
    // up within the slop (a click), 2 once the picture was dragged.
    long DragEntry(CQK2Control* button);
    // The entry the widget lies in, or -1.
    long EntryOfWidget(const CWidget* widget) const;
    CWidget* EntryWidget(long entryID) const;

    // --- Display ---
    // The thumbnails (or the delete buttons) of one entry, or of all for -1.
    void UpdateEntryImages(long entryID, long redraw);
    void UpdateEntryButtons(long entryID, long redraw);
    // Opaque white; the image rectangle stays.
    void SetPreviewBlank(long redraw);
    // The entry's map fitted into the preview, or blank without one.
    void UpdatePreview(long entryID, long redraw);
    // The sheet's cut lines over the previewed map.
    void DrawGrid(long redraw);
    CImWidget* Preview() const { return m_pPreview; }
    CWidget* GridOverlay() const { return m_pGrid; }
    // A slider's position p (0..1) as a grid side: round(49 p) + 1.
    static int32_t GridSide(float position);
    int32_t Columns() const { return m_Maps.Columns(); }
    int32_t Rows() const { return m_Maps.Rows(); }
    CStickerMapSet& Maps() { return m_Maps; }

    long UpdateCategoryList(long categoryKey, long redraw);
    // Asks for the name of a new category (the answer comes back as the
    // prompt's acceptance). 2.
    long AskForNewCategory();
    // Makes the category of that name, its folder with it, and selects it;
    // failures are told. 0 or the failure.
    long AddNewCategory(const gCString& name);
    CQK3ResourceCollection* Collection() const;
    CQK3ResourceCategory* ChosenCategory() const;
    gCString TrimmedName() const;
    const gCFRef* TargetFile() const { return m_pTarget.get(); }
    const gCFRef* LoadedFile() const { return m_pLoaded.get(); }
    // The sheet flag the next sheet gets (the toggle's state).
    int32_t m_fSheetFlag = 1;
    uint8_t m_aSheetID[16] = {};
    // Where files are asked for; null: the application's own (not owned).
    CQK3FileLocationManager* m_pFileLocations = nullptr;

private:
    static CStickerManager* Manager();
    CQK3FileLocationManager* FileLocations() const;
    void SetControlValue(long id, float value);

public:
    // A control's value (0 to 1); -1 without the control.
    float ControlValue(long id) const;

private:
    long AskAbout(uint32_t question, const gCString& fileName);
    void ReportFailure(long code, uint32_t text) const;
    long FirstEntryWithImage() const;

    CStickerMapSet m_Maps;
    std::unique_ptr<gCFRef> m_pTarget;
    std::unique_ptr<gCFRef> m_pLoaded;
    // Refreshes the entry's thumbnail and delete button.
    void RefreshEntry(long entryID);
    CImWidget* m_pPreview = nullptr;
    CWidget* m_pGrid = nullptr;
    CImWidget* m_pDragImage = nullptr;
    long m_nSelected = -1;
};
