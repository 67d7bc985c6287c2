/*
 * Edits the paper of one layer: its own grain, depth and scale, or following the painting's paper.
 * The settings are a working copy in m_pGrain, m_rDepth, m_rScale and m_fOverride, loaded by
 * LocalPrepareForShow. Preset tiles, dials, the toggle and the grain picker change that copy, and
 * UpdateControls and UpdateLocalPreview show it. The layer is written only in PrepareForHide, and
 * only when the pane closes with the accept value. SetupCustomControls must have made m_pTiles
 * before tiles or stroke previews can be drawn.
 */
#include "CQK3LayerCanvasPane.h"

#include <cmath>
#include <new>

#include "CBackdrop.h"
#include "CCanvasInfo.h"
#include "CCanvasPresetTile.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CImage8.h"
#include "CLayer.h"
#include "CLayerManager.h"
#include "CProxyCanvas.h"
#include "CQK2Button.h"
#include "CQK3CanvasPreset.h"
#include "CQK3CanvasPresetManager.h"
#include "CQK3Control.h"
#include "CQK3DialControl.h"
#include "CQK3ResourceCollection.h"
#include "CQK3UIManagerFace.h"
#include "CQK4PaperImages.h"
#include "CQK4ToggleControl.h"
#include "CRedrawHold.h"
#include "MessageIds.h"
#include "gCFRef.h"
#include "gCFile.h"

namespace
{
// The canvas presets' message to the interface: a category of the
// collection changed (value: the category's id).
constexpr uint32_t kLayerCanvasPresetAdded = 0xFF001112;

// Messages carry pointers as 64-bit integers. The values sent this way here are locals, so an
// address is good only during the call it is passed to.
int64_t LayerCanvasAddress(const void* at)
{
    return int64_t(reinterpret_cast<intptr_t>(at));
}
} // namespace

CQK3LayerCanvasPane::CQK3LayerCanvasPane()
{
    m_nContentsResource = kPanelID;
    m_fResizable = 1;
    m_nMinContentsHeight = int32_t(kMinimumSize);
    m_fModal = 1;
    m_fDestroyOnHide = 1;
}

CQK3LayerCanvasPane::~CQK3LayerCanvasPane() = default;

CProxyCanvas* CQK3LayerCanvasPane::PreviewCanvas() const
{
    return m_pTiles ? m_pTiles->Canvas() : nullptr;
}

CQK3CanvasPresetManager* CQK3LayerCanvasPane::Presets() const
{
    CQK3UIManagerFace* ui = UIManager();
    return ui ? dynamic_cast<CQK3CanvasPresetManager*>(ui->Manager(CQK3CanvasPresetManagerFace::kManagerKey))
              : nullptr;
}

CQK3ResourceCollection* CQK3LayerCanvasPane::Collection()
{
    CQK3CanvasPresetManager* presets = Presets();
    return presets ? presets->PresetCollection() : nullptr;
}

CWidget* CQK3LayerCanvasPane::Find(int32_t id) const
{
    CWidget* root = m_pContents ? m_pContents : m_pRoot;
    return root ? root->FindByID(uint32_t(id)) : nullptr;
}

CImage* CQK3LayerCanvasPane::PictureOf(int32_t id) const
{
    auto* widget = dynamic_cast<CImWidget*>(Find(id));
    if (!widget || widget->Width() <= 0 || widget->Height() <= 0)
        return nullptr;
    CImage* shown = widget->Image();
    // A picture of exactly the widget's size is reused, so repeated previews allocate nothing.
    // After a resize the sizes differ and a new one is made.
    if (shown && shown->HasPixels() && shown->GetWidth() == long(widget->Width()) &&
        shown->GetHeight() == long(widget->Height()))
        return shown;
    std::unique_ptr<CImage> made(new CImage(int32_t(widget->Width()), int32_t(widget->Height())));
    // If the widget refuses the picture, the unique_ptr still owns it and frees it on return.
    if (!made || !made->HasPixels() || widget->SetImage(made.get(), 0, 0))
        return nullptr;
    return made.release(); // the widget's now
}

