/*
 * Shows canvas presets as pages of tiles by category and carries out what is clicked on them. It
 * works in two modes: normally a tile, grain or colour is applied to the painting through the
 * preset manager or a command, while as a modal picker the choice goes into a working preset and
 * the painting is left alone. A tile carries only its index on the page, which is turned back into
 * a file when it is clicked. Notices from the painting and the presets rebuild the page, except
 * while the pane itself is applying a preset.
 */
#include "CQK3CanvasPane.h"

#include "CAppBase.h"
#include "CCanvasInfo.h"
#include "CImage8.h"
#include "CProxyCanvas.h"
#include "CQK2Control.h"
#include "CQK3CanvasPreset.h"
#include "CQK3CanvasPresetManager.h"
#include "CQK3FileLocationManager.h"
#include "CQK3ResourceCollection.h"
#include "CQK3UIManagerFace.h"
#include "CQK4PaperImages.h"
#include "CCanvasPresetTile.h"
#include "CStartupUIManager.h"
#include "CVTLApp.h"
#include "MessageIds.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCStringTable.h"

namespace
{
// The canvas presets' message to the interface: a category of the
// collection changed (value: the category's id).
constexpr uint32_t kCanvasPanePresetAdded = 0xFF001112;

// Gives an empty string when there is no application or string table, so callers need no check of
// their own.
gCString CanvasPaneText(uint32_t id)
{
    const gCStringTable* strings = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return strings ? strings->GetString(id, 0) : gCString();
}
} // namespace

CQK3CanvasPane::CQK3CanvasPane()
{
    m_nContentsResource = kPanelID;
    m_nPersistencyID = kPersistencyID;
    m_fResizable = 1;
}

// Defined here, where the types held by the unique_ptr members are complete, as deleting them
// requires.
CQK3CanvasPane::~CQK3CanvasPane() = default;

CProxyCanvas* CQK3CanvasPane::PreviewCanvas() const
{
    return m_pTiles ? m_pTiles->Canvas() : nullptr;
}

CQK3CanvasPresetManager* CQK3CanvasPane::Presets() const
{
    // Null when there is no interface manager, no manager under the key, or one of another type,
    // so each caller tests the result.
    CQK3UIManagerFace* ui = UIManager();
    return ui ? dynamic_cast<CQK3CanvasPresetManager*>(ui->Manager(CQK3CanvasPresetManagerFace::kManagerKey))
              : nullptr;
}

CQK3ResourceCollection* CQK3CanvasPane::Collection()
{
    CQK3CanvasPresetManager* presets = Presets();
    return presets ? presets->PresetCollection() : nullptr;
}

CQK3FileLocationManager* CQK3CanvasPane::FileLocations() const
{
    // A location manager set on the pane wins over the application's own.
    if (m_pLocations)
        return m_pLocations;
    const auto* app = dynamic_cast<const CVTLApp*>(CAppBase::m_pApp);
    CStartupUIManager* ui = app ? app->UIManager() : nullptr;
    return ui ? ui->FileLocationManager() : nullptr;
}

gCFRef* CQK3CanvasPane::TileFile(CQK2Control* control) const
{
    // The root widget's user data 0 holds the tile's index on the current page, so the answer
    // holds only until the page is rebuilt.
    return control && control->Root() ? PageObject(long(control->Root()->GetUserData(0))) : nullptr;
}

// --- Set-up ---

long CQK3CanvasPane::SetupFixedGroups()
{
    return AddFixedGroup(kFavouritesGroup, kFavouritesTitle);
}

long CQK3CanvasPane::SetupCustomControls()
{
    // The tile maker must exist before any page is filled: without it GetWidgetForObject makes no
    // tiles. A failed preview canvas ends the set-up before the buttons are made.
    m_pTiles = std::make_unique<CCanvasPresetTile>();
    if (const long r = m_pTiles->MakePreviewCanvas(this))
        return r;
    (void)SetupPaneButtons({{kImportButtonID, kImportButtonText}, {kMenuButtonID, kMenuButtonText}});
    // A picker made for one choice leaves no place of its own behind.
    if (m_fModal)
        m_nPersistencyID = -1;
    return 0;
}

long CQK3CanvasPane::LocalPrepareForShow(int64_t)
{
    return 0;
}

// --- Groups ---

