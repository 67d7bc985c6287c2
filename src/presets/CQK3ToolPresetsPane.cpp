/*
 * Fills a pane with tiles for the presets in one category of the current tool. SetupContents finds
 * the widgets; after that a refresh runs from SetupToolPresets through SelectCategory and
 * UpdateListContents to MakeTile. m_nCategoryID, -1 for none, decides what is listed, and
 * m_nHighlighted is a place among the tiles. The last category and the last chosen file are kept
 * by the tool's collection and not by the pane, so a rebuilt list can return to them.
 */
#include "CQK3ToolPresetsPane.h"

#include <cmath>
#include <memory>

#include "CCoWidget.h"
#include "CColourSpace.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK2Button.h"
#include "CQK3PopupListControl.h"
#include "CQK3PresetManager.h"
#include "CQK3PushButton.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CQK3ScrollBar.h"
#include "CQK3ScrollBarConstruction.h"
#include "CQK3ToolPreset.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerFace.h"
#include "CStretcher.h"
#include "CTextList.h"
#include "CToolBase.h"
#include "CTxWidget.h"
#include "ChoiceListSupport.h"
#include "MessageIds.h"
#include "PresetSupport.h"
#include "gCFRef.h"
#include "gCFolderRef.h"

using presets::At;

CQK3ToolPresetsPane::CQK3ToolPresetsPane()
{
    m_nContentsResource = kPanelID;
    m_nPersistencyID = int32_t(kPanelStateID);
    m_fResizable = 1;
    m_nMinContentsHeight = kMinContentsHeight;
}

CQK3ToolPresetsPane::~CQK3ToolPresetsPane()
{
    // The controls let go of their widgets while those are still there.
    ClearTiles();
    delete m_pScrollBar;
    m_pScrollBar = nullptr;
}

// The pane owns the tile controls and the listed presets, and both are freed here. The widgets
// under the controls stay children of m_pListContents, so a caller that refills the list removes
// them next.
void CQK3ToolPresetsPane::ClearTiles()
{
    for (long k = 0; k < m_aTiles.GetSize(); ++k)
        delete m_aTiles[k];
    m_aTiles.RemoveAll();
    for (long k = 0; k < m_aPresets.GetSize(); ++k)
        delete m_aPresets[k];
    m_aPresets.RemoveAll();
    m_nHighlighted = -1;
}

CQK3PresetManager* CQK3ToolPresetsPane::Manager() const
{
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    return ui ? dynamic_cast<CQK3PresetManager*>(ui->Manager(CQK3PresetManagerFace::kManagerKey)) : nullptr;
}

CQK3ResourceCollection* CQK3ToolPresetsPane::CurrentCollection(long create) const
{
    CQK3PresetManager* manager = Manager();
    const long tool = CQK3PresetManager::CurrentToolCommand();
    return manager && tool != -1 ? manager->GetCollectionForTool(tool, create) : nullptr;
}

CQK3ToolPreset* CQK3ToolPresetsPane::Preset(long index) const
{
    return index >= 0 && index < m_aPresets.GetSize() ? m_aPresets[index] : nullptr;
}

CQK2Control* CQK3ToolPresetsPane::Tile(long index) const
{
    return index >= 0 && index < m_aTiles.GetSize() ? m_aTiles[index] : nullptr;
}

// ---------------------------------------------------------------------------
// Set-up and showing

