#pragma once
#include <cstdint>
#include <memory>

#include "CQK3CategoryNameDialog.h"
#include "gCString.h"

class CImage;
class CQK3PopupListControl;
class CQK3ResourceCategory;
class CQK3ResourceCollection;
class CQK3TextEdit;
class CQK3ToggleControl;
class CTextList;
class gCFRef;

// The modal dialog that turns the current tool's settings into a new tool
// preset: a name, a category of the tool's preset collection, an icon (the
// tool's own picture, an image file, or a piece of the painting captured by
// the icon creator), whether the preset applies the size and the colour,
// and whether it also goes into the toolbox. The preset manager writes the
// file once the dialog has hidden; a dialog closed any other way makes
// nothing.
class CQK3AddPresetDialog : public CQK3CategoryNameDialog
{
public:
    static constexpr int32_t kPanelID = 128200;
    // The contents' widgets.
    static constexpr int32_t kTopShadeID = 128202;
    static constexpr int32_t kBottomShadeID = 128204;
    static constexpr int32_t kCategoryPopupID = 128210;
    static constexpr int32_t kCategoryListID = 128211;
    static constexpr int32_t kMenuButtonID = 128212;
    static constexpr int32_t kPreviewButtonID = 128215;
    static constexpr int32_t kPreviewImageID = 128217;
    static constexpr int32_t kNameLabelID = 128220;
    static constexpr int32_t kNameFieldID = 128221;
    // Between the name's label and its field.
    static constexpr long kNameGap = 5;
    static constexpr int32_t kApplySizeID = 128225;
    static constexpr int32_t kApplyColourID = 128226;
    static constexpr int32_t kAddToToolboxID = 128227;
    // The menus: the category menu, and the icon's choices.
    static constexpr int32_t kCategoryMenuID = 100034;
    static constexpr int32_t kIconMenuID = 128216;
    static constexpr uint32_t kDefaultIconItem = 3000000463;
    static constexpr uint32_t kIconFileItem = 3000000464;
    static constexpr uint32_t kCustomIconItem = 3000000465;
    static constexpr int64_t kMenuArrowLabel = 130050;
    static constexpr int64_t kPreviewLabel = 3000000472;
    // What a name accepted hides the dialog with.
    static constexpr int64_t kAcceptedValue = 128206;
    // Texts of the failures and of the questions.
    static constexpr uint32_t kUnusableText = 3000000247;
    static constexpr uint32_t kEmptyNameText = 3000000223;
    static constexpr uint32_t kImageFailedText = 3000000242;
    static constexpr uint32_t kNotImageText = 3000000238;
    static constexpr uint32_t kToolboxRefusedText = 3000000695;
    static constexpr uint32_t kReplaceQuestion = 3000000468;
    static constexpr uint32_t kReplaceText = 3000000466;
    static constexpr uint32_t kReplaceLabel = 3000000467;
    static constexpr uint32_t kInstalledQuestion = 3000000488;
    static constexpr uint32_t kInstalledText = 3000000489;
    static constexpr uint32_t kYesLabel = 3000000016;
    static constexpr uint32_t kNoLabel = 3000000014;
    // Commands and messages.
    static constexpr long kShowYesNoDialog = 0xB2DFA194;
    static constexpr long kGetCustomIcon = 0xB2DFA1B5;
    static constexpr uint32_t kIconImage = 0xFF001114;
    static constexpr uint32_t kLastCategoryQuery = 0xFF001113;
    static constexpr long kPreviewFileKind = 0xFF00410E;
    // The preview's size when its widget gives none.
    static constexpr int32_t kIconSide = 64;

    CQK3AddPresetDialog();
    ~CQK3AddPresetDialog() override;

    long PrepareForShow(long, long, int64_t value) override;
    // Accepted: the preset is written (and put into the toolbox). 0.
    long DoPostHideOperations(int64_t value) override;
    long SetupContents(int64_t creator) override;
    long ProcessContentData(uint32_t code, const void* data, int64_t value, long flag) override;
    long HandleLocalButtonDown(CQK2Control* control, int64_t value) override;
    long HandlePopupSelection(long menuID, long itemID) override;

    // Checks the entries and hides, asks, or tells what is wrong (the
    // dialog then stays). Hide's answer, else 0.
    long CheckDataBeforeApply() override;
    // The preset file the name would give in the chosen category (the
    // first without a choice): 0, or 6 with the reference emptied.
    long GetProposedFileReference(const gCString& name, gCFRef& file);
    // Lists the tool's categories and selects the one of the id (-1: the
    // selection stays). 0.
    long UpdateCategoryList(long categoryUID, long redraw);
    // The tool's own picture, or opaque white; the icon is no longer custom.
    long ApplyDefaultPreviewImage(long redraw);
    // The image (stays the caller's) or one read from a file the user
    // chooses becomes the icon: 0, 2 when the choice was cancelled, or the
    // failure (told).
    long LoadPresetPreviewImage(CImage* image, long redraw);

    // The name as typed with blanks and the characters no file name takes
    // cut off its ends.
    gCString TrimmedName() const;
    // The tool's collection (made when missing) and the chosen category.
    CQK3ResourceCollection* Collection() const;
    CQK3ResourceCategory* ChosenCategory() const;
    CImage* Preview() const { return m_pPreview.get(); }
    long HasCustomIcon() const { return m_fCustomIcon; }
    long ToolCommand() const { return m_nToolCommand; }
    const gCFRef* PendingFile() const { return m_pPending.get(); }

private:
    void ShowPreview(long redraw);
    long AskAbout(uint32_t question, const gCString& fileName);
    void ShowIconMenu(CQK2Control* anchor);
    long ToggleState(int32_t id) const;
    void SetToggle(int32_t id, long on);

    int32_t m_nToolCommand = -1;
    int32_t m_fCustomIcon = 0;
    std::unique_ptr<gCFRef> m_pPending;
    // What the icon is now; the preview widget shows a copy.
    std::unique_ptr<CImage> m_pPreview;
};
