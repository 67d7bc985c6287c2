/*
 * Supplies the grain picker's tiles and handles presses on them and on the buttons. The preset
 * manager is looked up again for each use; its grain collection feeds the pages, and
 * GetWidgetForObject turns one page entry into a tile with a scaled picture. Group changes are
 * remembered in two places: a category in the collection, the favourites in a static flag shared
 * by the pickers of this run. The choice itself is held by the base pane and read back here to
 * tint its tile.
 */
#include "CQK3GrainPane.h"

#include <algorithm>
#include <memory>

#include "CCoWidget.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CImage8.h"
#include "CQK2Button.h"
#include "CQK3CanvasPresetManagerFace.h"
#include "CQK3CustomPickerPane.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CQK3UIManagerFace.h"
#include "CStretcher.h"
#include "CTxWidget.h"
#include "gCFRef.h"
#include "gCMaths.h"

CQK3GrainPane::CQK3GrainPane()
{
    m_nContentsResource = kPanelID;
    m_nTitleID = kPanelID;
    m_fModal = 1;
    m_fDestroyOnHide = 1;
}

CQK3GrainPane::~CQK3GrainPane() = default;

CQK3CanvasPresetManagerFace* CQK3GrainPane::Presets() const
{
    CQK3UIManagerFace* ui = UIManager();
    return ui ? dynamic_cast<CQK3CanvasPresetManagerFace*>(ui->Manager(CQK3CanvasPresetManagerFace::kManagerKey))
              : nullptr;
}

CQK3ResourceCollection* CQK3GrainPane::Collection()
{
    CQK3CanvasPresetManagerFace* presets = Presets();
    return presets ? presets->GrainCollection() : nullptr;
}

long CQK3GrainPane::PrepareForHide(long a, long b, int64_t value)
{
    // The target is only compared with the registered panes and not used itself, since it may
    // already be destroyed. It is cleared before the base class runs, so the base finds no target
    // to answer.
    CQK3UIManagerFace* ui = UIManager();
    if (m_pTarget && (!ui || !ui->IsRegistered(m_pTarget)))
        m_pTarget = nullptr;
    return CQK3ResourcePane::PrepareForHide(a, b, value);
}

long CQK3GrainPane::PrepareForShow(long a, long b, int64_t value)
{
    // Read before the base call: selecting a group there can reach LocalGroupSelected, which
    // overwrites the flag. Read afterwards, it could already say that a category was shown last.
    const bool favourites = s_fFavouritesShownLast;
    const long r = CQK3ResourcePane::PrepareForShow(a, b, value);
    if (value != 1 && favourites && m_nSelectedGroup != kFavouritesGroup && Collection())
        (void)SelectGroup(kFavouritesGroup, 0);
    return r;
}

// --- Set-up ---

long CQK3GrainPane::SetupFixedGroups()
{
    return AddFixedGroup(kFavouritesGroup, kFavouritesTitle);
}

long CQK3GrainPane::SetupCustomControls()
{
    (void)SetupPaneButtons({{kAddGrainButtonID, 0}, {kMenuButtonID, kMenuButtonText}});
    return 0;
}

// --- Groups ---

long CQK3GrainPane::TriggerGroupAdd()
{
    return RunAddCategoryCommand(kAddCategoryCommand);
}

long CQK3GrainPane::LocalGroupSelected(long group)
{
    // Grains are added to a category, never to the favourites.
    if (CQK2Control* button = GetControl(kAddGrainButtonID))
        (void)button->SetActive(group == kFavouritesGroup ? 0 : 1, 1, 1);
    // The picker opens again on the group shown last, whether it was
    // closed with a choice or not.
    if (group == kFavouritesGroup || group >= kFirstCategoryGroup)
        s_fFavouritesShownLast = group == kFavouritesGroup;
    // Groups are selected by id, but the collection remembers its last category by name, so the id
    // is looked up first. An id with no category leaves the remembered name as it was.
    if (CQK3ResourceCollection* collection = Collection(); collection && group >= kFirstCategoryGroup)
        if (CQK3ResourceCategory* category = collection->CategoryByUID(group))
            (void)collection->SetLastCategoryByName(category->CategoryName());
    return 0;
}

long CQK3GrainPane::ProcessResourcePaneData(uint32_t id, const void*, int64_t value, long)
{
    // Only the shown group is rebuilt; a grain added to another category needs no work now, as its
    // tiles are made when its page is shown.
    if (id == kGrainAdded && Collection() && m_nSelectedGroup >= 0 && value == m_nSelectedGroup)
        (void)SelectGroup(m_nSelectedGroup, 1);
    return 0;
}

// --- The tiles ---

CQK3GrainPane::SImagePlace CQK3GrainPane::PlaceImage(long pictureWidth, long pictureHeight, long widgetWidth,
                                                     long widgetHeight, long tileHeight)
{
    SImagePlace place;
    // A side of zero or less would break the ratios below, so the place keeps its zero size and
    // position.
    if (pictureWidth <= 0 || pictureHeight <= 0 || widgetWidth <= 0 || widgetHeight <= 0)
        return place;
    // A 200 × 100 picture in a 50 × 50 widget has ratios 4 and 2, so the scale is 4 and the result
    // 50 × 25. A 10 × 10 picture has scale 0.2 and is enlarged to 50 × 50.
    const double scale = std::max(double(pictureWidth) / double(widgetWidth),
                                  double(pictureHeight) / double(widgetHeight));
    place.m_nWidth = std::max(1L, RoundToLong(double(pictureWidth) / scale));
    place.m_nHeight = std::max(1L, RoundToLong(double(pictureHeight) / scale));
    // Integer division throughout: a tile 100 high with a picture 25 high gives 35 - 12 + 10 = 33.
    place.m_nY = (tileHeight - 30) / 2 - place.m_nHeight / 2 + 10;
    return place;
}

