/*
 * Builds a floating pane that shows a sticker sheet as a scaled page with a button per sticker,
 * and puts stickers on the painting. A press runs PeelSticker, which either sees a plain click and
 * leaves it to the button's later click message, or curls the sticker off and drags it in its own
 * window. Both ways end in AddStickerToCanvas. The sheet is remembered by its 16-byte id and
 * looked up again for each use after setup. The cursor state is shared: SetPeelCursor may run
 * several times, and one RestoreCursor undoes them.
 */
#include "CQK3FloatingStickerSheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CBlur.h"
#include "CClockService.h"
#include "CCoWidget.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CLayerBase.h"
#include "CPaletteWindow.h"
#include "CQK2Button.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerFace.h"
#include "CQK3StickerPane.h"
#include "CQK4ToggleControl.h"
#include "CSticker.h"
#include "CStretcher.h"
#include "CStickerDropInfo.h"
#include "CStickerInstance.h"
#include "CStickerManager.h"
#include "CStickerSheet.h"
#include "CWindowBase.h"
#include "MessageIds.h"
#include "gCErrors.h"
#include "gCStringTable.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace floatingsheet
{
// Messages carry pointers as 64-bit integers. The callers here pass addresses of locals, so the
// value must be read or written before the call returns.
int64_t AddressOf(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

// The cast truncates toward zero, so half a unit is added away from zero first: 2.5 becomes 3 and
// -2.5 becomes -3.
long RoundHalfAway(double v)
{
    return long(v >= 0.0 ? v + 0.5 : v - 0.5);
}

// Without an application or a string table the general error text stands in, so the code is still
// reported.
void TellDropFailed(long code)
{
    const gCStringTable* strings = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    ReportError(code, strings ? strings->GetString(CQK3FloatingStickerSheet::kDropFailedText, 0)
                              : gCStringTable::ErrorText());
}

CStickerManager* Manager()
{
    return CQK3StickerPane::Manager();
}

// Null without a main window, or when its backdrop is of another class; callers have to test the
// result.
CBackdrop* MainBackdrop()
{
    CWindowBase* main = CAppBase::m_pMainWnd;
    return main ? dynamic_cast<CBackdrop*>(main->GetBackdrop()) : nullptr;
}

uint32_t* Row(CImage& image, int32_t y)
{
    CImNavBase nav(&image, nullptr);
    // The row offset is computed in ptrdiff_t, so that y times the row's bytes does not overflow
    // 32 bits on a large image.
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(nav.m_pPixels) + ptrdiff_t(y) * nav.m_nRowBytes);
}

const uint32_t* Row(const CImage& image, int32_t y)
{
    // The navigator takes a non-const image, hence the cast; the result is const again, so callers
    // can still only read the pixels.
    return Row(const_cast<CImage&>(image), y);
}

// The built sticker of the sheet at a size, without its shadow unless
// asked; null when it cannot be built.
std::unique_ptr<CImage> BuiltSticker(CStickerSheet* sheet, long index, float size, bool shadow)
{
    CStickerInstance instance;
    CStickerInstanceVariationParam v;
    v.m_pSheet = sheet;
    v.m_nSticker = int32_t(index);
    v.m_rSize = size;
    v.m_ptOrigin = gCRPoint(0.0f, 0.0f);
    if (shadow)
    {
        // Half-opaque black, blurred by 4 and moved 2 right and 2 down. The other branch zeroes
        // the three values, which leaves no shadow.
        v.m_pxShadowColour = CPixel(0x80000000u);
        v.m_rShadowBlur = 4.0f;
        v.m_ptShadowOffset = gCPoint(2, 2);
    }
    else
    {
        v.m_pxShadowColour = CPixel(0u);
        v.m_rShadowBlur = 0.0f;
        v.m_ptShadowOffset = gCPoint(0, 0);
    }
    instance.m_rcLimit = gCRect(-CStickerInstance::kMaxReach, -CStickerInstance::kMaxReach,
                                CStickerInstance::kMaxReach, CStickerInstance::kMaxReach);
    // SetInstanceVariation answers nonzero on failure. The image is also checked for pixels, so a
    // caller that gets a non-null result can use it without testing again.
    if (instance.SetInstanceVariation(v, 1, 0) || !instance.m_imBuilt || !instance.m_imBuilt->HasPixels())
        return nullptr;
    // Moved out of the local instance, which would otherwise destroy the image on return.
    return std::move(instance.m_imBuilt);
}
// The sticker as the page shows it: built without shadow at the page's
// scale, then fitted to exactly w x h.
std::unique_ptr<CImage> Thumbnail(CStickerSheet* sheet, long index, float scale, long w, long h)
{
    // The build size is measured by the sheet's largest sticker extent, not by this sticker's own,
    // and is kept at 1 or more so that a tiny scale still builds something. The stretch afterwards
    // settles the exact width and height.
    const float size = float(std::max(sheet->m_nLargestWidth, sheet->m_nLargestHeight)) * scale;
    std::unique_ptr<CImage> built = BuiltSticker(sheet, index, std::max(1.0f, size), false);
    auto fitted = std::make_unique<CImage>(int32_t(w), int32_t(h));
    if (!built || !fitted->HasPixels() || CStretcher::StretchBlit(fitted.get(), built.get(), 1))
        return nullptr;
    return fitted;
}
} // namespace floatingsheet
using namespace floatingsheet;