long CQK3CanvasPane::TriggerGroupAdd()
{
    return RunAddCategoryCommand(uint32_t(kAddCategoryCommand));
}

long CQK3CanvasPane::LocalGroupSelected(long group)
{
    // Presets are imported into a category, never into the favourites.
    for (int32_t id : {kImportButtonID, kGroupControlID})
        if (CQK2Control* control = GetControl(id))
            (void)control->SetActive(group == kFavouritesGroup ? 0 : 1, 1, 1);
    return 0;
}

// --- The tiles ---

CWidget* CQK3CanvasPane::GetWidgetForObject(long, long index, CWidget* parent)
{
    gCFRef* file = PageObject(index);
    CWidget* tile = m_pTiles ? m_pTiles->Make(file, Collection(), parent) : nullptr;
    if (tile && m_fModal)
    {
        // A tile counts as chosen when its file reference equals that of the valid modal object.
        // Tint is called for the others too, with chosen false.
        const bool chosen = file && m_pModalObject && m_pModalObject->IsValid() &&
                            file->Reference() == m_pModalObject->Reference();
        CCanvasPresetTile::Tint(tile, chosen, InterfaceColour(), 0);
    }
    return tile;
}

// --- Presses ---

long CQK3CanvasPane::HandleLocalButton(CQK2Control* control)
{
    if (!control)
        return 0;
    switch (control->ID())
    {
    case CCanvasPresetTile::kTileID:
    {
        gCFRef* shown = TileFile(control);
        CQK3ResourceCollection* collection = Collection();
        if (!shown || !collection)
            return 2;
        gCFRef file(*shown); // the page may be rebuilt by what follows
        if (m_fModal)
        {
            // The working preset is filled before ChooseTile runs, so it already matches the tile
            // when the choice is made.
            if (m_pWorkingPreset)
                if (CQK3CanvasPresetManager* presets = Presets())
                    (void)presets->ReadPresetFile(&file, m_pWorkingPreset.get()); // a bad file leaves it
            (void)ChooseTile(control);
            return 2;
        }
        // While m_fApplying is set, ProcessResourcePaneData ignores the msgCanvasInfo that comes
        // back. The file joins the favourites afterwards, whatever ActivatePreset returned.
        if (CQK3CanvasPresetManager* presets = Presets())
        {
            // The painting's notice of its new paper comes back during the
            // call: the page stays, since the tile clicked is still in use.
            m_fApplying = true;
            (void)presets->ActivatePreset(&file, -1); // the manager tells what fails
            m_fApplying = false;
        }
        (void)collection->AddFavourite(&file, 1);
        return 2;
    }
    case kImportButtonID:
        if (CQK3CanvasPresetManager* presets = Presets())
            (void)presets->ImportPreset(m_nSelectedGroup); // it tells its own failures
        return 2;
    case kMenuButtonID:
        (void)ShowPaneMenu(int32_t(kPaneMenuID));
        return 2;
    default:
        return 0;
    }
}

long CQK3CanvasPane::HandleLocalRButton(CQK2Control* control)
{
    if (control && control->ID() == CCanvasPresetTile::kTileID && control->Root())
        (void)DoEditMenuForObject(long(control->Root()->GetUserData(0)));
    return 0;
}

// --- Menus ---

long CQK3CanvasPane::TakeGrainFile(const gCFRef& file)
{
    long failed = 0;
    if (m_fModal)
    {
        if (!m_pWorkingPreset)
            return 0;
        std::unique_ptr<CImage8> grain;
        // SetGrainImage runs only if ReadGrain returned 0. The || reduces both results to 0 or 1,
        // so the error code itself is lost and only success or failure is left to report.
        failed = CQK4PaperImages::ReadGrain(file, grain) ||
                 m_pWorkingPreset->SetGrainImage(static_cast<const CImage8*>(grain.get()));
    }
    else if (CQK3CanvasPresetManager* presets = Presets())
        failed = presets->LoadCanvasGrain(&file);
    else
        failed = 1;
    // Both modes, and a missing preset manager, end in this one message. The method still returns
    // 0, so the user is told here and not by the caller.
    if (failed)
        ReportError(16, CanvasPaneText(kGrainFailedText));
    return 0;
}

