/*
 * Lays out a small picture control and turns presses and menu choices on it into messages for its
 * owner. LocalSetup has to come first: it copies the set-up record, sizes the preview and gives it
 * the picture that SetImage later draws into. A press enters through ProcessLocalData and
 * DoPickerMenu, which either tells the owner at once or opens a menu. The menu's choice returns
 * through ProcessLocalData to HandlePopupSelection, and Tell passes it on.
 */
#include "CQK4PatternPicker.h"

#include <cmath>

#include "CAppBase.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK2Button.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3UIManagerFace.h"
#include "CStretcher.h"
#include "CTxWidget.h"
#include "CWidgetEffectGradient.h"
#include "MessageIds.h"
#include "gCStringTable.h"

namespace
{
gCString PickerText(uint32_t id)
{
    if (CAppBase::m_pApp)
        if (const gCStringTable* table = CAppBase::m_pApp->GetStringTable())
            return table->GetString(id, 0);
    return gCString();
}

constexpr uint32_t kBackgroundTop = 0xFFFFFFFFu;
constexpr uint32_t kBackgroundBottom = 0xFFE9E9E9u;
} // namespace

CQK4PatternPicker::CQK4PatternPicker() = default;

CQK4PatternPicker::~CQK4PatternPicker()
{
    // Null unless LocalSetup made a button and its set-up succeeded; deleting null does nothing.
    delete m_pButton;
}

long CQK4PatternPicker::LocalSetup(int64_t value)
{
    // The value is an address carried as an integer. With 0 the record keeps its defaults.
    if (const auto* setup = reinterpret_cast<const CQK4PatternPickerData*>(static_cast<intptr_t>(value)))
        m_Data = *setup;
    if (m_Data.m_csFallbackTitle.IsEmpty())
        m_Data.m_csFallbackTitle = PickerText(kNoImageText);
    CWidget* root = Root();
    if (!root)
        return 22;
    {
        // A non-zero code means the set-up failed: the button is freed at once and the picker goes
        // on without it.
        auto* button = new CQK2Button;
        if (button->SetupRoot(root, this, 0, ID()))
            delete button;
        else
            m_pButton = button;
    }
    auto* preview = dynamic_cast<CImWidget*>(root->FindByID(uint32_t(kPreviewID)));
    if (!preview)
        return 24;
    CWidget* side = root->FindByID(uint32_t(kSideID));
    const long left = preview->ClientRect().left;
    if (m_Data.m_fSquare)
        (void)preview->SetSize(preview->Height(), preview->Height(), 0);
    else
    {
        // The left margin is kept on both sides, and a side widget takes its width and one margin
        // more. With a root of 200, a margin of 5 and a side of 30, the preview is 200 - 10 - 35 =
        // 155 wide.
        long width = long(root->Width()) - 2 * left;
        if (side)
            width -= long(side->Width()) + left;
        (void)preview->SetSize(width, preview->Height(), 0);
    }
    if (preview->Width() > 0 && preview->Height() > 0)
    {
        // The preview gets a picture of exactly its own size with the frame drawn in. If the
        // widget refuses it, the picture still belongs to this method and is deleted.
        auto* picture = new CImage(int32_t(preview->Width()), int32_t(preview->Height()));
        CImage* frame = CImage::CreateSharedFromRes(kFrameImage, nullptr, nullptr);
        if (frame && picture->HasPixels())
            (void)CStretcher::ConstructFromCorners(picture, frame, 1);
        if (preview->SetImage(picture, 0, 0))
            delete picture;
    }
    auto* shade = new CWidgetEffectGradient;
    // Top is the gradient index that gets white, and 1 - top gets the grey; the reverse flag swaps
    // the two.
    const long top = m_Data.m_fReverseGradient ? 1 : 0;
    shade->Gradient().SetColourAtIndex(top, CPixel(kBackgroundTop));
    shade->Gradient().SetColourAtIndex(1 - top, CPixel(kBackgroundBottom));
    if (root->AddEffectB(shade, 0, 0) == 6) // else the widget owns it
        delete shade;
    if (CWidget* title = root->FindByID(uint32_t(kTitleID)))
    {
        // Only a square preview leaves space for a title, which starts 5 to its right; beside a
        // wide preview the title is hidden.
        if (m_Data.m_fSquare)
            (void)title->SetXPos(preview->ClientRect().right + 5, 0);
        else
            (void)title->SetVisibility(0, 0);
    }
    if (CImage* initial = m_Data.m_pInitialImage)
    {
        // The pointer is dropped from the record because the image is needed only for this one
        // drawing. It must come after the preview has its picture, or SetImage would return 24.
        m_Data.m_pInitialImage = nullptr;
        (void)SetImage(initial, 0);
    }
    (void)SetTitle(m_Data.m_csTitle, 0);
    return 0;
}

