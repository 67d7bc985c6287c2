/*
 * Lets the user give one layer a paper grain of its own, or leave it on the canvas paper, in a
 * modal pane. Opening reads the layer's paper into four members: override flag, grain, scale and
 * depth. Slider, toggle, picker and menu events change only those members, then refresh the
 * controls and a crayon preview drawn by a private proxy canvas. Closing with OK sends the result
 * to the backbone in a single write. Set-up has to come before opening, because opening fills
 * controls that set-up makes.
 */
#include "CQK4LayerCanvasControls.h"

#include <cmath>
#include <new>

#include "CAppBase.h"
#include "CCanvasInfo.h"
#include "CCoWidget.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CImage8.h"
#include "CLayer.h"
#include "CLayerManager.h"
#include "CProjectInfo.h"
#include "CProxyCanvas.h"
#include "CQK3CanvasPreset.h"
#include "CQK3CanvasPresetManagerFace.h"
#include "CQK3FileLocationManager.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3UIManagerFace.h"
#include "CQK4PaperImages.h"
#include "CQK4PaperScale.h"
#include "CQK4PatternPickerFace.h"
#include "CQK4Slider.h"
#include "CQK4SliderCreator.h"
#include "CQK4ToggleControl.h"
#include "CStartupUIManager.h"
#include "CStretcher.h"
#include "CVTLApp.h"
#include "MessageIds.h"
#include "gCFRef.h"
#include "gCStringTable.h"

namespace
{
// Packs an address into the integer a message carries. Callers here pass the addresses of locals,
// so a receiver has to read or copy the record before the call returns.
int64_t RecordAt(const void* record)
{
    return int64_t(reinterpret_cast<intptr_t>(record));
}

// Gives an empty string when there is no application or no string table, so callers can use the
// answer unchecked.
gCString TableText(uint32_t id)
{
    const gCStringTable* strings = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return strings ? strings->GetString(id, 0) : gCString();
}

// A sender arrives as an untyped address, and the command target base of a pane can lie at another
// address than its face, so both are compared. A null sender or pane never matches, which lets
// callers pass a picker that was never made.
bool SentBy(const void* sender, const CQK3PaneFace* pane)
{
    return sender && pane &&
           (sender == static_cast<const void*>(pane) || sender == static_cast<const void*>(static_cast<const gCCmdTarget*>(pane)));
}

// Turns a slider's 0 .. 1 position into the percentage its record describes. With a minimum of
// 0.5, a maximum of 4 and the percent flag set, position 0.5 gives (0.5 + 3.5 * 0.5) * 100 = 225.
// Without a record the position runs linearly from the least to the most percent.
float PercentShown(CQK2Control* control, float value)
{
    auto* slider = dynamic_cast<CQK4Slider*>(control);
    const CQK4SliderCreator* record = slider ? slider->Record() : nullptr;
    if (!record)
        return CQK4PaperScale::kLeastPercent + value * (CQK4PaperScale::kMostPercent - CQK4PaperScale::kLeastPercent);
    const double a = record->m_rMinimum, b = record->m_rMaximum;
    return float((a + std::fabs(b - a) * double(value)) * (record->m_fPercent ? 100.0 : 1.0));
}
} // namespace

CQK4LayerCanvasControls::CQK4LayerCanvasControls()
{
    m_nContentsResource = kPanelID;
    m_nTitleID = kPanelID;
    m_fTitleBar = 1;
    m_fResizable = 0;
    m_fDestroyOnHide = 1;
    m_fModal = 1;
    m_fAlternativeButtons = 1;
    m_nPersistencyID = 0;
}

CQK4LayerCanvasControls::~CQK4LayerCanvasControls()
{
    // The pane owns the canvas picker through a plain pointer. ProcessData clears that pointer
    // when the picker goes first, so it is not deleted twice.
    delete m_pCanvasPicker;
}

long CQK4LayerCanvasControls::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    // Only the address is compared, the picker itself is not touched. Clearing the pointer also
    // lets DoCanvasPicker make a new picker next time.
    if (id == msgTargetGone && data && m_pCanvasPicker && data == static_cast<const void*>(m_pCanvasPicker))
        m_pCanvasPicker = nullptr;
    return CQK3ControlPane::ProcessData(id, data, value, flag);
}