long CQK3CanvasPane::HandlePopupSelection(long menu, long item)
{
    // A result of 2 means the choice was dealt with and 0 that it was not; ProcessResourcePaneData
    // turns the 2 into 3 for the menu manager.
    if (menu == kPaneMenuID)
        // Adding the painting's paper as a preset is the canvas panel's.
        return item == kAddPresetItem ? 2 : 0;
    if (menu != kActionsMenuID)
        return 0;
    CQK3UIManagerFace* ui = UIManager();
    switch (item)
    {
    case kGrainPickerItem:
        if (ui)
            (void)ui->ExecuteCommand(kCmdShowGrainPicker, -1, this, 1);
        return 2;
    case kStoredColourItem:
    {
        // Starts from the built-in default, so there is a usable colour even if nobody answers the
        // request.
        CPixel colour(kDefaultPaperColour);
        (void)GetBackboneData(msgDefaultPaperColour, this, int64_t(reinterpret_cast<intptr_t>(&colour)));
        if (m_fModal)
        {
            if (m_pWorkingPreset)
                m_pWorkingPreset->CanvasInfo().m_pxPaperColour = colour;
        }
        else if (ui)
            (void)ui->ExecuteCommand(kCmdSetCanvasColour, int64_t(colour.Value()), this, 1);
        return 2;
    }
    case kClearDefaultItem:
        if (CQK3CanvasPresetManager* presets = Presets())
            (void)presets->SetDefaultCanvas(nullptr);
        return 2;
    case kGrainFileItem:
    {
        CQK3FileLocationManager* locations = FileLocations();
        gCFRef file;
        // Any result but 0 ends quietly, since cancelling the dialog is no error.
        if (!locations || locations->GetFileReferenceForID(kGrainFileKind, 1, &file, gCString(), 0))
            return 2; // cancelled, or no dialog to ask with
        (void)TakeGrainFile(file);
        return 2;
    }
    default:
        return 0;
    }
}

// --- Messages ---

long CQK3CanvasPane::ProcessResourcePaneData(uint32_t id, const void* data, int64_t value, long flag)
{
    switch (id)
    {
    case msgCreateProject:
    case msgCanvasInfo:
        // Rebuilding is left out while the pane is hidden or has no group selected.
        if (flag && !m_fApplying && Visible() && Collection() && m_nSelectedGroup >= 0)
            (void)UpdatePageContents(m_nSelectedGroup, 1);
        return 0;
    case kCanvasPanePresetAdded:
        // Only the group on show is refreshed: a notice for category 7 does nothing while 9 is
        // selected.
        if (Visible() && Collection() && m_nSelectedGroup >= 0 && value == m_nSelectedGroup)
            (void)SelectGroup(m_nSelectedGroup, 1);
        return 0;
    case msgPopupMenuChoice:
        // 3: taken, so the menu manager runs no command of the item.
        return HandlePopupSelection(long(intptr_t(data)), long(value)) == 2 ? 3 : 0;
    case msgCanvasPickerChoice:
    {
        CQK3UIManagerFace* ui = UIManager();
        // Here value carries the address of the chosen file and data identifies the sender. The
        // address is used only if data is an open grain picker pane, since other panes may send
        // the same message.
        const auto* file = reinterpret_cast<const gCFRef*>(intptr_t(value));
        if (!ui || !file || !ui->IsOpenPaneOf(data, kGrainPickerPanel))
            return 0;
        (void)TakeGrainFile(*file);
        return 3;
    }
    default:
        return 0;
    }
}

long CQK3CanvasPane::UpdateDerivedResourcePanelStyle(CPixel colour)
{
    for (long k = 0; k < ControlCount(); ++k)
        (void)ControlAt(k)->UpdateCustomColourItems(colour, 0);
    return 0;
}

// --- Closing ---

long CQK3CanvasPane::PrepareForHide(long a, long b, int64_t value)
{
    // The opener (the canvas panel, say) may have closed while the picker
    // was open: it is then no one to answer.
    CQK3UIManagerFace* ui = UIManager();
    // The interface manager itself is accepted as a target without asking whether it is
    // registered. A target that has gone is cleared before the base class runs, so that it finds
    // no stale pointer there.
    if (m_pTarget && ui && m_pTarget != static_cast<gCCmdTarget*>(ui) && !ui->IsRegistered(m_pTarget))
        m_pTarget = nullptr;
    return CQK3ResourcePane::PrepareForHide(a, b, value);
}
