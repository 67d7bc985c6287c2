// The stencil pane's tiles: building them, their pictures, the hover fade of
// a stencil tile's buttons, and the press on a file tile that loads or drags
// in a stencil.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCoWidget.h"
#include "CCursorService.h"
#include "CFrisketConstructionInfo.h"
#include "CFrisketWidget.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK2Button.h"
#include "CQK3FrisketManager.h"
#include "CQK3FrisketPane.h"
#include "CQK3PushButton.h"
#include "CQK3ResourceCollection.h"
#include "CStretcher.h"
#include "CTimeStep.h"
#include "CTxWidget.h"
#include "CQK3CustomPickerPane.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCImageIO.h"
#include "gCStringTable.h"

namespace
{
// Commands carry their argument as a 64-bit integer, so the pointer goes through intptr_t on its
// way. The receiver gets a bare address, so the object behind it must still exist when the command
// uses it.
template <class T> int64_t TileAddress(T* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

// Gives an empty string when there is no application or no string table, so callers can use the
// result without a check.
gCString TileText(uint32_t id)
{
    gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(id, 0) : gCString();
}

// Removes the tile from its parent (which deletes it) or deletes it.
void DiscardTile(CWidget* tile, CWidget* parent)
{
    // RemoveChild answers nonzero when it did not take the tile out. The delete then covers that
    // case as well as a tile without a parent. Either way the caller's pointer is dead afterwards.
    if (!parent || parent->RemoveChild(tile, 0))
        delete tile;
}
} // namespace

// --- Building the tiles ---

CQK3PushButton* CQK3FrisketPane::MakeTileButton(CWidget* widget, int64_t creator)
{
    auto button = std::make_unique<CQK3PushButton>();
    // Both calls answer nonzero on failure, and the unique_ptr then deletes the button. The order
    // matters: a button whose root could not be set up is never put into m_aButtons.
    if (button->SetupRoot(widget, this, creator, -1) || m_aButtons.Add(button.get()))
        return nullptr;
    // From here on the entry in m_aButtons leads to the button. Whoever deletes the button must
    // take that entry out too, as fail() in GetWidgetForObject does, or the list keeps a dead
    // pointer.
    CQK3PushButton* made = button.release();
    (void)made->UpdateCustomColourItems(InterfaceColour(), 0);
    return made;
}

// Builds the tile for one entry: kCanvasGroup gives a stencil tile with a thumbnail, a fading
// holder and two buttons, any other group a file tile with a picture. Returns null when the tile
// cannot be created, its parent refuses it or a stencil tile's buttons cannot be made. A missing
// picture or title does not fail it.
CWidget* CQK3FrisketPane::GetWidgetForObject(long group, long index, CWidget* parent)
{
    const bool stencils = group == kCanvasGroup;
    CWidget* tile = CCoWidget::CreateFromRes(stencils ? kStencilTileID : kFileTileID, nullptr, nullptr);
    if (!tile)
        return nullptr;
    // The tile joins its parent before anything is built on it. It is deleted directly here
    // because the parent refused it; later failures go through DiscardTile, which takes it out of
    // the parent first.
    if (parent && parent->AddChild(tile, 0))
    {
        delete tile;
        return nullptr;
    }
    if (stencils)
    {
        (void)ConstructButtonThumbnailFromFrisket(tile, index);
        if (CWidget* holder = tile->FindByID(uint32_t(kHolderID)))
        {
            // The ramp becomes the holder's user object 0, which is where
            // ActiveFrisketControlHolderHeart looks for it. If the holder refuses it, the
            // unique_ptr deletes it and no heartbeat is set, so the buttons of this tile do not
            // fade.
            auto ramp = std::make_unique<CTimeStep>(0.0f, 0.0f, 1.0f, 1.0f, 1);
            if (holder->SetUserObject(0, ramp.get()))
            {
                (void)ramp.release();
                (void)holder->SetHeartbeat(&ActiveFrisketControlHolderHeart, this);
            }
        }
        // MakeTileButton adds to the end of m_aButtons, so this size marks where the tile's own
        // buttons begin. With 6 listed before and a failure at the second button, the list holds
        // 7, and fail() deletes entry 6 and leaves the other tiles' buttons alone.
        const long listedBefore = m_aButtons.GetSize();
        auto fail = [&]() -> CWidget*
        {
            // The buttons go before the tile because they were set up on its widgets.
            while (m_aButtons.GetSize() > listedBefore)
            {
                const long last = m_aButtons.GetSize() - 1;
                delete m_aButtons[last];
                m_aButtons.RemoveAt(last, 1);
            }
            DiscardTile(tile, parent);
            return nullptr;
        };
        CWidget* eye = tile->FindByID(uint32_t(kVisibilityButtonID));
        CWidget* menu = tile->FindByID(uint32_t(kStencilMenuButtonID));
        if (!eye || !menu)
            return fail();
        (void)eye->SetUserData(kDataIndex, uint32_t(index));
        (void)menu->SetUserData(kDataIndex, uint32_t(index));
        CQK3PushButton* visibility = MakeTileButton(eye, kVisibilityIcons);
        if (!visibility)
            return fail();
        (void)visibility->SetText(TileText(kVisibilityText), 0);
        visibility->SetTipID(-1);
        if (!MakeTileButton(menu, kMenuArrow))
            return fail();
    }
    else if (PageObject(index))
        (void)ConstructButtonThumbnail(tile, index);

    // The lookup runs for both kinds of tile, and the cast turns a missing or different widget
    // into null, so a tile without a title passes through unchanged. The range check is needed
    // because the text comes from the page's objects.
    if (auto* title = dynamic_cast<CTxWidget*>(tile->FindByID(uint32_t(kFileTitleID)));
        title && index >= 0 && index < PageObjectCount())
    {
        (void)title->SetText(IsRulerEntry(index) ? TileText(kRulerTitleText) : PageObject(index)->FileName(), 1, 0);
        // A long name is set smaller, a size at a time and not below the
        // smallest size that stays legible, then sits lower in its line.
        CQK3CustomPickerPane::FitLabelDownTo(title, long(tile->Width()) - kTitleMargin, kLeastTitleSize);
    }
    return tile;
}

// --- The pictures ---

long CQK3FrisketPane::ConstructButtonThumbnailFromFrisket(CWidget* tile, long index)
{
    // Having nothing to draw counts as success and gives 0, while 5 means that no usable image
    // could be had. GetWidgetForObject ignores the answer and keeps the tile either way.
    if (!tile || index < 0 || index >= StencilCount())
        return 0;
    CFrisketWidget* stencil = StencilAt(index);
    auto* picture = dynamic_cast<CImWidget*>(tile->FindByID(uint32_t(kThumbnailID)));
    if (!stencil || !picture || picture->Width() <= 0 || picture->Height() <= 0)
        return 0;
    CImage* image = picture->Image();
    // An image already in the widget is drawn over if its size matches exactly. Otherwise, say 64
    // by 64 in a widget of 80 by 60, a new one replaces it. It is released only after SetImage
    // succeeded, so a refused image is deleted here.
    if (!image || image->GetWidth() != picture->Width() || image->GetHeight() != picture->Height())
    {
        auto fresh = std::make_unique<CImage>(int32_t(picture->Width()), int32_t(picture->Height()));
        if (!fresh->HasPixels() || picture->SetImage(fresh.get(), 0, 0))
            return 5;
        image = fresh.release();
    }
    if (picture->Compressed())
        (void)picture->DecompressImage();
    // Fetched again, because decompressing may have put another image object in place of the one
    // held so far.
    image = picture->Image();
    if (!image)
        return 5;
    (void)stencil->GetThumbnail(image);
    (void)picture->AlphaChanged(0);
    (void)picture->SetVisibility(1, 0);
    return 0;
}

long CQK3FrisketPane::ConstructButtonThumbnail(CWidget* tile, long index)
{
    auto* picture = tile ? dynamic_cast<CImWidget*>(tile->FindByID(uint32_t(kFilePictureID))) : nullptr;
    gCFRef* file = PageObject(index);
    if (!picture || !file)
        return 0;
    CWidget* badge = tile->FindByID(uint32_t(kBadgeID));
    // The ruler entry takes its picture from a resource and not from a file, so it is dealt with
    // before ReadImage and returns on its own.
    if (IsRulerEntry(index))
    {
        if (badge)
            (void)badge->SetVisibility(1, 0);
        CImage* ruler = CImage::CreateSharedFromRes(kRulerPictureID, nullptr, nullptr);
        auto icon = std::make_unique<CImWidget>();
        if (!ruler || icon->SetImage(ruler, 1, 0))
            return 0;
        (void)icon->SetVisibility(1, 0);
        (void)icon->SetActive(0);
        (void)icon->SetPosition((long(tile->Width()) - long(icon->Width())) / 2,
                                long(picture->ClientRect().top) + (long(picture->Height()) - long(icon->Height())) / 2,
                                0);
        // The icon was centred on the old picture's rectangle, so that picture has to stay until
        // the position is known. It is removed only once the parent holds the icon; if AddChild
        // fails, the icon is deleted and the old picture remains.
        if (picture->Parent()->AddChild(icon.get(), 0))
            return 0;
        (void)icon.release();
        (void)picture->Parent()->RemoveChild(picture, 0); // deletes it
        return 0;
    }

    CImage image;
    if (gCImageIO::ReadImage(*file, image) || !image.HasPixels())
        return 0; // the tile stays without a picture
    if (badge)
        if (CQK3ResourceCollection* collection = Collection())
            (void)badge->SetVisibility(collection->IsInstalledItem(file) ? 1 : 0, 0);
    // The larger ratio wins, so the whole image fits and keeps its proportions. An image of 400 by
    // 200 in a 100 by 100 widget gives max(4, 2) = 4 and becomes 100 by 50. A small one is
    // enlarged: 50 by 25 gives 0.5 and also ends as 100 by 50.
    const float m = std::max(float(image.GetWidth()) / float(picture->Width()),
                             float(image.GetHeight()) / float(picture->Height()));
    // Written as a negation so that NaN is turned away together with zero, since a comparison with
    // NaN is false.
    if (!(m > 0.0f))
        return 0;
    // Neither side may round down to nothing: 1000 by 2 with m = 10 gives a height of 0.2, which
    // rounds to 0 and is raised to 1.
    const long w = std::max(1L, std::lround(float(image.GetWidth()) / m));
    const long h = std::max(1L, std::lround(float(image.GetHeight()) / m));
    auto fitted = std::make_unique<CImage>(int32_t(w), int32_t(h));
    if (!fitted->HasPixels() || CStretcher::StretchBlit(fitted.get(), &image, 1))
        return 0;
    (void)picture->SetSize(w, h, 0);
    (void)picture->SetXPos((long(tile->Width()) - w) / 2, 0);
    (void)picture->SetYPos((long(tile->Height()) - 30) / 2 - h / 2 + 10, 0);
    // The widget already has the fitted size and place. In a tile 120 wide and 130 high, a picture
    // of 100 by 50 sits at x = 20 / 2 = 10 and y = 50 - 25 + 10 = 35. If the image is refused, the
    // unique_ptr still owns it.
    if (picture->SetImage(fitted.get(), 0, 0))
        return 0;
    (void)fitted.release(); // the widget's now
    (void)picture->SetStretchImageOnSet(0);
    (void)picture->SetVisibility(1, 0);
    return 0;
}

// --- The hover fade ---

long CQK3FrisketPane::ActiveFrisketControlHolderHeart(void*, CWidget* holder)
{
    // The ramp is the only state kept between beats: the target follows from where the cursor is
    // now, and the opacity from the ramp's value.
    auto* ramp = holder ? dynamic_cast<CTimeStep*>(holder->GetUserObject(0)) : nullptr;
    CAppBase* app = CAppBase::m_pApp;
    if (!ramp || !app)
        return 0;
    gCPoint at = app->CursorLoc();
    if (CWidget* parent = holder->Parent())
        parent->DesktopToLocal(at);
    const gCRect& rect = holder->ClientRect();
    // The cursor was converted to the parent's coordinates, in which this rectangle is compared.
    // The right and bottom edges lie outside: with left 10 and right 50, x = 49 is inside and 50
    // is not.
    const bool inside = at.x >= rect.left && at.x < rect.right && at.y >= rect.top && at.y < rect.bottom;
    const float target = inside ? 255.0f : 0.0f;
    // The ramp is aimed anew only when the target flips; doing so on each beat would keep
    // restarting the fade. It sets out from the present value, so a cursor that leaves at 100
    // fades from 100 to 0 without a jump.
    if (ramp->m_rEnd != target)
    {
        ramp->m_rStart = ramp->m_rCurrent;
        ramp->SetEndVal(target);
    }
    const float value = ramp->m_fRunning ? ramp->CalcVal() : ramp->m_rCurrent;
    // The clamp keeps the opacity within 0 to 255 even if the ramp steps past one of its ends.
    const auto opacity = uint32_t(std::clamp<long>(std::lround(value), 0, 255));
    bool changed = false;
    for (long k = 0; k < holder->ChildCount(); ++k)
    {
        CWidget* child = holder->Child(k);
        // A hidden stencil's eye stays in view.
        if (!child || !child->Visible() || child->GetUserData(kDataIcon) == 1 || child->Opacity() == opacity)
            continue;
        (void)child->SetOpacity(opacity, 0);
        changed = true;
    }
    // Children already at this opacity were skipped, so a holder whose fade has settled asks for
    // no repaint.
    if (changed)
        (void)holder->InvalidateTotal(1);
    return 0;
}

// --- A press on a file tile ---

namespace
{
// What a drag-in changes for its time: the pane hidden, the panel solo mode
// and the manager's placing flag. Every way out puts all three back, so that
// a failed load cannot leave later drags forced into placing.
class CDragInState
{
public:
    // Constructing it changes nothing. A press that stays a click never calls Begin(), and End()
    // then has nothing to undo.
    CDragInState(CQK3FrisketPane& pane, CQK3FrisketManager& manager) : m_Pane(pane), m_Manager(manager) {}
    ~CDragInState() { End(); }
    CDragInState(const CDragInState&) = delete;
    CDragInState& operator=(const CDragInState&) = delete;