void CQK3LayerCanvasPane::Redraw()
{
    if (m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
}

const gCFRef* CQK3LayerCanvasPane::ChosenFile() const
{
    return m_pModalObject && m_pModalObject->IsValid() ? m_pModalObject : nullptr;
}

// --- Set-up ---

long CQK3LayerCanvasPane::SetupFixedGroups()
{
    return AddFixedGroup(kFavouritesGroup, kFavouritesTitle);
}

long CQK3LayerCanvasPane::SetupCustomControls()
{
    CWidget* area = Find(kSettingsAreaID);
    // Without the settings area there is nothing to lay the other controls out against, so set-up
    // stops with an error code.
    if (!area)
        return 24;
    // The base's tabs, page, scroll bar and add button stand right of the
    // settings; those that stretch to the right edge keep their margin.
    const float shift = float(area->Width());
    for (int32_t id : {kGroupAreaID, kFixedGroupListID, kPageAreaID, kGroupScrollID, kAddButtonID})
        if (CWidget* widget = Find(id))
        {
            CWidget::CPositioner* place = widget->Positioner();
            place->m_rX += shift;
            if (place->m_fWidthRelative)
                place->m_rWidth += shift;
            (void)widget->RecalcSizePosition(0);
        }
    m_pTiles = std::make_unique<CCanvasPresetTile>();
    // Made before the controls because UpdateControls at the end draws a stroke through m_pTiles
    // when the override is on.
    if (const long r = m_pTiles->MakePreviewCanvas(this))
        return r;

    for (int32_t id : {kGrainSampleID, kPreviewID})
        if (CWidget* widget = Find(id))
        {
            (void)CQK3Control::CreateCurvedCutoutOverlay(widget, 0);
            (void)AddControl(new CQK2Button, widget, 0, id);
        }
    for (int32_t id : {kDepthDialID, kScaleDialID})
        if (CWidget* widget = Find(id))
            if (auto* dial = static_cast<CQK3DialControl*>(
                    AddControl(new CQK3DialControl, widget, LayerCanvasAddress(&id), id)))
                if (id == kDepthDialID)
                    (void)dial->SetAllowNegative(1, 0);
    if (CWidget* widget = Find(kFollowToggleID))
        (void)AddControl(new CQK4ToggleControl, widget, 0, kFollowToggleID);
    if (CWidget* add = Find(kAddButtonID))
        (void)add->SetVisibility(0, 0);
    for (auto [id, top] : {std::pair{kGrainSampleID, kSampleTop}, {kDepthDialID, kDepthTop}, {kScaleDialID, kScaleTop}})
        if (CWidget* widget = Find(id))
            (void)widget->SetYPos(top, 0);
    if (CWidget* cover = Find(kCoverID))
        (void)cover->SetMeHighestPriority(0);
    // Puts the starting values into the controls just added; the layer's own values come later, in
    // LocalPrepareForShow.
    return UpdateControls(nullptr, 0);
}

// --- Showing ---

long CQK3LayerCanvasPane::LocalPrepareForShow(int64_t)
{
    CCanvasInfo info;
    if (long r = CQK4PaperImages::ReadLayerPaper(*this, m_nLayerIndex, m_nLayerIndex, info))
        return r;
    (void)SetOverrideState(info.m_imPaperTexture ? 1 : 0, 0);
    return SetDataFromCanvasInfo(&info, 0);
}

long CQK3LayerCanvasPane::SetDataFromCanvasInfo(const CCanvasInfo* info, long redraw)
{
    if (!info)
        return 0;
    m_rDepth = info->m_rPaperTextureDepth;
    m_rScale = info->m_rPaperTextureScale;
    // The pane takes its own copy, so the grain stays good after the caller's info and its source
    // are gone.
    m_pGrain = CQK4PaperImages::CopyGrain(info->m_imPaperTexture);
    return UpdateControls(nullptr, redraw);
}

long CQK3LayerCanvasPane::SetOverrideState(long on, long redraw)
{
    m_fOverride = on ? 1 : 0;
    // A grain already in hand is kept, so switching the override off and on again does not lose
    // it.
    if (on && !m_pGrain)
    {
        // The nearest layer below with a grain of its own lends it; else
        // the painting's.
        for (long k = m_nLayerIndex; k >= 0 && !m_pGrain; --k)
        {
            CCanvasInfo info;
            if (GetBackboneData(msgCanvasInfo, &info, k) == 0 && info.m_imPaperTexture)
                m_pGrain = CQK4PaperImages::CopyGrain(info.m_imPaperTexture);
        }
        if (!m_pGrain)
        {
            CCanvasInfo info;
            if (GetBackboneData(msgCanvasInfo, &info, -1) == 0)
                m_pGrain = CQK4PaperImages::CopyGrain(info.m_imPaperTexture);
        }
    }
    // Switching on clears the mark from every tile, so a caller that wants one marked must tint it
    // after this call.
    if (on)
        for (long k = 0; k < TileCount(); ++k)
            CCanvasPresetTile::Tint(TileButton(k)->Root(), false, InterfaceColour(), 0);
    {
        // The hold covers this block only, so the many small changes to the controls are grouped
        // and it ends before the redraw below.
        CRedrawHold hold(m_pRoot ? m_pRoot->Backdrop() : nullptr);
        for (int32_t id : {kGrainSampleID, kDepthDialID, kScaleDialID, kPreviewID})
            if (CQK2Control* control = GetControl(id))
            {
                (void)control->SetActive(on ? 1 : 0, 1, 0);
                if (control->Root())
                    (void)control->Root()->SetOpacity(on ? 255 : uint32_t(kInactiveOpacity), 0);
            }
        if (CQK2Control* toggle = GetControl(kFollowToggleID))
        {
            // The toggle means "follow the painting", the reverse of the override: override on
            // shows as 0, off as 1. HandleDialChanged turns it back the same way.
            float value = on ? 0.0f : 1.0f;
            (void)toggle->ProcessData(msgControlValue, this, LayerCanvasAddress(&value), 1);
        }
        if (CWidget* cover = Find(kCoverID))
            (void)cover->SetVisibility(on ? 0 : 1, 0);
    }
    if (redraw)
        Redraw();
    return 0;
}

long CQK3LayerCanvasPane::UpdateControls(CQK2Control* only, long redraw)
{
    // A null control means all of them are brought up to date. The preview is redrawn in either
    // case, since it depends on every setting.
    for (long k = 0; k < ControlCount(); ++k)
    {
        CQK2Control* control = ControlAt(k);
        if (only && control != only)
            continue;
        float value = 0.0f;
        switch (control->ID())
        {
        case kGrainSampleID:
            (void)UpdateGrainSample(0);
            continue;
        case kDepthDialID:
            value = m_rDepth;
            break;
        case kScaleDialID:
            value = m_rScale;
            break;
        default:
            continue;
        }
        (void)control->ProcessData(msgControlValue, this, LayerCanvasAddress(&value), 1);
    }
    return UpdateLocalPreview(redraw);
}

long CQK3LayerCanvasPane::UpdateGrainSample(long redraw)
{
    CImage* sample = PictureOf(kGrainSampleID);
    if (!sample)
        return 0;
    (void)CQK4PaperImages::TileSample(sample, m_pGrain.get());
    if (CWidget* widget = Find(kGrainSampleID))
        (void)widget->InvalidateTotal(redraw);
    return 0;
}

long CQK3LayerCanvasPane::UpdateLocalPreview(long redraw)
{
    CImage* preview = PictureOf(kPreviewID);
    if (!preview)
        return 0;
    // While the layer follows the painting the preview is plain white, whatever the kept settings
    // are.
    if (m_fOverride && m_pTiles)
    {
        CCanvasInfo info;
        info.m_rPaperTextureScale = m_rScale;
        info.m_rPaperTextureDepth = m_rDepth;
        // Lent to the info for the drawing only; m_pGrain still owns the grain.
        info.m_imPaperTexture = m_pGrain.get();
        (void)m_pTiles->DrawStroke(info, preview);
    }
    else
        (void)CQK4PaperImages::FillWhite(preview);
    if (CWidget* widget = Find(kPreviewID))
        (void)widget->InvalidateTotal(redraw);
    return 0;
}

long CQK3LayerCanvasPane::HandleDialChanged(CQK2Control* control, float value, long redraw)
{
    if (!control)
        return 0;
    switch (control->ID())
    {
    case kDepthDialID:
    // Only the value of the moved dial is stored. The override stays as it is, because a dial can
    // be used only while it is on.
    case kScaleDialID:
        (control->ID() == kDepthDialID ? m_rDepth : m_rScale) = value;
        (void)UpdateLocalPreview(1);
        (void)UpdateControls(nullptr, 1);
        break;
    case kFollowToggleID:
        (void)SetOverrideState(value == 0.0f ? 1 : 0, 0);
        (void)UpdateControls(nullptr, 1);
        break;
    default:
        return 0;
    }
    if (redraw)
        Redraw();
    return 0;
}

long CQK3LayerCanvasPane::SetPaperGrainFromFile(const gCFRef* file, long redraw)
{
    if (!file)
        return 0;
    {
        // This block closes the stream before ReadGrain reads the file. A file that is missing,
        // cannot be opened or is no picture returns here with the present grain kept.
        gCFRef ref(*file);
        gCFile stream;
        if (!ref.Exists() || stream.Open(&ref, 1))
            return 0;
        const bool picture = CQK4PaperImages::IsReadableImage(stream);
        (void)stream.Close(); // read only
        if (!picture)
            return 0;
    }
    std::unique_ptr<CImage8> grain;
    // Past the check above, a failed read clears the grain instead of keeping the old one.
    m_pGrain = CQK4PaperImages::ReadGrain(*file, grain) ? nullptr : std::move(grain);
    return UpdateControls(GetControl(kGrainSampleID), redraw);
}

// --- Groups and tiles ---

long CQK3LayerCanvasPane::TriggerGroupAdd()
{
    return RunAddCategoryCommand(uint32_t(kAddCategoryCommand));
}

long CQK3LayerCanvasPane::LocalGroupSelected(long group)
{
    // The group control works on categories, so it is inactive while the favourites are shown.
    if (CQK2Control* control = GetControl(kGroupControlID))
        (void)control->SetActive(group == kFavouritesGroup ? 0 : 1, 1, 1);
    return 0;
}

CWidget* CQK3LayerCanvasPane::GetWidgetForObject(long, long index, CWidget* parent)
{
    gCFRef* file = PageObject(index);
    CWidget* tile = m_pTiles ? m_pTiles->Make(file, Collection(), parent) : nullptr;
    // The tiles drew on the preview canvas: its paper is the settings' again
    // with the next preview.
    if (tile)
    {
        // Marks the chosen file again whenever a page is rebuilt, as new tiles know nothing of
        // earlier clicks.
        const gCFRef* chosen = ChosenFile();
        CCanvasPresetTile::Tint(tile, file && chosen && file->Reference() == chosen->Reference(), InterfaceColour(),
                                0);
    }
    return tile;
}

long CQK3LayerCanvasPane::HandleLocalButton(CQK2Control* control)
{
    if (!control)
        return 0;
    CQK3UIManagerFace* ui = UIManager();
    switch (control->ID())
    {
    case CCanvasPresetTile::kTileID:
    {
        gCFRef* shown = control->Root() ? PageObject(long(control->Root()->GetUserData(0))) : nullptr;
        if (!shown)
            return 2;
        gCFRef file(*shown); // the page may be rebuilt by what follows
        SetModalObjectRef(file.Reference());
        CQK3CanvasPreset preset;
        // A preset that fails to load leaves the settings alone, yet the file stays chosen and the
        // override still goes on below.
        if (preset.InitialiseFromPresetFile(&file) == 0)
        {
            const CCanvasInfo info = preset.CanvasInfo();
            (void)SetDataFromCanvasInfo(&info, 1);
        }
        for (long k = 0; k < TileCount(); ++k)
            CCanvasPresetTile::Tint(TileButton(k)->Root(), TileButton(k) == control, InterfaceColour(), 0);
        (void)SetOverrideState(1, 1);
        // The preview was drawn with the preset's paper while the layer still
        // followed the painting's, that is white: it shows the stroke now.
        (void)UpdateLocalPreview(1);
        // Switching on whitened the tiles: the chosen one shows again.
        CCanvasPresetTile::Tint(control->Root(), true, InterfaceColour(), 1);
        // Done after the last use of the control: a change to the favourites can rebuild the page
        // and take the clicked tile with it.
        if (CQK3ResourceCollection* collection = Collection())
            (void)collection->AddFavourite(&file, 1);
        return 2;
    }
    case kGrainSampleID:
        // The pane passes itself as the sender; the picked file comes back later as
        // msgCanvasPickerChoice.
        if (ui)
            (void)ui->ExecuteCommand(kCmdShowGrainPicker, -1, this, 1);
        return 2;
    default:
        return 0;
    }
}

long CQK3LayerCanvasPane::HandleLocalRButton(CQK2Control* control)
{
    if (control && control->ID() == CCanvasPresetTile::kTileID && control->Root())
        (void)DoEditMenuForObject(long(control->Root()->GetUserData(0)));
    return 0;
}

// --- Messages ---

long CQK3LayerCanvasPane::ProcessResourcePaneData(uint32_t id, const void* data, int64_t value, long)
{
    switch (id)
    {
    case msgControlValueChanged:
    {
        auto* control = static_cast<CQK2Control*>(const_cast<void*>(data));
        const auto* v = reinterpret_cast<const float*>(intptr_t(value));
        // The value is the address of a float, not the number itself. Messages from controls that
        // belong to another pane are ignored.
        if (!control || !v || control->Target() != static_cast<gCCmdTarget*>(this))
            return 0;
        (void)HandleDialChanged(control, *v, 1);
        return 0;
    }
    case kLayerCanvasPresetAdded:
        // A hidden pane, or one showing another group, skips the rebuild.
        if (Visible() && Collection() && m_nSelectedGroup >= 0 && value == m_nSelectedGroup)
            (void)SelectGroup(m_nSelectedGroup, 1);
        return 0;
    case msgCanvasPickerChoice:
    {
        CQK3UIManagerFace* ui = UIManager();
        const auto* file = reinterpret_cast<const gCFRef*>(intptr_t(value));
        // The sender is checked to be an open grain picker before its file is used, so the same
        // message from any other pane changes nothing.
        if (ui && file && ui->IsOpenPaneOf(data, kGrainPickerPanel))
            (void)SetPaperGrainFromFile(file, 1);
        return 0;
    }
    default:
        return 0;
    }
}

// --- Closing ---

long CQK3LayerCanvasPane::PrepareForHide(long, long, int64_t value)
{
    // Closing with another value drops the working copy. A negative index is refused as well,
    // because -1 would address the painting's paper instead of a layer's.
    if (value != kAcceptValue || m_nLayerIndex < 0)
        return 0;
    CCanvasInfo info;
    if (m_fOverride)
    {
        info.m_rPaperTextureScale = m_rScale;
        info.m_rPaperTextureDepth = m_rDepth;
        info.m_imPaperTexture = m_pGrain.get();
    }
    else
    {
        // Off: the layer follows the painting's paper again.
        if (GetBackboneData(msgCanvasInfo, &info, m_nLayerIndex))
            return 0;
        info.m_imPaperTexture = nullptr;
    }
    (void)SetBackboneData(msgCanvasInfo, &info, m_nLayerIndex); // the layer stack tells its own failures
    return 0;
}