long CQK3ToolPresetsPane::SetupContents(int64_t)
{
    // The menu button, the list frame and the list contents are required and answer 24 when
    // missing; the other widgets may be absent from the layout.
    CWidget* root = m_pContents ? m_pContents : m_pRoot;
    if (!root)
        return 24;
    if (auto* shaded = dynamic_cast<CCoWidget*>(root->FindByID(uint32_t(kShadedAreaID))))
        (void)GenerateShadedArea(nullptr, nullptr, 1, shaded);
    if (CWidget* widget = root->FindByID(uint32_t(kCreateButtonID)))
        (void)AddControl(new CQK3PushButton, widget, 0, kCreateButtonID); // the pane works without it
    CWidget* menuButton = root->FindByID(uint32_t(kMenuButtonID));
    if (!menuButton || !AddControl(new CQK3PushButton, menuButton, kMenuArrowSetup, kMenuButtonID))
        return 24;
    if (CWidget* widget = root->FindByID(uint32_t(kCategoryPopupID)))
    {
        m_pCategoryPopup = static_cast<CQK3PopupListControl*>(
            AddControl(new CQK3PopupListControl, widget, kCategoryListID, kCategoryPopupID));
        m_pCategoryList = m_pCategoryPopup ? m_pCategoryPopup->List() : nullptr;
    }
    // The message in the language's words when it has them.
    if (auto* message = dynamic_cast<CTxWidget*>(root->FindByID(uint32_t(kNoPresetsTextID))))
        if (const gCString text = presets::TableText(uint32_t(kNoPresetsTextID)); !text.IsEmpty())
            (void)message->SetText(text, 1, 0);
    m_pListFrame = root->FindByID(uint32_t(kListFrameID));
    m_pListContents = m_pListFrame ? m_pListFrame->FindByID(uint32_t(kListContentsID)) : nullptr;
    if (!m_pListFrame || !m_pListContents)
        return 24;
    if (CWidget* bar = root->FindByID(uint32_t(kScrollBarID)))
    {
        CQK3ScrollBarConstruction construction;
        construction.m_pView = m_pListFrame;
        construction.m_pContent = m_pListContents;
        m_pScrollBar = new CQK3ScrollBar;
        // A bar that fails its set-up is dropped and nulled, since the rest of the pane takes a
        // non-null m_pScrollBar for a working one.
        if (m_pScrollBar->SetupRoot(bar, this, At(&construction), kScrollBarID))
        {
            delete m_pScrollBar;
            m_pScrollBar = nullptr;
            return 24;
        }
    }
    return 0;
}

// Puts the pane at the cursor and answers 2 once the positioner is filled; a null positioner
// answers 0 with nothing set.
long CQK3ToolPresetsPane::GetDefaultPositionForPane(CWidget::CPositioner* positioner,
                                                   CXFormWidget::ERelativeScreen* screen)
{
    if (!positioner)
        return 0;
    const gCPoint at = CAppBase::m_pApp ? CAppBase::m_pApp->CursorLoc() : gCPoint();
    positioner->m_rX = float(at.x);
    positioner->m_rY = float(at.y);
    if (screen)
        *screen = CXFormWidget::eScreenOfPoint;
    return 2;
}

long CQK3ToolPresetsPane::PrepareForShow(long, long, int64_t)
{
    (void)SetupToolPresets(0, -1); // a tool without a collection shows the empty list
    return 0;
}

long CQK3ToolPresetsPane::PrepareForClearCanvasEnd()
{
    (void)SetupToolPresets(0, -1);
    return 0;
}

void CQK3ToolPresetsPane::SetControlsActive(long active)
{
    for (int32_t id : {kCategoryPopupID, kMenuButtonID, kCreateButtonID})
        if (CQK2Control* control = GetControl(id))
            (void)control->SetActive(active, 1, 0);
}

