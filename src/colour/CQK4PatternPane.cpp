#include "CQK4PatternPane.h"

#include <memory>

#include "CColourSpace.h"
#include "CCoWidget.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK2Button.h"
#include "CQK3CustomPickerPane.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PushButton.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CQK3UIManagerFace.h"
#include "CQK4PatternManager.h"
#include "CStretcher.h"
#include "CTimer.h"
#include "CTxWidget.h"
#include "gCFRef.h"
#include "gCImageIO.h"

CQK4PatternPane::CQK4PatternPane()
{
    m_nContentsResource = kPanelID;
}

CQK4PatternPane::~CQK4PatternPane() = default;

CQK4PatternManager* CQK4PatternPane::Manager() const
{
    CQK3UIManagerFace* ui = UIManager();
    return ui ? dynamic_cast<CQK4PatternManager*>(ui->Manager(CQK4PatternManagerFace::kManagerKey)) : nullptr;
}

CQK3ResourceCollection* CQK4PatternPane::Collection()
{
    CQK4PatternManager* manager = Manager();
    return manager ? manager->Collection() : nullptr;
}

// --- Set-up ---

long CQK4PatternPane::SetupFixedGroups()
{
    return AddFixedGroup(kFavouritesGroup, kFavouritesTitle);
}

long CQK4PatternPane::SetupCustomControls()
{
    CWidget* root = m_pContents ? m_pContents : m_pRoot;
    if (!root)
        return 0;
    const struct
    {
        int32_t id;
        int64_t creator;
    } buttons[] = {{kAddButtonID, 0}, {kMenuButtonID, kMenuButtonText}};
    for (const auto& b : buttons)
    {
        CWidget* widget = root->FindByID(uint32_t(b.id));
        if (!widget)
            continue;
        auto* button = new CQK3PushButton;
        if (button->SetupRoot(widget, this, b.creator, b.id) || m_aControls.Add(button))
        {
            // The pane works without it.
            delete button;
            (void)widget->SetVisibility(0, 0);
        }
    }
    return 0;
}

// --- Groups ---

long CQK4PatternPane::TriggerGroupAdd()
{
    CQK3UIManagerFace* ui = UIManager();
    return ui ? ui->ExecuteCommand(kAddCategoryCommand, 0, this, 1) : 0;
}

long CQK4PatternPane::LocalGroupSelected(long group)
{
    // Patterns are added to a category, never to the favourites.
    if (CQK2Control* button = GetControl(kAddButtonID))
        (void)button->SetActive(group == kFavouritesGroup ? 0 : 1, 1, 1);
    // The pane opens on the category shown last, in this run and the next.
    if (CQK3ResourceCollection* collection = Collection(); collection && group >= kFirstCategoryGroup)
        if (CQK3ResourceCategory* category = collection->CategoryByUID(group))
            (void)collection->SetLastCategoryByName(category->CategoryName());
    return 0;
}

long CQK4PatternPane::ProcessResourcePaneData(uint32_t id, const void*, int64_t value, long)
{
    if (id != CQK4PatternManager::kPatternsAdded || !Collection() || m_nSelectedGroup < 0)
        return 0;
    if (value != -1 && value != m_nSelectedGroup)
        return 0;
    (void)SelectGroup(m_nSelectedGroup, 1);
    return 0;
}

// --- The tiles ---

void CQK4PatternPane::FitLabel(CTxWidget* label, long room)
{
    if (!label)
        return;
    long height = label->FontPixelHeight();
    for (int k = 0; k < 6 && long(label->Width()) > room && height > 10; ++k)
        (void)label->SetFontPixelHeight(--height, 1, 0);
    // A smaller text sits lower in the label's line.
    long y = -1;
    switch (height)
    {
    case 9:
        y = 3;
        break;
    case 10:
    case 11:
        y = 2;
        break;
    case 12:
        y = 1;
        break;
    case 13:
        y = 0;
        break;
    default:
        break;
    }
    if (y >= 0)
        (void)label->SetYPos(y, 0);
    // Centred again at its new width.
    if (CWidget* holder = label->Parent())
        (void)label->SetXPos((long(holder->Width()) - long(label->Width())) / 2, 0);
}

CPixel CQK4PatternPane::ChosenTint(CPixel colour)
{
    float hue = 0, lightness = 0, saturation = 0;
    CColourSpace::RGBtoHLS(float(colour.R()) / 255.0f, float(colour.G()) / 255.0f, float(colour.B()) / 255.0f, hue,
                           lightness, saturation);
    return lightness < 0.5f || lightness > 0.95f ? CPixel(kDullTint) : colour;
}

