// The swatch-file pane's set-up, tabs, tiles and presses. The chip preview
// lives in CQK4SampleCollectionPanePreview.cpp.
#include "CQK4SampleCollectionPane.h"

#include "CCoWidget.h"
#include "CQK2Button.h"
#include "CQK3CustomPickerPane.h"
#include "CQK3PushButton.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CQK3ScrollBar.h"
#include "CQK3ScrollBarConstruction.h"
#include "CQK3SwatchManager.h"
#include "CQK3UIManagerFace.h"
#include "CQK4PatternPane.h"
#include "CTxWidget.h"
#include "MessageIds.h"
#include "gCFRef.h"

CQK4SampleCollectionPane::CQK4SampleCollectionPane()
{
    m_nContentsResource = kPanelID;
    // The swatch manager waits for the file chosen here: only a modal
    // resource pane hands its choice to its target when accepted.
    m_fModal = 1;
    // One tile to a row, so the files read as a list.
    m_nTilesPerRow = 1;
}

// Only the preview's scroll bar is made and deleted by this class; the page's bar is merely moved
// in SetupCustomControls.
CQK4SampleCollectionPane::~CQK4SampleCollectionPane()
{
    delete m_pPreviewScrollBar;
    m_pPreviewScrollBar = nullptr;
}

// Null without an interface or when the object under the key is not a CQK3SwatchManager. It is
// looked up at each call, so callers must test it each time.
CQK3SwatchManager* CQK4SampleCollectionPane::Manager() const
{
    CQK3UIManagerFace* ui = UIManager();
    return ui ? dynamic_cast<CQK3SwatchManager*>(ui->Manager(CQK3SwatchManagerFace::kManagerKey)) : nullptr;
}

CQK3ResourceCollection* CQK4SampleCollectionPane::Collection()
{
    CQK3SwatchManager* manager = Manager();
    return manager ? manager->Collection() : nullptr;
}

// --- Set-up ---

long CQK4SampleCollectionPane::SetupFixedGroups()
{
    return AddFixedGroup(kFavouritesGroup, kFavouritesTitle);
}

// The buttons come first because SetupPaneButtons gives the root the preview's widgets are
// searched in. 22 means the root or a preview widget is missing, 24 that the preview's scroll bar
// could not be bound.
long CQK4SampleCollectionPane::SetupCustomControls()
{
    CWidget* root = SetupPaneButtons({{kAddButtonID, 0}, {kMenuButtonID, kMenuButtonText}});
    if (!root)
        return 22;

    // The page's scroll bar stands right against the page, leaving the
    // rest of the width to the preview.
    if (m_pPageScrollBar && m_pPageArea)
        if (CWidget* bar = m_pPageScrollBar->Root())
        {
            // Both positioner fields are cleared before the new x is set. With a page area whose
            // client rectangle ends at 200, the bar goes to x 200.
            CWidget::CPositioner* positioner = bar->Positioner();
            positioner->m_fXFromRight = 0;
            positioner->m_fXFarEdge = 0;
            (void)bar->SetXPos(long(m_pPageArea->ClientRect().right), 0);
        }

    m_pPreviewArea = root->FindByID(uint32_t(kPreviewAreaID));
    m_pPreviewContent = m_pPreviewArea ? m_pPreviewArea->FindByID(uint32_t(kPreviewContentID)) : nullptr;
    if (!m_pPreviewArea || !m_pPreviewContent)
        return 22;
    // The preview's scroll bar is optional; without its place the pane works on and
    // m_pPreviewScrollBar stays null.
    CWidget* place = root->FindByID(uint32_t(kPreviewScrollID));
    if (!place)
        return 0;
    CQK3ScrollBarConstruction construction;
    construction.m_pView = m_pPreviewArea;
    construction.m_pContent = m_pPreviewContent;
    // Held in a local until it is bound, so the member never points to a bar whose set-up failed.
    auto* bar = new CQK3ScrollBar;
    if (bar->SetupRoot(place, this, int64_t(reinterpret_cast<intptr_t>(&construction)), kPreviewScrollID))
    {
        delete bar;
        return 24;
    }
    m_pPreviewScrollBar = bar;
    return 0;
}

// The page's own bar is not touched here, only the one this class added.
long CQK4SampleCollectionPane::DerivedPanelContentsResize()
{
    if (m_pPreviewScrollBar)
        (void)m_pPreviewScrollBar->UpdateForSizeChange(1);
    return 0;
}

long CQK4SampleCollectionPane::UpdateDerivedResourcePanelStyle(CPixel colour)
{
    if (m_pPreviewScrollBar)
        (void)m_pPreviewScrollBar->UpdateCustomColourItems(colour, 0);
    return 0;
}