// Rebuilds the pane for the current tool: categories and tiles when the tool can have presets,
// else the message in place of the list. Answers 6 without a collection; a failure inside
// SelectCategory is not passed on.
long CQK3ToolPresetsPane::SetupToolPresets(long redraw, long categoryID)
{
    if (!m_pListFrame || !m_pListContents)
        return 0;
    const long tool = CQK3PresetManager::CurrentToolCommand();
    // Controls go before their widgets: RemoveChildren takes away the widgets the tile controls
    // were set up on.
    ClearTiles();
    (void)m_pListContents->RemoveChildren(0);
    m_nCategoryID = -1;
    CToolBase* current = nullptr;
    (void)GetBackboneData(msgCurrentTool, this, At(&current));
    CWidget* message = m_pContents ? m_pContents->FindByID(uint32_t(kNoPresetsTextID)) : nullptr;
    CWidget* bar = m_pScrollBar ? m_pScrollBar->Root() : nullptr;
    long result = 0;
    if (current && current->CanCreatePresets() && tool != -1)
    {
        SetControlsActive(1);
        if (message)
            (void)message->SetVisibility(0, 0);
        (void)m_pListFrame->SetVisibility(1, 0);
        if (bar)
            (void)bar->SetVisibility(1, 0);
        CQK3PresetManager* manager = Manager();
        CQK3ResourceCollection* collection = manager ? manager->GetCollectionForTool(tool, 1) : nullptr;
        if (!collection)
            result = 6;
        else
        {
            if (m_pCategoryList)
            {
                (void)m_pCategoryList->Clear();
                // An item's id is the category's UID, whereas the popup's value is a place in the
                // list, which SelectCategory finds with CategoryIndexByUID.
                for (long k = 0; k < collection->CategoryCount(); ++k)
                    if (CQK3ResourceCategory* category = collection->CategoryByIndex(k))
                        (void)m_pCategoryList->Add(category->CategoryName(), category->UID()); // a short list still works
            }
            if (collection->CategoryCount() > 0)
            {
                if (m_pCategoryPopup)
                    (void)m_pCategoryPopup->SetActive(1, 1, 0);
                (void)SelectCategory(tool, categoryID, 0, collection);
            }
            else
            {
                // A tool without categories gets one line of text in the popup, which is then
                // turned off so that the line cannot be picked.
                if (m_pCategoryList)
                    (void)m_pCategoryList->Add(presets::TableText(kNoCategoriesText), int32_t(kNoCategoriesText));
                if (m_pCategoryPopup)
                {
                    (void)m_pCategoryPopup->ProcessData(msgControlValue, this, 0, 1);
                    m_pCategoryPopup->UpdateValue(0, 0);
                    (void)m_pCategoryPopup->SetActive(0, 1, 0);
                }
                m_nCategoryID = -1;
                if (m_pScrollBar)
                {
                    (void)m_pListContents->SetHeight(0, 0);
                    (void)m_pScrollBar->SetGripSize(0);
                }
            }
        }
    }
    else
    {
        SetControlsActive(0);
        if (message)
        {
            // Centres the message on the frame: with a frame from 40 to 240 and a message 30 high,
            // 280 / 2 - 30 / 2 puts its top at 125.
            const gCRect& frame = m_pListFrame->ClientRect();
            (void)message->SetYPos((frame.top + frame.bottom) / 2 - long(message->Height()) / 2, 0);
            (void)message->SetVisibility(1, 0);
        }
        (void)m_pListFrame->SetVisibility(0, 0);
        if (bar)
            (void)bar->SetVisibility(0, 0);
    }
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return result;
}

gCString CQK3ToolPresetsPane::GetLastCategoryForTool(long toolCommand, CQK3ResourceCollection* collection)
{
    if (!collection)
    {
        CQK3PresetManager* manager = Manager();
        collection = manager ? manager->GetCollectionForTool(toolCommand, 1) : nullptr;
    }
    return collection ? collection->LastCategory() : gCString();
}

long CQK3ToolPresetsPane::SetLastCategoryForTool(long toolCommand, const gCString& name)
{
    CQK3PresetManager* manager = Manager();
    if (CQK3ResourceCollection* collection = manager ? manager->GetCollectionForTool(toolCommand, 1) : nullptr)
        (void)collection->SetLastCategoryByName(name);
    return 0;
}

// Makes a category the shown one and refills the list. toolCommand -1 means the current tool, and
// a null collection is looked up. No collection or an unknown id answers 6; a tool without
// categories answers 0.
long CQK3ToolPresetsPane::SelectCategory(long toolCommand, long categoryID, long redraw,
                                         CQK3ResourceCollection* collection)
{
    // Cleared first, so that each early return below leaves no category chosen.
    m_nCategoryID = -1;
    if (toolCommand == -1)
        toolCommand = CQK3PresetManager::CurrentToolCommand();
    if (!collection)
    {
        CQK3PresetManager* manager = Manager();
        collection = manager && toolCommand != -1 ? manager->GetCollectionForTool(toolCommand, 1) : nullptr;
    }
    if (!collection)
        return 6;
    if (collection->CategoryCount() == 0)
    {
        if (m_pCategoryPopup)
            m_pCategoryPopup->UpdateValue(0, redraw);
        return 0;
    }
    // A given id must exist and is not replaced by another. Only -1 has a fallback: if the
    // remembered name is Ink and the collection holds Oil and then Chalk, the first of them, Oil,
    // is taken.
    CQK3ResourceCategory* category = nullptr;
    if (categoryID != -1)
        category = collection->CategoryByUID(categoryID);
    else
    {
        const gCString last = GetLastCategoryForTool(toolCommand, collection);
        category = last.IsEmpty() ? nullptr : collection->CategoryByName(last);
        if (!category)
            category = collection->CategoryByIndex(0);
    }
    if (!category)
        return 6;
    if (m_pCategoryPopup)
        m_pCategoryPopup->UpdateValue(collection->CategoryIndexByUID(category->UID()), 0);
    (void)collection->SetLastCategoryByName(category->CategoryName());
    // Set before the list is filled, because UpdateListContents reads the category from here and
    // lists nothing at -1.
    m_nCategoryID = category->UID();
    return UpdateListContents(redraw, collection);
}