void CQK4LayerCanvasControls::Redraw()
{
    if (m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
}

CImage* CQK4LayerCanvasControls::PreviewPicture() const
{
    // The picture belongs to the preview widget once set-up has handed it over, so callers only
    // borrow it. Null before that.
    auto* preview = m_pContents ? dynamic_cast<CImWidget*>(m_pContents->FindByID(uint32_t(kPreviewID))) : nullptr;
    return preview ? preview->Image() : nullptr;
}

CImage* CQK4LayerCanvasControls::Preview() const
{
    return PreviewPicture();
}

// --- Set-up ---

long CQK4LayerCanvasControls::SetupContents(int64_t)
{
    CWidget* contents = m_pContents;
    CAppBase* app = CAppBase::m_pApp;
    // 24 is the answer whenever a required widget or picture is lacking. The shaded area, the
    // toggle and the sliders are optional and are simply left out.
    if (!contents)
        return 24;
    // 1.
    if (auto* shade = dynamic_cast<CCoWidget*>(contents->FindByID(uint32_t(kShadeID))))
        (void)GenerateShadedArea(nullptr, nullptr, 0, shade);
    if (CWidget* widget = contents->FindByID(uint32_t(kCanvasPaperToggleID)))
        if (auto* toggle = static_cast<CQK4ToggleControl*>(
                AddControl(new CQK4ToggleControl, widget, 0, kCanvasPaperToggleID)))
            (void)toggle->SetString(TableText(kToggleText), 0, -1);

    // 2: the preview, framed, drawn by a proxy canvas of its size.
    auto* preview = dynamic_cast<CImWidget*>(contents->FindByID(uint32_t(kPreviewID)));
    if (!preview || preview->Width() <= 0 || preview->Height() <= 0)
        return 24;
    {
        auto picture = std::make_unique<CImage>(int32_t(preview->Width()), int32_t(preview->Height()));
        if (!picture->HasPixels())
            return 24;
        CImage* frame = app ? CImage::CreateSharedFromRes(kPreviewFrame, app->GetResourceFile(), app->GetResourceIndex())
                            : nullptr;
        // Without a frame, or when stretching it reports a failure, the picture is filled white so
        // that the preview has defined pixels.
        if (!frame || CStretcher::ConstructFromCorners(picture.get(), frame, 1))
            (void)CQK4PaperImages::FillWhite(picture.get());
        // A non-zero answer leaves the picture with the unique_ptr, which frees it. After a zero
        // the widget owns it, hence the release that follows.
        if (preview->SetImage(picture.get(), 0, 0))
            return 24;
        (void)picture.release();
    }
    // Kept in a local until it is initialised and has its project, so m_pProxyCanvas is either
    // null or ready to draw. UpdateLocalPreview relies on that.
    auto canvas = std::make_unique<CProxyCanvas>();
    canvas->SetType(2);
    if (const long r = canvas->Initialise())
        return r;
    CProjectInfo project(int32_t(preview->Width()), int32_t(preview->Height()), nullptr);
    if (const long r = canvas->ProcessData(msgCreateProject, this, RecordAt(&project), 1))
        return r;
    m_pProxyCanvas = std::move(canvas);

    // 3: the grain picker asks this pane for its menu.
    CWidget* pickerArea = contents->FindByID(uint32_t(kGrainPickerID));
    if (!pickerArea)
        return 24;
    // A picker may not be made. Set-up goes on without it, and ShowSample then draws straight into
    // the picture area.
    if (CQK4PatternPickerFace* picker = CQK4PatternPickerFace::Make())
        (void)AddControl(picker, pickerArea, 0, kGrainPickerID);
    CWidget* sampleArea = pickerArea->FindByID(uint32_t(kSampleID));
    if (!sampleArea || sampleArea->Width() <= 0 || sampleArea->Height() <= 0)
        return 24;
    // The sample takes the exact size of the picture area, so it can be copied there without
    // scaling.
    m_pGrainSample.reset(new CImage(int32_t(sampleArea->Width()), int32_t(sampleArea->Height())));
    if (!m_pGrainSample || !m_pGrainSample->HasPixels())
        return 24;

    // 4.
    auto addSlider = [&](int32_t id, CQK4SliderCreator& creator, uint32_t title)
    {
        CWidget* widget = contents->FindByID(uint32_t(id));
        if (!widget)
            return;
        (void)GenerateShadedArea(nullptr, nullptr, 0, dynamic_cast<CCoWidget*>(widget));
        // The title goes into the creator before AddControl, because the slider receives the
        // creator's address there.
        creator.m_csTitle = TableText(title);
        (void)AddControl(new CQK4Slider, widget, RecordAt(&creator), id);
    };
    CQK4SliderCreator scale(-1, 1, 1, 0.5f, 4.0f);
    addSlider(kGrainScaleID, scale, kGrainScaleTitle);
    CQK4SliderCreator depth(-1, 0, 1, -100.0f, 100.0f);
    depth.m_csUnit = gCString(u"_");
    // Depth is signed and its zero sits at slider position 0.5, so the bar grows from the middle.
    depth.m_fCentredBar = 1;
    addSlider(kGrainDepthID, depth, kGrainDepthTitle);

    // 5.
    return UpdateControls(nullptr, 0);
}

// --- Opening ---

long CQK4LayerCanvasControls::PrepareForShow(long, long, int64_t value)
{
    // The range is tested before the narrowing, since long has 32 bits on Windows and a large
    // value would wrap to some other layer. Values out of range become -1.
    const long requested = value < 0 || value > INT32_MAX ? -1 : long(value);
    CCanvasInfo info;
    // Must succeed before the two calls below: whether the paper has a texture decides the
    // override, and SetOverrideState may search down from m_nLayerIndex. A failure is returned
    // with the controls unchanged.
    if (long r = CQK4PaperImages::ReadLayerPaper(*this, requested, m_nLayerIndex, info))
        return r;
    (void)SetOverrideState(info.m_imPaperTexture ? 1 : 0, 0);
    (void)SetDataFromCanvasInfo(&info, 0);
    return 0;
}

long CQK4LayerCanvasControls::SetDataFromCanvasInfo(const CCanvasInfo* info, long redraw)
{
    if (!info)
        return 0;
    m_rDepth = info->m_rPaperTextureDepth;
    m_rScale = info->m_rPaperTextureScale;
    // The pane keeps its own copy because the info may belong to a short-lived object, such as the
    // local preset in ProcessContentData.
    m_pGrain = CQK4PaperImages::CopyGrain(info->m_imPaperTexture);
    return UpdateControls(nullptr, redraw);
}

long CQK4LayerCanvasControls::SetOverrideState(long on, long redraw)
{
    // The cover shows while the layer uses the canvas paper and hides while it has its own.
    if (m_pContents)
        if (CWidget* cover = m_pContents->FindByID(uint32_t(kCoverID)))
            (void)cover->SetVisibility(on ? 0 : 1, 0);
    for (int32_t id : {kGrainPickerID, kGrainScaleID, kGrainDepthID})
        if (CQK2Control* control = GetControl(id))
            (void)control->SetActive(on ? 1 : 0, 1, 0);
    if (CQK2Control* toggle = GetControl(kCanvasPaperToggleID))
    {
        // The toggle stands for using the canvas paper, so its value is the reverse of the
        // override: override on sends 0, override off sends 1. HandleSliderChanged reverses it
        // again.
        float value = on ? 0.0f : 1.0f;
        (void)toggle->ProcessData(msgControlValue, this, RecordAt(&value), 1);
    }
    m_fOverride = on ? 1 : 0;
    // A grain is borrowed only when none is held, so switching the override off and on again keeps
    // the chosen one. For layer 2 the search asks layers 2, 1 and 0, then -1 for the painting.
    if (on && !m_pGrain)
    {
        // The nearest layer below (or this one) with a grain of its own
        // lends it; else the painting's.
        for (long k = m_nLayerIndex; k >= 0 && !m_pGrain; --k)
        {
            CCanvasInfo info;
            if (GetBackboneData(msgCanvasInfo, &info, k) == 0 && info.m_imPaperTexture)
                m_pGrain = CQK4PaperImages::CopyGrain(info.m_imPaperTexture);
        }
        if (!m_pGrain)
        {
            CCanvasInfo info;
            (void)GetBackboneData(msgCanvasInfo, &info, -1);
            m_pGrain = CQK4PaperImages::CopyGrain(info.m_imPaperTexture);
        }
    }
    if (redraw)
        Redraw();
    return 0;
}

// --- Showing ---

long CQK4LayerCanvasControls::UpdateControls(CQK2Control* only, long redraw)
{
    for (long k = 0; k < m_aControls.GetSize(); ++k)
    {
        CQK2Control* control = m_aControls[k];
        // With a control given, the others are skipped, yet the preview at the end is still
        // redrawn.
        if (!control || (only && control != only))
            continue;
        float value = 0.0f;
        switch (control->ID())
        {
        case kGrainPickerID:
            (void)UpdateGrainSample(0);
            continue;
        case kGrainScaleID:
            // The reverse of what HandleSliderChanged does: the stored scale becomes a percentage,
            // then the slider's 0 .. 1 position.
            if (auto* slider = dynamic_cast<CQK4Slider*>(control))
                value = slider->InternalValue(CQK4PaperScale::PercentFromStored(m_rScale));
            break;
        case kGrainDepthID:
            // Maps a depth of -1 .. 1 to 0 .. 1: -1 gives 0, 0 gives 0.5 and 1 gives 1. Change it
            // only together with the reverse formula in HandleSliderChanged.
            value = m_rDepth * 0.5f + 0.5f;
            break;
        default:
            // The toggle ends up here on purpose: its value is sent by SetOverrideState, and
            // sending the 0 set above would show the wrong state.
            continue;
        }
        (void)control->ProcessData(msgControlValue, this, RecordAt(&value), 1);
    }
    // Without a picker control the loop never meets its id, so the sample is refreshed here
    // instead.
    if (!only && !GetControl(kGrainPickerID))
        (void)UpdateGrainSample(0);
    return UpdateLocalPreview(redraw);
}

void CQK4LayerCanvasControls::ShowSample(long redraw)
{
    // Used without a null test below, so the sample must exist. UpdateGrainSample checks that
    // before calling.
    CImage* sample = m_pGrainSample.get();
    if (auto* picker = dynamic_cast<CQK4PatternPickerFace*>(GetControl(kGrainPickerID)))
    {
        (void)picker->SetImage(sample, redraw);
        return;
    }
    // No picker control stands for the area: the sample goes into it.
    CWidget* picker = m_pContents ? m_pContents->FindByID(uint32_t(kGrainPickerID)) : nullptr;
    auto* area = picker ? dynamic_cast<CImWidget*>(picker->FindByID(uint32_t(kSampleID))) : nullptr;
    if (!area)
        return;
    CImage* picture = area->Image();
    // A picture of the right size is reused. Otherwise a new one is made and handed to the area,
    // which owns it once SetImage answers 0.
    if (!picture || picture->GetWidth() != sample->GetWidth() || picture->GetHeight() != sample->GetHeight())
    {
        auto made = std::make_unique<CImage>(sample->GetWidth(), sample->GetHeight());
        if (!made->HasPixels() || area->SetImage(made.get(), 0, 0))
            return;
        picture = made.release();
    }
    (void)CStretcher::Blit(picture, sample);
    (void)area->AlphaChanged(redraw);
}

long CQK4LayerCanvasControls::UpdateGrainSample(long redraw)
{
    if (!m_pGrainSample || !m_pContents || !m_pContents->FindByID(uint32_t(kGrainPickerID)))
        return 0;
    (void)CQK4PaperImages::TileSample(m_pGrainSample.get(), m_pGrain.get());
    ShowSample(redraw);
    return 0;
}

long CQK4LayerCanvasControls::UpdateLocalPreview(long redraw)
{
    auto* preview = m_pContents ? dynamic_cast<CImWidget*>(m_pContents->FindByID(uint32_t(kPreviewID))) : nullptr;
    if (!preview)
        return 0;
    CImage* picture = preview->Image();
    if (m_fOverride && m_pProxyCanvas && picture)
    {
        // Starts from the default paper without coloured paper, so the stroke shows only the
        // effect of the edited grain, scale and depth.
        CCanvasInfo info = CCanvasInfo::m_ciDefaultCanvasInfo;
        info.m_pColouredPaper = nullptr;
        info.m_rPaperTextureScale = m_rScale;
        info.m_rPaperTextureDepth = m_rDepth;
        // Lent, not given: m_pGrain stays the owner and has to outlive the calls that use this
        // info.
        info.m_imPaperTexture = m_pGrain.get();
        (void)m_pProxyCanvas->HandleCanvasInfoRequest(&info, 1); // a paper it cannot take keeps the last
        // The same paper goes to the proxy's active layer as well as to its canvas.
        if (CLayerManager* layers = m_pProxyCanvas->LayerManager())
            if (auto* layer = dynamic_cast<CLayer*>(layers->ActiveLayer()))
                (void)layer->SetFromCanvasInfo(info);
        // With a reach of 0.9 and a picture 200 wide, the x coordinate is 180. The y coordinate is
        // 0.
        const gCRPoint start(float(std::lround(kCrayonReach * float(picture->GetWidth()))), 0.0f);
        (void)m_pProxyCanvas->RenderCrayonProxy(start, picture, CPixel(kCrayonColour));
    }
    else if (picture)
        (void)CQK4PaperImages::FillWhite(picture);
    (void)preview->InvalidateTotal(0);
    if (redraw)
        Redraw();
    return 0;
}

// --- Changes ---

long CQK4LayerCanvasControls::HandleSliderChanged(CQK2Control* control, float value, long)
{
    if (!control)
        return 0;
    switch (control->ID())
    {
    case kGrainScaleID:
        // The slider's position is first read as a percentage through its own record, then
        // converted to the stored form that the paper uses.
        m_rScale = CQK4PaperScale::StoredFromPercent(PercentShown(control, value));
        (void)UpdateLocalPreview(1);
        break;
    case kGrainDepthID:
        // Position 0.25 gives a depth of -0.5, and 0.75 gives 0.5.
        m_rDepth = value * 2.0f - 1.0f;
        (void)UpdateLocalPreview(1);
        break;
    // Switching the override on may borrow a grain, so the full update after the switch is needed
    // to show it in the sample and the preview.
    case kCanvasPaperToggleID:
        (void)SetOverrideState(value == 0.0f ? 1 : 0, 0);
        break;
    default:
        return 0;
    }
    return UpdateControls(nullptr, 1);
}

long CQK4LayerCanvasControls::LoadCanvasGrain(const gCFRef* given, long redraw)
{
    // Declared outside the block because `given` may point at it until the file has been read.
    gCFRef chosen;
    if (!given)
    {
        const auto* app = dynamic_cast<const CVTLApp*>(CAppBase::m_pApp);
        CStartupUIManager* ui = app ? app->UIManager() : nullptr;
        CQK3FileLocationManager* locations = ui ? ui->FileLocationManager() : nullptr;
        if (!locations)
            return 24;
        const long asked = locations->GetFileReferenceForID(CQK3FileLocationManager::kPaperGrains, 1, &chosen,
                                                            gCString(), 0);
        // A cancelled dialog counts as success and changes nothing. Other non-zero answers go back
        // to the caller.
        if (asked == 2)
            return 0;
        if (asked)
            return asked;
        given = &chosen;
    }
    // A file that is no picture, or one too large to read, leaves the
    // grain as it was.
    std::unique_ptr<CImage8> grain;
    if (CQK4PaperImages::ReadGrain(*given, grain))
        return 0;
    // The old grain is freed here, so the update follows at once to rebuild the sample and preview
    // from the new one.
    m_pGrain = std::move(grain);
    return UpdateControls(nullptr, redraw);
}

long CQK4LayerCanvasControls::DoCanvasPicker()
{
    // The picker is made on first use and kept, so later calls show the same pane again.
    if (!m_pCanvasPicker)
    {
        const CQK3UIManagerFace::PaneMaker maker = CQK3UIManagerFace::PanelMaker(kCanvasPickerPanel);
        auto* picker = maker ? dynamic_cast<CQK3Pane*>(maker()) : nullptr;
        if (!picker)
            return 0;
        picker->m_fModal = 1;
        // The picker is stored in the member only after its set-up succeeds. A failed one is
        // deleted, and the next call tries afresh.
        if (picker->SetupRoot(this, nullptr, 0))
        {
            delete picker;
            return 0;
        }
        m_pCanvasPicker = picker;
    }
    return m_pCanvasPicker->Show(1, 1, 0, nullptr);
}

// --- Messages and menus ---

long CQK4LayerCanvasControls::ProcessContentData(uint32_t id, const void* data, int64_t value, long)
{
    // For a picker's choice the sender is a pane, not a control, so this pointer may be used only
    // as an address until the message is known to come from a control.
    auto* control = static_cast<CQK2Control*>(const_cast<void*>(data));
    const bool fromPicker = control && GetControl(kGrainPickerID) == control;
    switch (id)
    {
    // Drags and releases are treated alike, since both change only the pane's own members. The
    // value carries the address of a float.
    case msgControlValueChanged:
    case msgControlDragValue:
    {
        const auto* v = reinterpret_cast<const float*>(intptr_t(value));
        if (!control || !v || control->Target() != static_cast<gCCmdTarget*>(this))
            return 0;
        (void)HandleSliderChanged(control, *v, 0);
        return 2;
    }
    case kPickerMenuAsked:
        if (!fromPicker)
            return 0;
        if (CQK3MenuManagerFace* menus = MenuManager())
        {
            CQK3MenuInfo info;
            info.m_nTextListID = int32_t(kGrainMenuID);
            info.m_nMenuID = int32_t(kGrainMenuID);
            info.m_nPlacement = 6;
            (void)menus->DoPopupMenu(&info, this);
        }
        return 2;
    case kPickerLoad:
        if (!fromPicker)
            return 0;
        (void)LoadCanvasGrain(nullptr, 1);
        return 2;
    case kPickerShowPane:
        if (!fromPicker)
            return 0;
        if (CQK3UIManagerFace* ui = UIManager())
            (void)ui->ExecuteCommand(kCmdShowGrainPicker, -1, this, 1);
        return 2;
    case msgCanvasPickerChoice:
    {
        const auto* file = reinterpret_cast<const gCFRef*>(intptr_t(value));
        if (!file)
            return 0;
        CQK3UIManagerFace* ui = UIManager();
        // The sender decides what the file means: from the grain picker panel it is a grain, from
        // this pane's own canvas picker it is a preset. Files from other senders are left
        // unhandled with 0.
        if (SentBy(data, ui ? ui->GetPanel(kGrainPickerPanel, nullptr, 0, nullptr) : nullptr))
        {
            (void)LoadCanvasGrain(file, 1);
            return 2;
        }
        if (SentBy(data, m_pCanvasPicker))
        {
            auto* presets = ui ? dynamic_cast<CQK3CanvasPresetManagerFace*>(
                                     ui->Manager(CQK3CanvasPresetManagerFace::kManagerKey))
                               : nullptr;
            CQK3CanvasPreset preset;
            // The layer takes that preset's grain, scale and depth.
            if (presets && presets->ReadPresetFile(file, &preset) == 0)
                (void)SetDataFromCanvasInfo(&preset.CanvasInfo(), 1);
            return 2;
        }
        return 0;
    }
    default:
        return 0;
    }
}

long CQK4LayerCanvasControls::HandlePopupSelection(long menu, long item)
{
    if (menu != kGrainMenuID)
        return 0;
    auto* picker = dynamic_cast<CQK2Control*>(GetControl(kGrainPickerID));
    if (!picker)
        return 0;
    // Choices are passed on under the picker's own menu id. The grain picker item is translated to
    // kShowPickerEntry, the canvas picker item is dealt with by this pane, and other items go
    // through unchanged.
    if (item == kGrainPickerItem)
        (void)picker->ProcessData(msgPopupMenuChoice, reinterpret_cast<const void*>(intptr_t(kPickerOwnMenu)),
                                  kShowPickerEntry, 1);
    else if (item == kCanvasPickerItem)
        (void)DoCanvasPicker();
    else
        (void)picker->ProcessData(msgPopupMenuChoice, reinterpret_cast<const void*>(intptr_t(kPickerOwnMenu)), item, 1);
    return 2;
}

long CQK4LayerCanvasControls::CloseModalPane(long button)
{
    // Any other button, or no valid layer, skips the write and only hides the pane.
    if (button == kOKID && m_nLayerIndex >= 0)
    {
        CCanvasInfo info = CCanvasInfo::m_ciDefaultCanvasInfo;
        info.m_pColouredPaper = nullptr;
        if (m_fOverride)
        {
            info.m_rPaperTextureScale = m_rScale;
            info.m_rPaperTextureDepth = m_rDepth;
            info.m_imPaperTexture = m_pGrain.get();
        }
        else
        {
            (void)GetBackboneData(msgCanvasInfo, &info, m_nLayerIndex);
            // With the override off, the layer's current info is read again so its other values
            // survive, and only its texture and coloured paper are cleared. PrepareForShow takes a
            // missing texture as override off.
            info.m_pColouredPaper = nullptr;
            info.m_imPaperTexture = nullptr;
        }
        (void)SetBackboneData(msgCanvasInfo, &info, m_nLayerIndex);
    }
    // Comes last because the pane is set to be destroyed on hiding. No member may be used after
    // this call.
    return Hide(0, 1, button);
}