// Gives code outside the helper namespace the same build that the thumbnails use. The caller owns
// the image, and null means it could not be built.
std::unique_ptr<CImage> CQK3FloatingStickerSheet::DragImage(CStickerSheet* sheet, long index, float size, bool shadow)
{
    return BuiltSticker(sheet, index, size, shadow);
}

CQK3FloatingStickerSheet::CQK3FloatingStickerSheet()
{
    m_nPanelID = kPanelID;
    m_nPersistencyID = int32_t(kPersistencyID);
    m_fTitleMenu = 0;
}

CQK3FloatingStickerSheet::~CQK3FloatingStickerSheet()
{
    // A pane that goes in the middle of a peel must not leave the system cursor hidden or the peel
    // shape on the main window.
    RestoreCursor();
    // The buttons and the toggle let go of their widgets before the tree
    // goes with the pane.
    m_aButtons.clear();
    m_pToggle.reset();
}

CQK2Button* CQK3FloatingStickerSheet::StickerButton(long index) const
{
    // The sign is tested before the cast to size_t, where a negative index would turn into a huge
    // one.
    return index >= 0 && size_t(index) < m_aButtons.size() ? m_aButtons[size_t(index)].get() : nullptr;
}

// Works out the page size, the scale from sheet units to page pixels and the pane size. A sheet
// without a positive width and height gets the default fit.
CQK3FloatingStickerSheet::SPageFit CQK3FloatingStickerSheet::FitPage(const gCPoint& sheetSize, int32_t frameHeight)
{
    SPageFit fit;
    if (sheetSize.x <= 0 || sheetSize.y <= 0)
        return fit;
    const gCRect fitted = gCRect::FitInside(gCRect(0, 0, sheetSize.x, sheetSize.y),
                                            gCRect(0, 0, kLargestPage, kLargestPage));
    fit.m_ptPage = gCPoint(fitted.Width(), fitted.Height());
    // Taken from the width alone and used for both directions: a sheet 600 wide fitted to 300
    // gives 0.5, and a sticker 101 wide then measures 50.5, rounded to 51.
    fit.m_rScale = float(fitted.Width()) / float(sheetSize.x);
    // The pane leaves 45 pixels below the page besides the frame's strip: a page 300 high under a
    // frame of 20 needs 365. Neither side goes below kSmallestPane.
    fit.m_ptPane = gCPoint(std::max(kSmallestPane, fitted.Width()),
                           std::max(kSmallestPane, fitted.Height() + frameHeight + 45));
    return fit;
}

// Lowers the page's alpha where the mask is set and keeps its colour bits. Only the area common to
// both images is touched, since the mask may be larger than the page.
void CQK3FloatingStickerSheet::CutOut(CImage& page, const CImage& mask)
{
    const int32_t w = std::min(page.GetWidth(), mask.GetWidth());
    const int32_t h = std::min(page.GetHeight(), mask.GetHeight());
    for (int32_t y = 0; y < h; ++y)
    {
        uint32_t* p = Row(page, y);
        const uint32_t* m = Row(mask, y);
        for (int32_t x = 0; x < w; ++x)
        {
            // The mask's level sits in the low 16 bits. Up to 1024 the page stays as it is, above
            // 3072 it becomes fully transparent, and between them the alpha falls evenly.
            const uint32_t level = m[x] & 0xFFFFu;
            if (level <= 1024)
                continue;
            // q runs from 0 to 256. Level 2048 gives 1024 >> 3 = 128, so an alpha of 255 becomes
            // 255 * 128 / 256 = 127.
            const uint32_t q = level > 3072 ? 256u : (level - 1024u) >> 3;
            const uint32_t alpha = (p[x] >> 24) * (256u - q) / 256u;
            p[x] = (p[x] & 0x00FFFFFFu) | (alpha << 24);
        }
    }
}