CWidget* CQK3GrainPane::GetWidgetForObject(long, long index, CWidget* parent)
{
    CWidget* tile = CCoWidget::CreateFromRes(kTileID, nullptr, nullptr);
    if (!tile)
        return nullptr;
    // A non-zero result means the parent did not take the tile, so it is still owned here and must
    // be deleted.
    if (parent && parent->AddChild(tile, 0))
    {
        delete tile;
        return nullptr;
    }
    // For failures after the tile has joined its parent: it has to leave the parent first, or the
    // parent would keep a half-made tile. It is deleted here when there is no parent or when
    // RemoveChild returns non-zero.
    const auto discard = [&]() -> CWidget*
    {
        if (!parent || parent->RemoveChild(tile, 0))
            delete tile;
        return nullptr;
    };
    gCFRef* file = PageObject(index);
    auto* image = dynamic_cast<CImWidget*>(tile->FindByID(uint32_t(kTileImageID)));
    if (image && file)
    {
        CQK3ResourceCollection* collection = Collection();
        if (CWidget* marker = tile->FindByID(uint32_t(kTileMarkerID)))
            (void)marker->SetVisibility(collection && collection->IsInstalledItem(file) ? 1 : 0, 0);
        // Read as the painting would take it; only the scaled copy stays.
        CQK3CanvasPresetManagerFace* presets = Presets();
        // The full-size grain lives only inside this block. A grain that cannot be read, or has no
        // pixels, gives no tile at all, not an empty one.
        CImage8 grain;
        if (!presets || presets->ReadGrainImage(*file, grain) != 0 || !grain.HasPixels())
            return discard();
        const SImagePlace place = PlaceImage(grain.GetWidth(), grain.GetHeight(), long(image->Width()),
                                             long(image->Height()), long(tile->Height()));
        // Scaling is done in CImage8, and only the small result is copied into the CImage that the
        // widget shows, so no full-size CImage is ever made.
        auto scaled = std::make_unique<CImage8>(int32_t(place.m_nWidth), int32_t(place.m_nHeight));
        auto shown = std::make_unique<CImage>(int32_t(place.m_nWidth), int32_t(place.m_nHeight));
        if (!scaled->HasPixels() || !shown->HasPixels() || CStretcher::StretchBlit(scaled.get(), &grain, 1) ||
            CStretcher::Blit(shown.get(), scaled.get()))
            return discard();
        scaled.reset();
        (void)image->SetSize(place.m_nWidth, place.m_nHeight, 0);
        (void)image->SetYPos(place.m_nY, 0);
        // The unique_ptr keeps the picture until SetImage succeeds. Releasing it earlier would
        // leak it on failure; not releasing it afterwards would free a picture the widget still
        // uses.
        if (image->SetImage(shown.get(), 0, 0))
            return discard();
        (void)shown.release(); // the image widget's now
        (void)image->AlphaChanged(0);
        (void)image->SetVisibility(1, 0);
    }
    // The chosen grain's tile stands out.
    gCFRef* chosen = ModalDataObject();
    // Compared by what the references hold, not by address, because the page's entry and the
    // pane's choice may be separate objects for the same file.
    const bool isChosen = file && chosen && chosen->IsValid() && chosen->Reference() == file->Reference();
    if (auto* ground = dynamic_cast<CCoWidget*>(tile))
        (void)ground->SetClientColour(isChosen ? ChosenTint(InterfaceColour()) : CPixel(0xFFFFFFFFu), 0);
    if (auto* label = dynamic_cast<CTxWidget*>(tile->FindByID(uint32_t(kTileLabelID))))
    {
        (void)label->SetText(file ? file->FileName() : gCString(), 1, 0);
        CQK3CustomPickerPane::FitLabel(label, long(tile->Width()) - 6);
    }
    return tile;
}

// --- Presses ---

long CQK3GrainPane::HandleLocalButton(CQK2Control* control)
{
    // Without the manager every press is ignored, tiles included.
    CQK3CanvasPresetManagerFace* presets = Presets();
    if (!control || !presets)
        return 0;
    switch (control->ID())
    {
    case kTileID:
        return ChooseTile(control);
    case kAddGrainButtonID:
        (void)presets->AddNewGrain(m_nSelectedGroup); // the manager tells what fails
        return 0;
    case kMenuButtonID:
        return ShowPaneMenu(kMenuID);
    default:
        return 0;
    }
}

long CQK3GrainPane::HandleLocalRButton(CQK2Control* control)
{
    // The tile's root widget carries its object index in user data 0, which the edit menu needs to
    // find the file.
    if (control && control->ID() == kTileID && control->Root())
        (void)DoEditMenuForObject(long(control->Root()->GetUserData(0)));
    return 0;
}