    void Begin(CQK3UIManagerFace* ui)
    {
        m_pUI = ui;
        m_fActive = true;
        // A pane that is already hidden is left alone, and m_fHidden stays false so that End()
        // does not bring it up.
        if (m_Pane.Visible())
        {
            // The press goes on over the painting once the pane's window
            // has gone.
            CCursorService::Current()->SetPressOutlivesWindow(true);
            m_fOutlives = true;
            // Temporarily: the page and its tiles stay as they are.
            (void)m_Pane.TemporaryHide(0, 1, 1);
            m_fHidden = true;
        }
        m_Manager.SetPlacingFlag(1);
        if (m_pUI)
            (void)m_pUI->ExecuteCommand(CQK3FrisketPane::kSetPanelSoloMode, 1, &m_Pane, 1);
    }
    void End()
    {
        if (!m_fActive)
            return;
        // Cleared first, so that a second call, such as the destructor's after an explicit End(),
        // does nothing.
        m_fActive = false;
        if (m_pUI)
            (void)m_pUI->ExecuteCommand(CQK3FrisketPane::kSetPanelSoloMode, 0, &m_Pane, 1);
        m_Manager.SetPlacingFlag(0);
        if (m_fOutlives)
            CCursorService::Current()->SetPressOutlivesWindow(false);
        m_fOutlives = false;
        // The pane comes back only if Begin() hid it and nothing else has shown it in the
        // meantime.
        if (m_fHidden && !m_Pane.Visible())
            (void)m_Pane.TemporaryShow(0, 1, 1, nullptr);
        m_fHidden = false;
    }
    bool Active() const { return m_fActive; }

private:
    CQK3FrisketPane& m_Pane;
    CQK3FrisketManager& m_Manager;
    CQK3UIManagerFace* m_pUI = nullptr;
    bool m_fActive = false;
    bool m_fHidden = false;
    bool m_fOutlives = false;
};

// Ends the tile's modal loop when the tile still holds it.
class CTileModal
{
public:
    // DoSoftModal answers 0 on success. Without a backdrop, or when the loop is refused, m_fModal
    // stays false and the destructor does nothing.
    explicit CTileModal(CWidget* tile) : m_pTile(tile), m_pBackdrop(tile ? tile->Backdrop() : nullptr)
    {
        m_fModal = m_pBackdrop && m_pBackdrop->DoSoftModal(tile) == 0;
    }
    ~CTileModal()
    {
        // If another modal is on top, or the tile's has already ended, EndModal() would end a loop
        // that is not this object's.
        if (m_fModal && CBackdrop::TopModal() == m_pTile)
            (void)m_pBackdrop->EndModal();
    }
    CTileModal(const CTileModal&) = delete;
    CTileModal& operator=(const CTileModal&) = delete;

private:
    CWidget* m_pTile;
    CBackdrop* m_pBackdrop;
    bool m_fModal = false;
};
} // namespace

// Follows one press until the button is released. Moving beyond kDragSlop makes it a drag: the
// pane is hidden, the stencil is loaded while the button is still down, and FriskMoveProc carries
// it on. A press that never gets that far is a click, and its command runs after the loop. A file
// that cannot be opened gives 24 in a drag and the stream's own error in a click.
long CQK3FrisketPane::HandleWellButton(CQK2Control* control)
{
    CQK3FrisketManager* manager = Manager();
    CQK3ResourceCollection* collection = manager ? manager->Collection() : nullptr;
    CWidget* tile = control ? control->Root() : nullptr;
    CAppBase* app = CAppBase::m_pApp;
    if (!collection || !tile || !app)
        return 0;
    const long index = long(tile->GetUserData(kDataIndex));
    if (!PageObject(index))
        return 0;
    // A copy: the page may be made again while the stencil loads.
    gCFRef file(*PageObject(index));
    const bool ruler = IsRulerEntry(index);
    const bool draggable = ruler || gCFileIO::Verify(file);
    // Read before the loop, because the heartbeats inside it run other work that may change the
    // selected category.
    const long group = m_nSelectedGroup;
    const long mode = ModeForSelectedCategory();
    const gCPoint press = app->CursorLoc();

    long result = 0;
    bool dragged = false;
    {
        CTileModal modal(tile);
        // Declared after the modal and so destroyed before it: the pane and the flags are put back
        // first, then the modal ends. Both have happened by the closing brace, before a click's
        // command runs.
        CDragInState state(*this, *manager);
        CFrisketWidget* made = nullptr;
        bool handed = false;
        while (app->LButtonStillDown())
        {
            (void)app->AppHeartbeat(); // its answer concerns the idle work only
            // The heartbeat may have ended or replaced the application, so app is compared before
            // it is used again.
            if (app != CAppBase::m_pApp)
                return 0;
            const gCPoint at = app->CursorLoc();
            if (!dragged)
            {
                // An entry that cannot be dragged waits here for the release and is then treated
                // as a click. The limit itself still counts as standing still: were kDragSlop 4, a
                // move of 4 would be a click and one of 5 a drag.
                if (!draggable ||
                    (std::abs(at.x - press.x) <= kDragSlop && std::abs(at.y - press.y) <= kDragSlop))
                    continue;
                dragged = true;
                state.Begin(UIManager());
                CFrisketConstructionInfo info;
                info.m_nX = CFrisketConstructionInfo::kNoPlacementRequest;
                info.m_nY = CFrisketConstructionInfo::kNoPlacementRequest;
                gCFile stream;
                if (ruler)
                    (void)Command(kCreateRulerAtPoint, TileAddress(&info)); // a failure is told there
                else
                {
                    if (stream.Open(&file, 1))
                    {
                        result = 24;
                        break;
                    }
                    info.m_pStream = &stream;
                    info.m_nKind = int32_t(mode);
                    info.m_csName = file.FileName();
                    (void)Command(kLoadStencilFromStream, TileAddress(&info)); // as above
                    (void)stream.Close(); // read only
                }
                // The command leaves the new widget in info, which ends with this block, so it is
                // picked up now. Null means that nothing was made, and there is nothing to drag.
                made = dynamic_cast<CFrisketWidget*>(info.m_pWidget);
                if (!made)
                    break;
                continue;
            }
            // The flag keeps a later turn of the loop from starting a second move should
            // FriskMoveProc return with the button still down.
            if (!handed && made && (at.x != press.x || at.y != press.y))
            {
                // The new stencil takes the drag over until the release.
                handed = true;
                gCPoint local = at;
                made->DesktopToLocal(local);
                CWidget* handled = nullptr;
                (void)CQK3FrisketManager::FriskMoveProc(manager, made, handled, local); // told there
            }
        }
    }
    if (result)
        return result;

    if (!dragged)
    {
        if (ruler)
            (void)Command(kCreateRuler, 0); // a failure is told there
        else if (!gCFileIO::Verify(file))
        {
            // Gone behind the pane's back: the category is read again.
            (void)SelectGroup(group, 1);
            // Leaves before the favourite is added, since the file is no longer there.
            return 0;
        }
        else
        {
            gCFile stream;
            if (long r = stream.Open(&file, 1))
                return r;
            CFrisketConstructionInfo info;
            info.m_pStream = &stream;
            info.m_nKind = int32_t(mode);
            info.m_csName = file.FileName();
            (void)Command(kLoadStencilFromStream, TileAddress(&info)); // a failure is told there
            (void)stream.Close(); // read only
        }
    }
    // The ruler entry is no file: it stays out of the favourites.
    if (!ruler)
        (void)collection->AddFavourite(&file, 1);
    return 0;
}