// Fills the pane from the sheet whose address is the value. The page must have its size and image
// before the stickers are placed on it, and the mask can be cut only after the last sticker has
// been drawn into it. Answers 6 without a sheet, 22 without the page widget and 5 when an image
// cannot be made.
long CQK3FloatingStickerSheet::LocalSetup(int64_t value)
{
    auto* sheet = reinterpret_cast<CStickerSheet*>(intptr_t(value));
    if (!sheet)
        return 6;
    // The id is copied because clicks and peels come later and find the sheet through the manager;
    // the pointer itself is not kept.
    std::memcpy(m_aSheetID, sheet->m_aID, 16);
    m_csName = sheet->DisplayName();
    auto* page = m_pRoot ? dynamic_cast<CImWidget*>(m_pRoot->FindByID(uint32_t(kPageID))) : nullptr;
    if (!page)
        return 22;
    (void)page->EnableEvent(CWidget::kEventButtonL, 0);
    (void)page->SetButtonDownL(&CQK3Pane::PlatterClick, this);
    // The root lies over the frame's strip: a press on it that no sticker
    // or control takes moves the sheet as one on the page does.
    (void)m_pRoot->SetButtonDownL(&CQK3Pane::PlatterClick, this);
    (void)SetTitle(m_csName, 0);

    CWidget* frame = m_pPlatter ? m_pPlatter->FindByID(uint32_t(kTitleBarID)) : nullptr;
    m_Fit = FitPage(sheet->m_ptSize, frame ? int32_t(frame->Height()) : 0);
    // At least one pixel each way, so that the default fit of an empty sheet still asks for a real
    // image.
    const int32_t pw = std::max(1, m_Fit.m_ptPage.x), ph = std::max(1, m_Fit.m_ptPage.y);
    (void)page->SetSize(pw, ph, 0);
    // The page itself: the sheet's own colour, cut out round the stickers.
    auto* paper = new CImage(pw, ph);
    if (!paper->HasPixels())
    {
        delete paper;
        return 5;
    }
    for (int32_t y = 0; y < ph; ++y)
        std::fill_n(Row(*paper, y), pw, uint32_t(kPageColour));
    // On success the page owns the paper, and the raw pointer stays in use below for the cut-out.
    // On failure it is still ours to delete.
    if (page->SetImage(paper, 0, 0))
    {
        delete paper;
        return 5;
    }
    // At least kSmallestPane each way, so it can be larger than the page; the loops below clip to
    // the page as well as to the mask. If it has no pixels the pane is still laid out, without the
    // cut-out, and the result is 5.
    CImage mask(std::max(kSmallestPane, pw), std::max(kSmallestPane, ph));
    const bool masked = mask.HasPixels();
    if (masked)
        mask.Zero();

    const float k = m_Fit.m_rScale;
    for (long i = 0; i < sheet->StickerCount(); ++i)
    {
        CSticker* sticker = sheet->Sticker(i);
        if (!sticker)
            continue;
        // A small sticker on a strongly reduced page could round to 0, which would leave no image
        // to build and nothing to click.
        const long w = std::max(1L, RoundHalfAway(double(sticker->Width()) * k));
        const long h = std::max(1L, RoundHalfAway(double(sticker->Height()) * k));
        std::unique_ptr<CImage> thumb = Thumbnail(sheet, i, k, w, h);
        CImWidget* widget = CImWidget::CreateFromRes(kStickerID, nullptr, nullptr);
        if (!widget)
            continue;
        // AddChild answers nonzero when it did not take the widget, so it is deleted here. Once it
        // has succeeded, removal through the page is what deletes it.
        if (page->AddChild(widget, 0))
        {
            delete widget;
            continue;
        }
        const long tw = w, th = h;
        // SheetPosition is a fraction of the page and marks the sticker's centre. At x = 0.25 on a
        // page 400 wide the centre is 100, and a sticker 51 wide starts at 100 - 25 = 75.
        const long cx = RoundHalfAway(double(sticker->SheetPosition().x) * pw);
        const long cy = RoundHalfAway(double(sticker->SheetPosition().y) * ph);
        (void)widget->SetSize(tw, th, 0);
        (void)widget->SetPosition(cx - tw / 2, cy - th / 2, 0);
        if (thumb && widget->SetImage(thumb.get(), 0, 0) == 0)
            (void)thumb.release(); // the widget's now
        (void)widget->SetOpaqueThreshold(1);
        (void)widget->SetUserData(0, uint32_t(i));
        // The sheet index was stored in the widget's user data above. Clicks and peels read it
        // from there, so they do not depend on the button's place in m_aButtons, which shifts when
        // a sticker is skipped.
        auto button = std::make_unique<CQK2Button>();
        if (button->SetupRoot(widget, this, 0, -1))
        {
            (void)page->RemoveChild(widget, 0); // which deletes it
            continue;
        }
        m_aButtons.push_back(std::move(button));
        // The mask: every covered pixel of the widget within the page.
        if (CImage* shown = widget->Image(); masked && shown && shown->HasPixels())
        {
            // The image's pixels are moved by the widget's place to reach mask coordinates. Rows
            // and columns that hang over the page's edge are skipped, which keeps the writes
            // inside the mask.
            const gCRect at = widget->ClientRect();
            for (int32_t y = 0; y < shown->GetHeight(); ++y)
            {
                const int32_t my = at.top + y;
                if (my < 0 || my >= std::min(ph, mask.GetHeight()))
                    continue;
                const uint32_t* src = Row(*shown, y);
                uint32_t* dst = Row(mask, my);
                for (int32_t x = 0; x < shown->GetWidth(); ++x)
                {
                    const int32_t mx = at.left + x;
                    // Any alpha above 0 counts as covered and gets the full level. The blur then
                    // spreads it past the sticker's outline, and as CutOut clears from just above
                    // 3072 of 65535, the hole reaches a little beyond the edge.
                    if (mx >= 0 && mx < std::min(pw, mask.GetWidth()) && (src[x] >> 24) != 0)
                        dst[mx] = 0xFFFFu;
                }
            }
        }
    }
    // The blur answers 1 when it blurred.
    if (masked && CBlur::GaussianBlur(&mask, 2.5f, 0) == 1)
        CutOut(*paper, mask);
    (void)page->AlphaChanged(0);

    if (auto* shaded = dynamic_cast<CCoWidget*>(m_pRoot->FindByID(uint32_t(kShadedAreaID))))
        (void)GenerateShadedArea(nullptr, nullptr, 0, shaded);
    (void)ResizeRoot(m_Fit.m_ptPane.x, m_Fit.m_ptPane.y);
    (void)page->SetXPos((m_Fit.m_ptPane.x - pw) / 2, 0);
    (void)page->SetYPos(frame ? long(frame->Height()) : 0, 0);
    // The toggle is narrowed to leave 20 pixels of the pane's width, but is not widened.
    if (CWidget* widget = m_pRoot->FindByID(uint32_t(kToggleID)))
    {
        if (widget->Width() > m_Fit.m_ptPane.x - 20)
            (void)widget->SetSize(m_Fit.m_ptPane.x - 20, widget->Height(), 0);
        auto toggle = std::make_unique<CQK4ToggleControl>();
        if (toggle->SetupRoot(widget, this, 0, long(kShadowSetting)) == 0)
        {
            // The last argument 1 sets the control's value; ShadowOn passes 0 to read it. The
            // sheet's own flag gives the starting state. When the control cannot be set up its
            // widget is hidden, and ShadowOn then answers 1.
            float on = sheet->m_fSheetFlag ? 1.0f : 0.0f;
            (void)toggle->ProcessData(msgControlValue, this, AddressOf(&on), 1);
            m_pToggle = std::move(toggle);
        }
        else
            (void)widget->SetVisibility(0, 0);
    }
    return masked ? 0 : 5;
}

