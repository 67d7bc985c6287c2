#pragma once
#include <memory>
#include <vector>

#include "CQK3ChoiceCellsControl.h"

class CImage;
class CQK2Button;
class CTextList;
class gCImageList;

// Every choice of a short text list as a tab; the chosen tab stands in
// front with its own skin, the others behind. A click on a tab makes it the
// value and reports its index as the type control does; a right click on
// the control offers the whole list as a popup menu. Tabs show a picture of
// the image list, or the choice's text. At most kMaxChoices: a longer list
// leaves the control empty.
class CQK4TabControl : public CQK3ChoiceCellsControl
{
public:
    static constexpr int32_t kImageTabID = 150815;
    static constexpr int32_t kTabImageID = 150816;
    static constexpr int32_t kTextTabID = 150817;
    static constexpr int32_t kTabTextID = 150818;
    static constexpr int32_t kSelectedSkinID = 150811;
    static constexpr int32_t kUnselectedSkinID = 150812;
    // The tabs overlap by this much, and the first starts this far left.
    static constexpr int32_t kOverlap = 3;
    static constexpr int32_t kFirstX = -1;
    // What a tab's user data word 2 says of how it shows.
    static constexpr uint32_t kNotShown = 0;
    static constexpr uint32_t kShownSelected = 1;
    static constexpr uint32_t kShownUnselected = 2;

    CQK4TabControl() { m_nKind = kKindTab; }

    // The creator is the address of a CQK4TabControlData (or the type
    // control's record): 6 without one, 24 without the text list, else 0.
    long LocalSetup(int64_t creator) override;
    long ResetAnimations() override { return 0; }
    // Handed to each tab's button.
    long UpdateCustomColourItems(CPixel colour, long redraw) override;

    // Builds a tab for each choice (null lists: the control's own): 0, or
    // 24 when a list is missing or a tab cannot be made.
    long CreateTabs(CTextList* list, gCImageList* images);
    // Brings the tab of the index to the front, telling nobody: nothing
    // when no tab has the index.
    void UpdateValue(long index, long redraw) override;

    long TabCount() const { return long(m_aButtons.size()); }

    CImage* m_pSelectedSkin = nullptr;
    CImage* m_pUnselectedSkin = nullptr;

private:
    long AddTab(CTextList* list, gCImageList* images, long j, int32_t x, int32_t w);
    void RemoveTabs();
    void ShowTab(CWidget* tab, bool chosen);
};