// --- Groups ---

long CQK4SampleCollectionPane::TriggerGroupAdd()
{
    return RunAddCategoryCommand(kAddCategoryCommand);
}

long CQK4SampleCollectionPane::LocalGroupSelected(long group)
{
    // Files are added to a category, never to the favourites.
    if (CQK2Control* button = GetControl(kAddButtonID))
        (void)button->SetActive(group == kFavouritesGroup ? 0 : 1, 1, 1);
    // The pane opens on the category shown last, in this run and the next.
    if (CQK3ResourceCollection* collection = Collection(); collection && group >= kFirstCategoryGroup)
        if (CQK3ResourceCategory* category = collection->CategoryByUID(group))
            (void)collection->SetLastCategoryByName(category->CategoryName());
    return 0;
}

// Answers the notice that a swatch file was added. The value is the category's id, or -1 for any:
// with group 3 shown, 3 and -1 build its tiles again and 5 does nothing. Nothing happens before a
// group is selected.
long CQK4SampleCollectionPane::ProcessResourcePaneData(uint32_t id, const void*, int64_t value, long)
{
    if (id != msgSwatchFileAdded || !Collection() || m_nSelectedGroup < 0)
        return 0;
    if (value != -1 && value != m_nSelectedGroup)
        return 0;
    (void)SelectGroup(m_nSelectedGroup, 1);
    return 0;
}

// --- The tiles ---

void CQK4SampleCollectionPane::FitLabel(CTxWidget* label, long room)
{
    // Shares the pattern pane's fitting, so a change to its limits alters the labels of both
    // panes.
    CQK4PatternPane::FitLabel(label, room);
}

// Null is returned only when the tile cannot be made or the parent refuses it. Later shortages
// give back the tile as far as it was filled, since by then it may already belong to the parent.
CWidget* CQK4SampleCollectionPane::GetWidgetForObject(long, long index, CWidget* parent)
{
    CWidget* tile = CCoWidget::CreateFromRes(kTileID, nullptr, nullptr);
    if (!tile)
        return nullptr;
    // A refused tile has no owner, so it is deleted here. Without a parent the tile goes to the
    // caller unattached.
    if (parent && parent->AddChild(tile, 0))
    {
        delete tile;
        return nullptr;
    }
    auto* label = dynamic_cast<CTxWidget*>(tile->FindByID(uint32_t(kTileLabelID)));
    CQK3SwatchManager* manager = Manager();
    if (!label || !manager)
        return tile;
    gCFRef* file = PageObject(index);
    // A file gone since the page was listed can be neither previewed nor
    // loaded.
    if (!file || !file->Exists())
        (void)tile->SetActive(0);
    // A null entry has no name to show and ends here, but a file that has merely vanished still
    // gets its marker and name on the inactive tile.
    if (!file)
        return tile;
    if (CWidget* marker = tile->FindByID(uint32_t(kTileMarkerID)))
    {
        CQK3ResourceCollection* collection = manager->Collection();
        (void)marker->SetVisibility(collection && collection->IsInstalledItem(file) ? 1 : 0, 0);
    }
    (void)label->SetText(file->FileName(), 1, 0);
    // The text is set first because the fitting works on the label's present name. A tile 150 wide
    // leaves it 144.
    FitLabel(label, long(tile->Width()) - 6);
    return tile;
}

// --- Presses ---

long CQK4SampleCollectionPane::HandleLocalButton(CQK2Control* control)
{
    CQK3SwatchManager* manager = Manager();
    // Without the manager every press is ignored, even those on tiles and the menu button, which
    // do not use it directly.
    if (!control || !manager)
        return 0;
    switch (control->ID())
    {
    case kTileID:
        return ChooseTile(control);
    case kAddButtonID:
        (void)manager->AddSwatchFile(m_nSelectedGroup);
        return 0;
    case kMenuButtonID:
        return ShowPaneMenu(kMenuID);
    default:
        return 0;
    }
}

long CQK4SampleCollectionPane::HandleLocalRButton(CQK2Control* control)
{
    // The index comes from user datum 0 of the tile's root; other controls open no menu.
    if (control && control->ID() == kTileID && control->Root())
        (void)DoEditMenuForObject(long(control->Root()->GetUserData(0)));
    return 0;
}

// The name passed in is not used: the preview is made from the object ModalDataObject gives at
// this moment.
void CQK4SampleCollectionPane::LocalSetModalObjectRef(const gCString&)
{
    (void)UpdateContentPreview(ModalDataObject(), 0);
}