// Repaints the platter with the page colour from row 30 down and leaves the rows above as they
// are. An image of 30 rows or fewer has nothing to repaint.
long CQK3FloatingStickerSheet::LocalUpdatePlatterContents()
{
    CImage* image = m_pPlatter ? m_pPlatter->Image() : nullptr;
    if (!image || !image->HasPixels() || image->GetHeight() <= 30)
        return 0;
    for (int32_t y = 30; y < image->GetHeight(); ++y)
        std::fill_n(Row(*image, y), image->GetWidth(), uint32_t(kPageColour));
    (void)m_pPlatter->InvalidateTotal(0);
    return m_pPlatter->AlphaChanged(0);
}

long CQK3FloatingStickerSheet::DoPostShowOperations()
{
    (void)SetUIData(msgShownOrHidden, this, 1); // a notice
    return 0;
}

long CQK3FloatingStickerSheet::DoPostHideOperations(int64_t)
{
    (void)SetUIData(msgShownOrHidden, this, 0); // a notice
    return 0;
}

// Answers 1 without a toggle, so stickers have a shadow by default. With one, exactly 1.0 counts
// as on, and a control that leaves the value untouched reads as off.
long CQK3FloatingStickerSheet::ShadowOn() const
{
    if (!m_pToggle)
        return 1;
    float value = 0.0f;
    (void)m_pToggle->ProcessData(msgControlValue, this, AddressOf(&value), 0);
    return value == 1.0f ? 1 : 0;
}