CWidget* CQK4PatternPane::GetWidgetForObject(long, long index, CWidget* parent)
{
    CWidget* tile = CCoWidget::CreateFromRes(kTileID, nullptr, nullptr);
    if (!tile)
        return nullptr;
    if (parent && parent->AddChild(tile, 0))
    {
        delete tile;
        return nullptr;
    }
    const auto discard = [&]() -> CWidget*
    {
        if (!parent || parent->RemoveChild(tile, 0))
            delete tile;
        return nullptr;
    };
    gCFRef* file = PageObject(index);
    CImage picture;
    if (file)
    {
        CQK3ResourceCollection* collection = Collection();
        if (CWidget* marker = tile->FindByID(uint32_t(kTileMarkerID)))
            (void)marker->SetVisibility(collection && collection->IsInstalledItem(file) ? 1 : 0, 0);
        // A pattern that is there but unreadable gets no tile; a missing
        // one an inactive tile.
        if (file->Exists() && gCImageIO::ReadImage(*file, picture))
            return discard();
    }
    if (!picture.HasPixels())
        (void)tile->SetActive(0);
    else if (auto* preview = dynamic_cast<CImWidget*>(tile->FindByID(uint32_t(kTilePreviewID))))
    {
        const CQK3CustomPickerPane::SPlace place = CQK3CustomPickerPane::FitPreview(
            picture.GetWidth(), picture.GetHeight(), preview->Width(), preview->Height(), tile->Width(), tile->Height());
        auto fitted = std::make_unique<CImage>(int32_t(place.m_nWidth), int32_t(place.m_nHeight));
        if (!fitted->HasPixels() || CStretcher::StretchBlit(fitted.get(), &picture, 1))
            return discard();
        (void)preview->SetSize(place.m_nWidth, place.m_nHeight, 0);
        (void)preview->SetXPos(place.m_nX, 0);
        (void)preview->SetYPos(place.m_nY, 0);
        if (preview->SetImage(fitted.get(), 0, 0))
            return discard();
        (void)fitted.release(); // the preview's now
        (void)preview->SetVisibility(1, 0);
    }
    if (auto* label = dynamic_cast<CTxWidget*>(tile->FindByID(uint32_t(kTileLabelID))))
    {
        (void)label->SetText(file ? file->FileName() : gCString(), 1, 0);
        FitLabel(label, long(tile->Width()) - 6);
    }
    return tile;
}

// --- Presses ---

long CQK4PatternPane::HandleLocalButton(CQK2Control* control)
{
    CQK4PatternManager* manager = Manager();
    if (!control || !manager)
        return 0;
    switch (control->ID())
    {
    case kTileID:
    {
        gCFRef* shown = control->Root() ? PageObject(long(control->Root()->GetUserData(0))) : nullptr;
        CQK3ResourceCollection* collection = manager->Collection();
        if (!shown || !collection)
            return 0;
        gCFRef file(*shown);
        SetModalObjectRef(file.Reference());
        (void)collection->AddFavourite(&file, 1);
        if (!m_pClickTimer)
            m_pClickTimer = new CTimer;
        if (control == m_pLastClickedControl && m_pClickTimer->ElapsedMilliSeconds() < kDoubleClickMs)
        {
            m_pLastClickedControl = nullptr;
            (void)CloseModalPane(kAcceptValue);
            return 0;
        }
        const CPixel chosen = ChosenTint(InterfaceColour());
        for (long k = 0; k < TileCount(); ++k)
            if (auto* tile = dynamic_cast<CCoWidget*>(TileButton(k)->Root()))
                (void)tile->SetClientColour(TileButton(k) == control ? chosen : CPixel(0xFFFFFFFFu), 0);
        if (m_pRoot)
            (void)m_pRoot->InvalidateTotal(1);
        m_pClickTimer->StartTimer();
        m_pLastClickedControl = control;
        return 0;
    }
    case kAddButtonID:
        (void)manager->AddPattern(m_nSelectedGroup);
        return 0;
    case kMenuButtonID:
        if (CQK3MenuManagerFace* menus = MenuManager())
        {
            CQK3MenuInfo info;
            info.m_nTextListID = kMenuID;
            info.m_nMenuID = kMenuID;
            (void)menus->DoPopupMenu(&info, this);
        }
        return 0;
    default:
        return 0;
    }
}

long CQK4PatternPane::HandleLocalRButton(CQK2Control* control)
{
    if (control && control->ID() == kTileID && control->Root())
        (void)DoEditMenuForObject(long(control->Root()->GetUserData(0)));
    return 0;
}