// Copies the shown category's folder reference into folder. The answer is 0 in every case, so a
// caller learns that there was none only from folder being left as it was.
long CQK3ToolPresetsPane::CurrentCategory(gCFolderRef* folder)
{
    CQK3ResourceCollection* collection = CurrentCollection(1);
    CQK3ResourceCategory* category = collection && m_nCategoryID != -1 ? collection->CategoryByUID(m_nCategoryID) : nullptr;
    if (!folder || !category)
        return 0;
    if (gCFolderRef* own = category->CategorySynonym(1))
        *folder = *own;
    return 0;
}

// ---------------------------------------------------------------------------
// The tiles

CPixel CQK3ToolPresetsPane::TileColourFor(CPixel panel)
{
    // The channels go in as 0 to 1. A grey panel of 32, 32, 32 has a lightness of about 0.13 and
    // gets the light grey instead; one of 64, 64, 64 has about 0.25 and is kept.
    float hue = 0.0f;
    float lightness = 0.0f;
    float saturation = 0.0f;
    CColourSpace::RGBtoHLS(float(panel.R()) / 255.0f, float(panel.G()) / 255.0f, float(panel.B()) / 255.0f, hue,
                           lightness, saturation);
    // A dark panel colour would make the names unreadable.
    return lightness < 0.2f ? CPixel(0xFFD0D0D0u) : panel;
}