// Handles the messages of the sticker buttons. The answer 2 marks a message as dealt with and 0
// lets it go on; a press that turns out to be a click gets 0, so that the click message follows
// and adds the sticker.
long CQK3FloatingStickerSheet::ProcessLocalData(uint32_t id, const void* data, int64_t, long)
{
    // The data is taken as a CQK2Control before the dynamic_cast, so senders of the two control
    // messages must pass a pointer of that type. The other messages do not use it.
    auto* control = static_cast<CQK2Control*>(const_cast<void*>(data));
    switch (id)
    {
    case msgControlPressed:
        if (auto* button = dynamic_cast<CQK2Button*>(control); button && button->ID() == kStickerID)
            return PeelSticker(button);
        return 0;
    case msgControlClicked:
        if (auto* button = dynamic_cast<CQK2Button*>(control); button && button->ID() == kStickerID)
            return HandleButtonClick(button) == 0 ? 2 : 0;
        return 0;
    case msgDeleteAllPanels:
        // The same order as in the destructor: the controls let go of their widgets before
        // DeleteContents takes the widgets away.
        m_aButtons.clear();
        m_pToggle.reset();
        DeleteContents();
        return 0;
    default:
        return 0;
    }
}

long CQK3FloatingStickerSheet::HandleButtonClick(CQK2Button* button)
{
    if (!button || !button->Root())
        return 0;
    // A click names no place, so the empty point goes with hasPoint 0 and the drop uses
    // kRandomPlace.
    return AddStickerToCanvas(long(button->Root()->GetUserData(0)), gCPoint(), 0);
}

// Makes a sticker layer and drops the sticker on it, at the document point or at a random place.
// The answer is 0 even on failure, because the user has already been told: code 6 for a missing
// sheet, 24 for a layer or drop that failed.
long CQK3FloatingStickerSheet::AddStickerToCanvas(long index, gCPoint point, long hasPoint)
{
    CStickerManager* manager = Manager();
    CStickerSheet* sheet = manager ? manager->StickerSheetFromID(m_aSheetID) : nullptr;
    if (!sheet)
    {
        TellDropFailed(6);
        return 0;
    }
    CStickerDropInfo info;
    info.m_nSheetIndex = int32_t(manager->GetStickerSheetIndex(sheet));
    info.m_nSticker = uint32_t(index);
    info.m_ptPosition = hasPoint ? gCRPoint(float(point.x), float(point.y))
                                 : gCRPoint(CStickerDropInfo::kRandomPlace, CStickerDropInfo::kRandomPlace);
    // These defaults hold if nobody answers the two questions. The view's scale is then inverted,
    // so at a view scale of 2 the sticker goes in at 0.5; a scale of 0 or less counts as 1 and
    // avoids the division.
    float scale = 1.0f, rotation = 0.0f;
    (void)GetBackboneData(msgSetViewScale, this, AddressOf(&scale));
    (void)GetBackboneData(msgSetViewRotation, this, AddressOf(&rotation));
    info.m_rScale = scale > 0.0f ? 1.0f / scale : 1.0f;
    info.m_rAngle = rotation;
    info.m_fShadow = int32_t(ShadowOn());
    // A sheet only in the painting's pool has no registry index: it goes by
    // its id.
    if (info.m_nSheetIndex < 0)
        std::memcpy(info.m_aSheetID, m_aSheetID, 16);
    // The layer comes before the drop, which needs somewhere to land. If it cannot be made,
    // nothing is dropped and the cursor has not been touched yet.
    if (SetBackboneData(msgAddLayerOfType, this, CLayerBase::kLayerSticker))
    {
        TellDropFailed(24);
        return 0;
    }
    SetPeelCursor(kDropCursor);
    const long r = SetBackboneData(CStickerManager::msgDropSticker, this, AddressOf(&info));
    // Resets the cursor state even when called from within a peel. The peel's own RestoreCursor
    // afterwards finds 0 and does nothing.
    RestoreCursor();
    if (r)
        TellDropFailed(24);
    return 0;
}

