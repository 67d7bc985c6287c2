#pragma once
#include <cstdint>
#include <memory>

#include "CQK3CategoryNameDialog.h"
#include "CQK4AddToCategorySetup.h"
#include "gCString.h"

class CQK3PopupListControl;
class CQK3ResourceCategory;
class CQK3TextEdit;
class CTextList;
class gCFRef;
class gCFolderRef;

// The modal dialog in which the user names a new item of a resource
// collection (a preset, a swatch set, a custom picker …) and picks the
// category it goes to, or makes a new category. It checks the name, asks
// before replacing a file of the user's or hiding an installed item of the
// same name, and then hands the owner the file to write
// (msgCategoryFileChosen, the dialog as data). The dialog itself writes no
// file; it makes the category's user folder only when it hands a file over,
// so a dialog cancelled leaves nothing behind.
//
// Shown by the UI manager for "CID_ShowAddItemToCategory" with the address
// of a CQK4AddToCategorySetup as the value and the owner as the target;
// destroyed once hidden. An owner that goes while the dialog is up is told
// nothing more, and its collection is not touched again.
class CQK4AddToCategoryDialog : public CQK3CategoryNameDialog
{
public:
    static constexpr int32_t kPanelID = 150900;
    // The contents' widgets.
    static constexpr int32_t kTopShadeID = 150901;
    static constexpr int32_t kBottomShadeID = 128204;
    static constexpr int32_t kCategoryPopupID = 150905;
    static constexpr int32_t kCategoryListID = 150906;
    static constexpr int32_t kMenuButtonID = 150907;
    static constexpr int32_t kNameFieldID = 150911;
    // The category menu and its one item.
    static constexpr int32_t kCategoryMenuID = 150908;
    static constexpr uint32_t kNewCategoryItem = 0xB2D05F16;
    static constexpr int64_t kMenuArrowLabel = 130050;
    // What a name accepted hides the dialog with.
    static constexpr int64_t kAcceptedValue = 128206;
    // Texts: the failures, the empty name, the two questions, the new
    // category's prompt and the proposed name.
    static constexpr uint32_t kUnusableText = 0xB2D05EF7;
    static constexpr uint32_t kEmptyNameText = 0xB2D05EDF;
    static constexpr uint32_t kReplaceText = 0xB2D05FD2;
    static constexpr uint32_t kReplaceLabel = 0xB2D05FD3;
    static constexpr uint32_t kReplaceQuestion = 0xB2D05FD4;
    static constexpr uint32_t kInstalledQuestion = 0xB2D05FE8;
    static constexpr uint32_t kInstalledText = 0xB2D05FE9;
    static constexpr uint32_t kInstalledLabel = 0xB2D05E10;
    static constexpr uint32_t kKeepLabel = 0xB2D05E0E;
    static constexpr uint32_t kAddCategoryFailedText = 0xB2D05EE8;
    static constexpr uint32_t kNewCategoryPrompt = 0xB2D060CC;
    static constexpr uint32_t kDefaultName = 0xB2D06012;
    // The questions it asks, and the key its prompt's purpose goes under.
    static constexpr long kShowYesNoDialog = 0xB2DFA194;
    static constexpr long kShowStringPrompt = 0xB2DFA190;
    static constexpr int32_t kPurposeKey = int32_t(0xB2DFA1DA);

    CQK4AddToCategoryDialog();
    ~CQK4AddToCategoryDialog() override;

    // An owner going away while the dialog waits: nothing is handed to it
    // and its collection is forgotten. Then the pane's own handling.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;
    // The value is the address of the request: 24 without one or without
    // its collection. Lists the categories, selects the request's (letter
    // case aside) or the last used, and proposes the name.
    long PrepareForShow(long, long, int64_t value) override;
    // Accepted (OK or a name taken): the owner gets the file. 0.
    long DoPostHideOperations(int64_t value) override;
    // The shaded areas, the category popup, the menu button and the name
    // field: 0, 24 when a control that has its widget cannot be made.
    long SetupContents(int64_t creator) override;
    // Answers of the questions and the prompt, and the popup's choices.
    long ProcessContentData(uint32_t code, const void* data, int64_t value, long flag) override;
    // The menu button opens the category menu, which takes the press: 2.
    long HandleLocalButtonDown(CQK2Control* control, int64_t value) override;
    // The category menu's choices: 2, else 0.
    long HandlePopupSelection(long menuID, long itemID) override;

    // Checks the name and either hands it over, asks about it or tells
    // what is wrong (the dialog then stays): Hide's answer, else 0.
    long CheckDataBeforeApply() override;
    // The file the name would be saved to in the chosen category's user
    // folder, which is not made here: 0, or 6 (the reference emptied).
    long GetProposedFileReference(const gCString& name, gCFRef& file);
    // Lists the collection's categories and selects the one of the UID
    // (-1: the selection stays). 0.
    long UpdateCategoryList(long categoryUID, long redraw);

    // The category the popup shows, or null.
    CQK3ResourceCategory* ChosenCategory() const;
    // The copy of the request (its id tells the owner's requests apart).
    const CQK4AddToCategorySetup& Setup() const { return m_Setup; }
    // The file to hand over, or the one asked about; null otherwise.
    const gCFRef* TargetFile() const { return m_pTargetFile.get(); }

    CQK4AddToCategorySetup m_Setup;
    std::unique_ptr<gCFRef> m_pTargetFile;

private:
    // The name as typed, with blanks and the characters no file name takes
    // cut off its ends.
    gCString TrimmedName() const;
    // Makes the chosen category's user folder for the target file: false,
    // after telling the user, when it cannot be made.
    bool MakeTargetFolder();
    // Asks the replace or the installed-item question about the target.
    long AskAbout(uint32_t question, uint32_t text, uint32_t firstLabel, const gCString& fileName);
    void OpenNewCategoryPrompt();
    void AddNewCategory(const gCString& name);
    void ReportUnusable();
};