// Makes the tiles anew for m_nCategoryID. GetPresetsForTool fills m_aPresets with objects the pane
// then owns, to be freed by the next ClearTiles. The colour is worked out first, since MakeTile
// paints with m_clrTile.
long CQK3ToolPresetsPane::UpdateListContents(long redraw, CQK3ResourceCollection* collection)
{
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    m_clrTile = TileColourFor(CPixel(ui ? ui->PanelColour() : 0xFFD0D0D0u));
    ClearTiles();
    m_nPictureCommand = -1; // the pool may have let the picture go since
    if (m_pListContents)
        (void)m_pListContents->RemoveChildren(0);
    if (m_nCategoryID == -1 || !m_pListContents)
        return 0;
    const long tool = CQK3PresetManager::CurrentToolCommand();
    CQK3PresetManager* manager = Manager();
    if (!collection && manager)
        collection = manager->GetCollectionForTool(tool, 1);
    if (!collection || !manager)
        return 6;
    (void)manager->GetPresetsForTool(tool, m_nCategoryID, &m_aPresets); // failures told there
    // MakeTile moves top down by each tile it places, so three tiles of 40 land at 0, 40 and 80
    // and leave 120 as the height of the contents.
    long top = 0;
    for (long k = 0; k < m_aPresets.GetSize(); ++k)
        MakeTile(k, collection, top);
    (void)m_pListContents->SetHeight(top, 0);
    (void)m_pListContents->SetYPos(0, 0);
    if (m_pScrollBar)
    {
        (void)m_pScrollBar->SetGripSize(0);
        (void)m_pScrollBar->SetGripPos(0);
    }
    // The collection remembers the chosen file by its path. It is sought only after the contents
    // have their height and sit at 0, since EnsureItemVisible may move them from there.
    const gCString chosen = collection->LastItem();
    if (!chosen.IsEmpty())
        for (long k = 0; k < m_aPresets.GetSize(); ++k)
            if (gCString::CompareStringsNoCase(m_aPresets[k]->FilePath(), chosen) == 0)
            {
                (void)HighlightPreset(m_aPresets[k], 0);
                (void)EnsureItemVisible(k, nullptr, 0);
                break;
            }
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

// Builds one tile and stacks it at top. A tile that cannot be made is left out without a report,
// and top stays put.
void CQK3ToolPresetsPane::MakeTile(long index, CQK3ResourceCollection* collection, long& top)
{
    CQK3ToolPreset* preset = m_aPresets[index];
    CWidget* tile = CCoWidget::CreateFromRes(kTileID, nullptr, nullptr);
    if (!tile)
        return;
    if (m_pListContents->AddChild(tile, 0))
    {
        delete tile;
        return;
    }
    (void)tile->SetUserData(0, uint32_t(index));
    if (auto* coloured = dynamic_cast<CCoWidget*>(tile))
        (void)coloured->SetClientColour(m_clrTile, 0);
    // The listed files come from the collection's own folder references, so
    // the shipped ones lie within the application folder's text; asking the
    // file system for each tile's canonical path would cost more than the
    // rest of the tile.
    const gCFolderRef* shipped = collection->AppFolder();
    if (preset->m_pFileRef && shipped && preset->m_pFileRef->IsWithinFolder(*shipped))
        if (CWidget* badge = tile->FindByID(uint32_t(kTileBadgeID)))
            (void)badge->SetVisibility(1, 0);
    auto* button = new CQK2Button;
    if (button->SetupRoot(tile, this, 0, kTileID) || m_aTiles.Add(button))
    {
        // The control goes first, while its widget exists; then the tile leaves the contents
        // before it is deleted, so that they keep no pointer to it.
        delete button;
        (void)m_pListContents->RemoveChild(tile, 0);
        delete tile;
        return;
    }
    (void)tile->SetPosition(0, top, 0);
    top += long(tile->Height());
    (void)preset->ReadPreset(preset->m_pFileRef, 1); // a damaged file still shows its name
    if (auto* name = dynamic_cast<CTxWidget*>(tile->FindByID(uint32_t(kTileNameID))))
    {
        (void)name->SetText(preset->Name(), 1, 0);
        FitName(tile);
    }
    // Needs the icon and the tool command that ReadPreset took from the file above.
    ShowIcon(tile, *preset);
}

// Shrinks a name that is too wide for its tile and then sets its height in the tile to suit the
// smaller letters. A name that fits is left as it is.
void CQK3ToolPresetsPane::FitName(CWidget* tile)
{
    auto* name = dynamic_cast<CTxWidget*>(tile->FindByID(uint32_t(kTileNameID)));
    const long room = long(tile->Width()) - kNameMargin;
    if (!name || long(name->Width()) <= room)
        return;
    // The size is tested before each step, so the last step can end up to one point under
    // kSmallestShrinkFrom. kMostShrinkSteps ends the loop even when the name is still too wide.
    for (long step = 0; step < kMostShrinkSteps && long(name->Width()) > room &&
                        name->FontPointHeight() >= kSmallestShrinkFrom;
         ++step)
        (void)name->SetFontPointHeight(name->FontPointHeight() - 1.0f, 1, 0);
    // Smaller text starts lower: size 13 at 6, 11 and 12 at 7, 9 and 10 at 9. Sizes are rounded
    // first, so 10.6 counts as 11 and goes to 7; other sizes stay put.
    switch (std::lround(name->FontPointHeight()))
    {
    case 9:
    case 10:
        (void)name->SetYPos(9, 0);
        break;
    case 11:
    case 12:
        (void)name->SetYPos(7, 0);
        break;
    case 13:
        (void)name->SetYPos(6, 0);
        break;
    default:
        break;
    }
}

CImage* CQK3ToolPresetsPane::ToolPicture(long command)
{
    // A category's presets are mostly of one tool: its picture is found
    // once, not once a tile. The pool keeps it.
    if (command == m_nPictureCommand)
        return m_pToolPicture;
    m_nPictureCommand = command;
    m_pToolPicture = nullptr;
    const long id = CQK3UIManager::GetImageIDForCommand(uint32_t(command));
    CAppBase* app = CAppBase::m_pApp;
    if (id > 0 && app)
        m_pToolPicture = CImage::CreateSharedFromRes(int32_t(id), app->GetResourceFile(), app->GetResourceIndex());
    return m_pToolPicture;
}

void CQK3ToolPresetsPane::ShowIcon(CWidget* tile, CQK3ToolPreset& preset)
{
    auto* picture = dynamic_cast<CImWidget*>(tile->FindByID(uint32_t(kTileIconID)));
    if (!picture)
        return;
    CImage* icon = preset.m_pIcon;
    if (!icon)
        icon = ToolPicture(preset.m_nToolCommand);
    if (!icon)
        return;
    // The icon is drawn into the widget's image, so that image must not be one the pool owns and
    // may share. A missing or pooled one is replaced by a new image of the widget's size.
    CImage* target = picture->Image();
    if (!target || target->IsPoolOwned())
    {
        std::unique_ptr<CImage> own(new CImage(int32_t(picture->Width()), int32_t(picture->Height())));
        if (!own->HasPixels() || picture->SetImage(own.get(), 0, 0))
            return;
        (void)own.release(); // the widget owns it now
        target = picture->Image();
    }
    if (target)
        (void)CStretcher::StretchBlit(target, icon, 1);
    (void)picture->AlphaChanged(0);
}

// Locks the tile of the given preset's file and unlocks the rest. Null removes the highlight and
// also clears the choice in the collection, but does nothing when no tile was highlighted.
long CQK3ToolPresetsPane::HighlightPreset(const CQK3ToolPreset* preset, long redraw)
{
    if (!preset)
    {
        if (m_nHighlighted == -1)
            return 0;
        if (CQK3ResourceCollection* collection = CurrentCollection(1))
            (void)collection->ClearSelectedItemData(1);
    }
    m_nHighlighted = -1;
    // Matched by path and not by pointer, so the preset may be another object for the same file.
    // One without a file reference gives an empty path, which matches no tile.
    const gCString path = preset && preset->m_pFileRef ? preset->FilePath() : gCString();
    for (long k = 0; k < m_aTiles.GetSize(); ++k)
    {
        CQK3ToolPreset* listed = Preset(k);
        if (!path.IsEmpty() && listed && listed->FilePath() == path)
        {
            (void)m_aTiles[k]->LockState(1, 1, 0);
            m_nHighlighted = int32_t(k);
        }
        else
            (void)m_aTiles[k]->UnlockState();
    }
    if (redraw && m_pListContents)
        (void)m_pListContents->InvalidateTotal(1);
    return 0;
}

// Scrolls the contents just far enough to bring a tile into the frame. The tile is given itself
// or, when tile is null, by its index; 6 when neither leads to a widget.
long CQK3ToolPresetsPane::EnsureItemVisible(long index, CWidget* tile, long redraw)
{
    if (!tile)
    {
        CQK2Control* control = Tile(index);
        if (!control)
            return 6;
        tile = control->Root();
    }
    if (!tile || !m_pListContents || !m_pListFrame)
        return 6;
    // The tile's place in the frame: its place in the contents moved by the
    // contents' place.
    const long top = long(tile->ClientRect().top) + long(m_pListContents->ClientRect().top);
    const long bottom = top + long(tile->Height());
    const long height = long(m_pListFrame->Height());
    if (top > 0 && bottom < height)
        return 0;
    const long y = long(m_pListContents->ClientRect().top);
    // With a frame 200 high and the contents at -100, a tile 40 high at 280 spans 180 to 220, so
    // the contents go to -120 and it ends at 200. One at 40 has its top at -60, and the contents
    // go to -40.
    if (top < 0)
        (void)m_pListContents->SetYPos(y - top, 0);
    else if (bottom > height)
        (void)m_pListContents->SetYPos(y - (bottom - height), 0);
    if (m_pScrollBar)
        (void)m_pScrollBar->SetGripPos(0);
    if (redraw && m_pListFrame)
        (void)m_pListFrame->InvalidateTotal(1);
    return 0;
}

long CQK3ToolPresetsPane::ContentsResized()
{
    if (m_pScrollBar)
        (void)m_pScrollBar->UpdateForSizeChange(0);
    CWidget* message = m_pContents ? m_pContents->FindByID(uint32_t(kNoPresetsTextID)) : nullptr;
    if (message && m_pListFrame)
    {
        const gCRect& frame = m_pListFrame->ClientRect();
        (void)message->SetYPos((frame.top + frame.bottom) / 2 - long(message->Height()) / 2, 0);
        (void)message->SetVisibility(1, 0);
    }
    return 0;
}

// The tiles get the colour that TileColourFor allows, the scroll bar the panel's colour as given.
// The pane is not invalidated here.
long CQK3ToolPresetsPane::UpdateLocalPanelStyle(CPixel colour)
{
    m_clrTile = TileColourFor(colour);
    for (long k = 0; k < m_aTiles.GetSize(); ++k)
        if (auto* tile = dynamic_cast<CCoWidget*>(m_aTiles[k]->Root()))
            (void)tile->SetClientColour(m_clrTile, 0);
    if (m_pScrollBar)
        (void)m_pScrollBar->UpdateCustomColourItems(colour, 0);
    return 0;
}