// m_fCursorSet holds the state: 0 for nothing changed, 1 for the system cursor hidden, 2 for a
// shape on the main window. From 2 the shape can be changed again; from 1 further calls do
// nothing.
void CQK3FloatingStickerSheet::SetPeelCursor(long shape)
{
    // The main window shows the shape (its backdrop hides the system
    // cursor for it); without one the sticker itself shows where the
    // pointer is and the system cursor hides while it follows, once
    // however often this is asked.
    if (CBackdrop* main = MainBackdrop(); main && m_fCursorSet != 1)
    {
        // The cursor to return to is noted on the first change only. A later call, such as the
        // drop shape after the peel shape, would otherwise note our own shape as the previous one.
        if (!m_fCursorSet)
        {
            CWidget* previous = main->CurrentCursor();
            m_pPreviousCursor = previous && previous->IsPoolOwned() ? previous : nullptr;
            m_ptPreviousHotSpot = main->CursorHotSpot();
        }
        if (main->SetCursorShape(shape) == 0)
        {
            m_fCursorSet = 2;
            return;
        }
        if (m_fCursorSet)
            return; // the shape before stays until the end
    }
    CAppBase* app = CAppBase::m_pApp;
    // A system cursor that is already hidden is left alone and the state stays 0, so RestoreCursor
    // will not show a cursor that was hidden elsewhere.
    if (!app || m_fCursorSet || !app->IsSystemCursorVisible())
        return;
    app->HideSystemCursor();
    m_fCursorSet = 1;
}

// Undoes what SetPeelCursor did, according to the state. The state is cleared first, so a second
// call has no effect.
void CQK3FloatingStickerSheet::RestoreCursor()
{
    const int32_t set = m_fCursorSet;
    m_fCursorSet = 0;
    if (set == 2)
    {
        CWidget* previous = m_pPreviousCursor;
        m_pPreviousCursor = nullptr;
        CBackdrop* main = MainBackdrop();
        if (!main)
            return;
        // Only a cursor still in the table is set back: any other was the
        // backdrop's to delete. None brings the system cursor back.
        bool stored = false;
        for (long k = 0; previous && k < main->CursorCount(); ++k)
            stored = stored || main->StoredCursorWidget(k) == previous;
        (void)main->SetCursor(stored ? previous : nullptr, m_ptPreviousHotSpot);
        return;
    }
    if (set != 1)
        return;
    if (CAppBase* app = CAppBase::m_pApp; app && !app->IsSystemCursorVisible())
        app->ShowSystemCursor();
}

// Draws one moment of the curl, t milliseconds in. The fold is the diagonal x + y = K, which moves
// from the bottom-right corner toward the top left: pixels beyond it become transparent, and those
// just before it show the turned-over back.
void CQK3FloatingStickerSheet::CurlFrame(CImage& dest, const CImage& source, long side, long t)
{
    const int32_t W = dest.GetWidth(), H = dest.GetHeight();
    const int32_t SW = source.GetWidth(), SH = source.GetHeight();
    // Zero or negative, growing with time until the fold has moved by a whole side at 280 ms. With
    // side 100 and t = 140, f is -50 and K is 149.
    const long f = t * side / -280;
    const long K = W + H - 1 + f;
    auto sourceAt = [&](long x, long y) -> uint32_t
    {
        // The source is aligned to the bottom-right corner: in a frame 100 wide, a source 60 wide
        // begins at x = 40. Positions outside it read as transparent.
        const long sx = SW - W + x, sy = SH - H + y;
        if (sx < 0 || sy < 0 || sx >= SW || sy >= SH)
            return 0;
        return Row(source, int32_t(sy))[sx];
    };
    for (int32_t y = 0; y < H; ++y)
    {
        uint32_t* out = Row(dest, y);
        for (int32_t x = 0; x < W; ++x)
        {
            const uint32_t plain = sourceAt(x, y);
            // With W and H 100 and f = -50, rows and columns below 49 cannot be reached by the
            // turned corner and are copied. Pixel (99, 99) has the sum 198, above 149, and is
            // cleared.
            if (y < H - 1 + f || x < W - 1 + f)
            {
                out[x] = plain;
                continue;
            }
            if (x + y > K)
            {
                out[x] = 0;
                continue;
            }
            CPixel pixel(plain);
            // Mirrors the pixel across the fold to find what lies on its back. With K = 149, pixel
            // (70, 70) takes its back from (79, 81).
            const long bx = K - y, by = K + 2 - x;
            if (bx >= 0 && by >= 0 && bx < W && by < H)
            {
                uint32_t back = sourceAt(bx, by);
                // The back is tinted about 71 percent of the way to 200, 200, 224; a red of 0
                // becomes 200 * 181 / 256 = 141. A pixel already of that colour needs no change.
                // The alpha is kept, so transparent parts of the back let the front show.
                if ((back & 0x00FFFFFFu) != 0xC8C8E0u)
                {
                    auto towards = [](uint32_t c, uint32_t target)
                    { return uint32_t(long(c) + (long(target) - long(c)) * 181 / 256); };
                    const uint32_t r = towards((back >> 16) & 0xFF, 200), g = towards((back >> 8) & 0xFF, 200),
                                   b = towards(back & 0xFF, 224);
                    back = (back & 0xFF000000u) | (r << 16) | (g << 8) | b;
                }
                pixel.AlphaBlend255(back >> 24, CPixel(back));
            }
            out[x] = pixel.Value();
        }
    }
}