long CQK4PatternPicker::SetImage(CImage* image, long redraw)
{
    // The image is scaled into the preview's existing picture, whose alpha is kept so that the
    // frame's shape survives. The picker does not hold on to the pointer.
    if (!image)
        return 6;
    auto* preview = Root() ? dynamic_cast<CImWidget*>(Root()->FindByID(uint32_t(kPreviewID))) : nullptr;
    if (!preview || !preview->Image())
        return 24;
    (void)CStretcher::StretchHiQPreserveDestAlpha(preview->Image(), image);
    return preview->AlphaChanged(redraw);
}

long CQK4PatternPicker::SetTitle(const gCString& text, long redraw)
{
    CWidget* root = Root();
    auto* title = root ? dynamic_cast<CTxWidget*>(root->FindByID(uint32_t(kTitleID))) : nullptr;
    if (!title)
        return 22;
    m_Data.m_csTitle = text;
    // The record keeps the empty text even while the fallback is shown, so Data() still tells that
    // no title was given.
    const gCString& shown = text.IsEmpty() ? m_Data.m_csFallbackTitle : text;
    CWidget* preview = root->FindByID(uint32_t(kPreviewID));
    CWidget* side = root->FindByID(uint32_t(kSideID));
    // With a preview ending at 45, a root of 200 and a side of 30, the title may run from 50 to
    // 160, a room of 110.
    const long begin = preview ? preview->ClientRect().right + 5 : 5;
    const long end = side ? long(root->Width()) - long(side->Width()) - 10 : long(root->Width()) - 5;
    const long room = end - begin;
    long size = kTitleSize;
    (void)title->SetFontPixelHeight(size, 1, 0);
    (void)title->SetText(shown, 1, 0);
    // Shrinks one pixel at a time from 16 to 9 at the least, which takes seven turns at most. A
    // title too wide even at 9 is left so.
    for (int k = 0; k < 10 && long(title->Width()) > room && size > kSmallestTitle; ++k)
        (void)title->SetFontPixelHeight(--size, 1, 0);
    // Size and position add up to a constant, so the lower edge stays put as the type shrinks. In
    // a root 40 high, size 16 starts at 10 and size 9 at 17; other heights add 10.
    if (size >= kSmallestTitle && size <= kTitleSize)
        (void)title->SetYPos((root->Height() == 40 ? 0 : 10) + 26 - size, 0);
    if (redraw)
        (void)root->InvalidateTotal(1);
    return 0;
}

void CQK4PatternPicker::Tell(uint32_t message)
{
    // The ID goes along as the value, which lets an owner with several pickers tell them apart.
    // Without a target nothing is sent.
    if (gCCmdTarget* owner = Target())
        (void)owner->ProcessData(message, this, ID(), 1);
}

long CQK4PatternPicker::DoPickerMenu()
{
    if (!m_Data.m_fMenu)
    {
        Tell(msgPatternPickerFirst);
        return 0;
    }
    // The interface module holds the menus; the application's interface
    // object may be another.
    CQK3MenuManagerFace* menus = nullptr;
    // The first interface object that has a menu manager wins; the test of menus keeps the second
    // from replacing it.
    for (CQK3UIManagerFace* ui : {CQK3UIManagerFace::Current(), UIManager()})
        if (ui && ui->m_pMenuManager && !menus)
            menus = ui->m_pMenuManager;
    if (!menus)
        return 0;
    CQK3MenuInfo info;
    info.m_nTextListID = m_Data.m_fAlternateMenu ? kPatternMenu : kGrainMenu;
    info.m_nMenuID = info.m_nTextListID;
    return menus->DoPopupMenu(&info, this);
}

long CQK4PatternPicker::HandlePopupSelection(long menu, long item)
{
    if (menu != kGrainMenu && menu != kPatternMenu)
        return 0;
    // The item IDs are above the range of a signed 32-bit number. Comparing them as uint32_t gives
    // the same match whether long has 32 or 64 bits.
    switch (uint32_t(item))
    {
    case kItemLoad:
        Tell(msgPatternPickerFirst + 1);
        break;
    case kItemShow:
        Tell(msgPatternPickerFirst + 2);
        break;
    case kItemClear:
        Tell(msgPatternPickerFirst + 3);
        break;
    default:
        break;
    }
    return 0;
}

long CQK4PatternPicker::ProcessLocalData(uint32_t id, const void* data, int64_t value, long)
{
    switch (id)
    {
    // A click and a right press do the same, and both count as taken even when no menu could be
    // opened.
    case msgControlClicked:
    case msgControlRightPressed:
        (void)DoPickerMenu();
        return 2;
    case msgPopupMenuChoice:
        (void)HandlePopupSelection(long(reinterpret_cast<intptr_t>(data)), long(uint32_t(value)));
        return 2;
    default:
        return 0;
    }
}

long CQK4PatternPicker::SetActive(long active, long, long redraw)
{
    if (!Root())
        return 0;
    // Any non-zero value is passed on as 1. The state lives in the root widget, where Active reads
    // it back.
    const long r = Root()->SetActive(active ? 1 : 0);
    if (redraw)
        (void)Root()->InvalidateTotal(1);
    return r;
}

long CQK4PatternPicker::Active()
{
    return Root() ? Root()->Active() : 0;
}
