#pragma once
#include <memory>
#include <vector>

#include "CQK3Control.h"

class CQK2Button;
class CTextList;
class gCImageList;

// What the type bar and the tab strip share: one plain button for each
// choice of a short text list, the index of the chosen one, the list's
// popup menu on a right press, and the reports of a choice. A click on a
// button or a menu choice makes it the value and reports its index (a
// 32-bit real at the value's address, msgControlValueChanged); setting the
// value reports nothing. How a choice shows as chosen is the control's own.
class CQK3ChoiceCellsControl : public CQK3Control
{
public:
    static constexpr long kMaxChoices = 10;

    // The buttons go before the widgets they are bound to.
    ~CQK3ChoiceCellsControl() override;

    // Button clicks, menu choices (answered 2) and setting the value.
    long ProcessLocalData(uint32_t code, const void* data, int64_t value, long flag) override;

    // Shows the choice of the index as chosen, telling nobody: nothing when
    // no button has the index.
    virtual void UpdateValue(long index, long redraw) = 0;
    // The first button whose widget has the index, or null.
    CQK2Button* GetControlByIndex(long index) const;
    // A choice of the control's own menu: made the value and reported; an
    // item not in the list or another menu's id is no choice.
    void HandlePopupSelection(long menuID, long itemID);
    long CurrentIndex() const { return m_nCurrent; }

    int32_t m_nCurrent = -1;
    int32_t m_nTextListID = 0;
    int32_t m_nImageListID = -1;
    std::vector<std::unique_ptr<CQK2Button>> m_aButtons;
    // Whether the choices show as pictures of the image list.
    int32_t m_fImageCells = 1;

protected:
    CTextList* OwnList() const;
    gCImageList* OwnImages() const;
    // Takes the record's list ids and loads the text list (null when it
    // cannot be had) and the image list. Pictures that cannot be loaded give
    // text choices; the list id stays, and with it the right-click menu.
    CTextList* TakeLists(int32_t textListID, int32_t imageListID, gCImageList*& images);
    // The lists a rebuild shows (null: the control's own), images null for
    // text choices: false when one is missing.
    bool ListsToShow(CTextList*& list, gCImageList*& images) const;
    // The right press on the control: held to its release, then the whole
    // list as a popup menu with the current choice ticked.
    static long ListMenuPress(void* control, CWidget* widget, CWidget*& handled, gCPoint& point);
};