// Plays the curl in the widget's image and then removes the widget, which must not be used
// afterwards. Both images need pixels, or nothing is played and the widget stays; PeelSticker
// checks this before it calls.
long CQK3FloatingStickerSheet::DoPageCurl(CImWidget* widget, CImage* sticker)
{
    CImage* image = widget ? widget->Image() : nullptr;
    if (!image || !sticker || !image->HasPixels() || !sticker->HasPixels())
        return 0;
    const long side = std::max(image->GetWidth(), image->GetHeight());
    CClockService* clock = CClockService::Current();
    const uint64_t start = clock ? clock->MicroSeconds() : 0;
    for (;;)
    {
        // Microseconds turned into milliseconds. Without a clock the time counts as run out, so
        // the last frame is drawn once and the loop ends.
        const long t = clock ? long((clock->MicroSeconds() - start) / 1000) : kCurlMs;
        CurlFrame(*image, *sticker, side, std::min(t, kCurlMs));
        (void)widget->InvalidateTotal(0);
        if (CAppBase* app = CAppBase::m_pApp)
            (void)app->PumpMessage();
        // Tested after drawing, with the frame's time capped at kCurlMs, so a slow machine still
        // shows the final position, however few frames it managed before.
        if (t >= kCurlMs)
            break;
    }
    // Taken off its parent, it goes.
    if (CWidget* parent = widget->Parent())
        (void)parent->RemoveChild(widget, 0);
    else
        delete widget;
    return 0;
}

