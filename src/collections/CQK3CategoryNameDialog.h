#pragma once
#include <cstdint>

#include "CQK3ControlPane.h"
#include "gCString.h"

class CQK2Control;
class CQK3PopupListControl;
class CQK3ResourceCategory;
class CQK3ResourceCollection;
class CQK3TextEdit;
class CTextList;

// What the modal dialogs share that save a new item under a name typed into
// a field, in a category chosen from a popup: they stand in the middle of
// the main window, the name field takes the keys once they are up, Return
// and Enter check the entries while Escape and any other close leave
// without saving, and a name is taken only when it keeps the file inside
// its category's folder. Destroyed once hidden.
class CQK3CategoryNameDialog : public CQK3ControlPane
{
public:
    static constexpr uint32_t kKeyEnter = 3;

    // The name field takes the keys, its whole text selected.
    long DoPostShowOperations() override;
    // OK checks the entries; anything else closes with that value.
    long CloseModalPane(long value) override;

    // Checks the entries and hides, asks, or tells what is wrong (the
    // dialog then stays): Hide's answer, else 0.
    virtual long CheckDataBeforeApply() = 0;
    // The name field's key procedure: the pane's keys, claimed there (passed
    // on up, the same key would reach the frame's key procedure and be
    // checked a second time); the rest is typing.
    static long TextEditKey(void* dialog, CWidget* widget, CWidget*& handled, uint32_t key);
    // The pane's keys: Return and Enter check and apply, Escape cancels;
    // every other key is left alone.
    static long RootKey(void* dialog, CWidget* widget, CWidget*& handled, uint32_t key);

    // Whether the name, joined to its category's folder, would land
    // elsewhere: a separator (the references read ':' and '\' as '/' too),
    // a NUL, or the folder itself or its parent.
    static bool LeavesFolder(const gCString& name);
    // The name with blanks and the characters no file name takes cut off
    // its ends until none is left there: " / ? " would otherwise leave a
    // lone blank as the name.
    static gCString TrimmedToName(const gCString& typed);
    // What a name's ends are cleared of: blanks, then the characters no
    // file name starts or ends with.
    static const gCString kNameBlanks;
    static const gCString kNameEdgeCharacters;

    // The shared list the popup shows (not owned).
    CTextList* m_pCategoryList = nullptr;

protected:
    // The dialog built from the contents resource, titled by the text.
    CQK3CategoryNameDialog(int32_t contentsID, int32_t titleID);

    // The dialog in the middle of the main window.
    void CentreOnMainWindow();
    // The menu of the text list (whose id is the menu's too) opened at the
    // control: false without a control or a menu manager.
    bool PopUpMenu(int32_t listID, CQK2Control* anchor);
    // Lists the collection's categories (none without one) and selects the
    // one of the UID (-1: the selection stays). 0.
    long ListCategories(CQK3ResourceCollection* collection, long categoryUID, long redraw);
    // The collection's category at the popup's place, or null.
    CQK3ResourceCategory* PopupCategory(CQK3ResourceCollection* collection) const;

    CQK3PopupListControl* m_pPopup = nullptr;
    CQK3TextEdit* m_pNameField = nullptr;
    // The question the dialog waits for the answer of; 0 for none.
    uint32_t m_nAsking = 0;
};