// Runs from the press to the release in its own loops. Answers 0 when the press was no peel, and 2
// once the pointer has moved far enough, whether or not the sticker is dropped in the end.
long CQK3FloatingStickerSheet::PeelSticker(CQK2Button* button)
{
    CAppBase* app = CAppBase::m_pApp;
    CImWidget* widget = button ? dynamic_cast<CImWidget*>(button->Root()) : nullptr;
    if (!app || !widget)
        return 0;
    const long index = long(widget->GetUserData(0));
    const gCPoint press = app->CursorLoc();
    for (;;)
    {
        if (!app->LButtonStillDown())
            return 0; // a click, which the button reports
        const gCPoint at = app->CursorLoc();
        // The distance is measured on each axis alone, so the peel begins as soon as the pointer
        // has gone kPeelDistance sideways or up and down.
        if (std::abs(at.x - press.x) >= kPeelDistance || std::abs(at.y - press.y) >= kPeelDistance)
            break;
        (void)app->AppHeartbeat();
    }
    const long shadow = ShadowOn();
    CStickerManager* manager = Manager();
    CStickerSheet* sheet = manager ? manager->StickerSheetFromID(m_aSheetID) : nullptr;
    // The sheet and the image are made ready before the cursor or the widget is changed, so these
    // early returns leave nothing to undo.
    if (!sheet || sheet->LoadSheet())
        return 2;
    // The sheet's largest extent, as for the thumbnails but without the page's scale, and no more
    // than kLargestDropSize.
    const float size = std::min(CStickerManager::kLargestDropSize,
                                float(std::max(sheet->m_nLargestWidth, sheet->m_nLargestHeight)));
    std::unique_ptr<CImage> built = DragImage(sheet, index, size, shadow != 0);
    if (!built)
        return 2;

    // Whatever ends the peel, the system cursor comes back and the drag
    // window goes.
    struct SPeel
    {
        CQK3FloatingStickerSheet* m_pSheet;
        CImWidget* m_pWidget;
        CPaletteWindow* m_pWindow = nullptr;
        ~SPeel()
        {
            // Stays null until MakeWindow has succeeded. A window that fails there is deleted at
            // that point and does not pass through here.
            if (m_pWindow)
            {
                (void)m_pWindow->ShowWindow(0);
                (void)m_pWindow->DestroyWindow();
            }
            m_pSheet->RestoreCursor();
            (void)m_pWidget->SetVisibility(1, 1);
        }
    } peel{this, widget};
    SetPeelCursor(kPeelCursor);

    // The curl: a square over the sticker, bottom-right corners together.
    (void)widget->SetVisibility(0, 1);
    if (CImage* shown = widget->Image(); shown && shown->HasPixels() && widget->Parent())
    {
        // CurlFrame works on a square. A sticker 80 by 50 gets one of side 80, and with its right
        // edge at 200 and its bottom at 150 the square starts at (120, 70).
        const long side = std::max(widget->Width(), widget->Height());
        auto* curl = new CImWidget;
        auto* square = new CImage(int32_t(side), int32_t(side));
        // Once SetImage has succeeded the square belongs to the curl widget, so the inner failure
        // deletes the widget alone, while the outer one deletes both.
        if (square->HasPixels() && curl->SetImage(square, 1, 0) == 0)
        {
            const gCRect at = widget->ClientRect();
            (void)curl->SetPosition(at.right - side, at.bottom - side, 0);
            (void)curl->SetVisibility(1, 0);
            if (widget->Parent()->AddChild(curl, 0) == 0)
                (void)DoPageCurl(curl, shown);
            else
                delete curl;
        }
        else
        {
            delete square;
            delete curl;
        }
    }

    // The drag window, centred on the pointer while the button is down.
    const int32_t bw = built->GetWidth(), bh = built->GetHeight();
    // The size is copied beforehand because built is empty once the drag window has its image. The
    // right edge is the left plus the full width, so odd sizes keep theirs: 51 wide at x = 100
    // spans 75 to 126.
    auto placed = [&](const gCPoint& p) { return gCRect(p.x - bw / 2, p.y - bh / 2, p.x - bw / 2 + bw, p.y - bh / 2 + bh); };
    // A maker that was set takes precedence. With neither a maker nor a main window there is no
    // drag window, and the drag goes on without one.
    CPaletteWindow* window = m_pfnMakeDragWindow ? m_pfnMakeDragWindow()
                             : CAppBase::m_pMainWnd ? new CPaletteWindow
                                                    : nullptr;
    // MakeWindow answers nonzero on success, the reverse of SetImage and AddChild below.
    if (window && window->MakeWindow(placed(app->CursorLoc()), 0, 0))
    {
        peel.m_pWindow = window;
        if (auto* backdrop = dynamic_cast<CBackdrop*>(window->GetBackdrop()))
        {
            // Fully transparent, so that the window shows the sticker's outline and not a filled
            // rectangle.
            backdrop->m_pxBackground = CPixel(0u);
            auto* image = new CImWidget;
            if (image->SetImage(built.get(), 1, 0) == 0)
            {
                (void)built.release();
                (void)image->SetVisibility(1, 0);
                if (backdrop->AddChild(image, 0))
                    delete image;
            }
            else
                delete image;
        }
        (void)window->ShowWindow(1);
    }
    else if (window)
        delete window;
    CQK3UIManagerFace* ui = UIManager();
    // Solo mode is switched on here and off again after the loop. No return lies between the two,
    // so a cancelled drag ends it as well.
    if (ui)
        (void)ui->ExecuteCommand(0xB2DFA19C, 1, this, 1); // "CID_SetPanelSoloMode"
    while (app->LButtonStillDown())
    {
        if (peel.m_pWindow)
            (void)peel.m_pWindow->SetQtBounds(placed(app->CursorLoc()));
        (void)app->AppHeartbeat();
        if (app->IsKeyDown(27))
            break; // Escape: nothing is dropped
    }
    if (ui)
        (void)ui->ExecuteCommand(0xB2DFA19C, 0, this, 1);
    // Checked after solo mode is off. The 2 keeps the button from reporting a click, and peel's
    // destructor brings back the widget and the cursor.
    if (app->IsKeyDown(27))
        return 2;
    gCPoint release = app->CursorLoc();
    // The release point goes from desktop to main window coordinates here, and msgTranslatePoint
    // then rewrites it in place as a document point. If nobody answers that message, the window
    // coordinates are used as they are.
    if (CBackdrop* main = MainBackdrop())
        main->DesktopToLocal(release);
    gCRPoint document(float(release.x), float(release.y));
    (void)GetBackboneData(msgTranslatePoint, this, AddressOf(&document));
    const gCPoint at(int32_t(RoundHalfAway(document.x)), int32_t(RoundHalfAway(document.y)));
    (void)AddStickerToCanvas(index, at, 1);
    // The pane comes to the front again after the drop if it is still visible.
    if (CWindowBase* own = PaneWindow(); own && Visible())
        (void)own->BringToFront();
    return 2;
}

// Hooks the two panes up with the UI manager: the sticker pane by its panel id, the floating sheet
// through a static maker pointer. It has to run before the manager is asked for either; whoever
// calls a maker receives a new object.
void RegisterStickerPanes()
{
    CQK3UIManagerFace::RegisterPanelMaker(CQK3StickerPane::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3StickerPane; });
    CQK3UIManager::m_pfnFloatingSheetMaker = []() -> CQK3FloatingStickerSheetFace*
    { return new CQK3FloatingStickerSheet; };
}
