#include "CQK4CanvasControls.h"

#include <cmath>
#include <new>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCanvasInfo.h"
#include "CCoWidget.h"
#include "CColourHi.h"
#include "CColouredPaperInfo.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CImage8.h"
#include "CLayer.h"
#include "CLayerManager.h"
#include "CProjectInfo.h"
#include "CProxyCanvas.h"
#include "CQK2Button.h"
#include "CQK3CanvasPreset.h"
#include "CQK3CanvasPresetManagerFace.h"
#include "CQK3FileLocationManager.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerFace.h"
#include "CQK4PaperImages.h"
#include "CQK4PaperScale.h"
#include "CQK4PatternPickerData.h"
#include "CQK4PatternPickerFace.h"
#include "CQK4Slider.h"
#include "CQK4SliderCreator.h"
#include "CQK4TabControl.h"
#include "CQK4TabControlData.h"
#include "CQK4ToggleControl.h"
#include "CStartupUIManager.h"
#include "CStretcher.h"
#include "CTimer.h"
#include "CVTLApp.h"
#include "MessageIds.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCStringTable.h"

namespace
{
int64_t Addr(const void* record)
{
    return int64_t(reinterpret_cast<intptr_t>(record));
}

gCString AppText(uint32_t id)
{
    const gCStringTable* strings = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return strings ? strings->GetString(id, 0) : gCString();
}

// A failure told to the painter, with the text of the id.
void Report(long code, uint32_t text)
{
    if (CAppBase* app = CAppBase::m_pApp)
        (void)app->ShowErrorMessage(code, AppText(text));
}

CQK3FileLocationManager* FileLocations()
{
    const auto* app = dynamic_cast<const CVTLApp*>(CAppBase::m_pApp);
    CStartupUIManager* ui = app ? app->UIManager() : nullptr;
    return ui ? ui->FileLocationManager() : nullptr;
}

// The percentage a scale slider shows for its 0 .. 1 value.
float ShownPercent(CQK2Control* control, float value)
{
    auto* slider = dynamic_cast<CQK4Slider*>(control);
    const CQK4SliderCreator* record = slider ? slider->Record() : nullptr;
    if (!record)
        return CQK4PaperScale::kLeastPercent + value * (CQK4PaperScale::kMostPercent - CQK4PaperScale::kLeastPercent);
    const double a = record->m_rMinimum, b = record->m_rMaximum;
    return float((a + std::fabs(b - a) * double(value)) * (record->m_fPercent ? 100.0 : 1.0));
}

// The slider value that shows the percentage.
float SliderOfPercent(CQK2Control* control, float percent)
{
    if (auto* slider = dynamic_cast<CQK4Slider*>(control); slider && slider->Record())
        return slider->InternalValue(percent);
    return (percent - CQK4PaperScale::kLeastPercent) / (CQK4PaperScale::kMostPercent - CQK4PaperScale::kLeastPercent);
}

// Whether the sender of a report is the pane, by either of its addresses.
bool IsSender(const void* sender, const CQK3PaneFace* pane)
{
    return sender && pane &&
           (sender == static_cast<const void*>(pane) || sender == static_cast<const void*>(static_cast<const gCCmdTarget*>(pane)));
}

long RoundHalfAway(float value)
{
    return std::lround(value);
}

// A picture as large as the widget, or null without one.
std::unique_ptr<CImage> PictureFor(CWidget* area)
{
    if (!area || area->Width() <= 0 || area->Height() <= 0)
        return nullptr;
    std::unique_ptr<CImage> picture(new CImage(int32_t(area->Width()), int32_t(area->Height())));
    if (!picture || !picture->HasPixels())
        return nullptr;
    (void)CQK4PaperImages::FillWhite(picture.get());
    return picture;
}
// The preset manager decodes a chosen file itself; its size is looked at
// first so that a huge or empty picture is refused before decoding.
template <typename Load>
long LoadCheckedImage(const gCFRef& file, Load load)
{
    gCFRef ref(file);
    gCFile stream;
    if (stream.Open(&ref, 1))
        return 16;
    const long r = CQK4PaperImages::IsReadableImage(stream) ? load(&stream) : 16;
    (void)stream.Close();
    return r ? 16 : 0;
}
} // namespace

CQK4CanvasControls::CQK4CanvasControls()
{
    m_nContentsResource = kPanelID;
    m_nTitleID = kPanelID;
    m_nPersistencyID = kPersistencyID;
    m_fTitleBar = 1;
    m_fResizable = 0;
    m_fDestroyOnHide = 1;
    // The confirm bar, when the modal flag asks for one, is the icon bar.
    m_fAlternativeButtons = 1;
}

CQK4CanvasControls::~CQK4CanvasControls()
{
    delete m_pCanvasPicker;
}

CQK3CanvasPresetManagerFace* CQK4CanvasControls::Presets() const
{
    CQK3UIManagerFace* ui = UIManager();
    return ui ? dynamic_cast<CQK3CanvasPresetManagerFace*>(ui->Manager(CQK3CanvasPresetManagerFace::kManagerKey))
              : nullptr;
}

CQK3PaneFace* CQK4CanvasControls::OpenPanel(int32_t panel) const
{
    CQK3UIManagerFace* ui = UIManager();
    return ui ? ui->GetPanel(panel, nullptr, 0, nullptr) : nullptr;
}

void CQK4CanvasControls::Redraw()
{
    if (m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
}

long CQK4CanvasControls::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    // A canvas picker that goes first is not shown again.
    if (id == msgTargetGone && data && m_pCanvasPicker && data == static_cast<const void*>(m_pCanvasPicker))
        m_pCanvasPicker = nullptr;
    return CQK4CanvasControlsFace::ProcessData(id, data, value, flag);
}

// --- Set-up ---

CWidget* CQK4CanvasControls::SampleArea(int32_t pickerID) const
{
    CWidget* picker = m_pContents ? m_pContents->FindByID(uint32_t(pickerID)) : nullptr;
    return picker ? picker->FindByID(uint32_t(kSampleID)) : nullptr;
}

long CQK4CanvasControls::SetupContents(int64_t)
{
    CWidget* contents = m_pContents;
    if (!contents)
        return 24;

    // The preset picker has no menu of its own and asks this pane for one;
    // the grain and pattern pickers open theirs.
    auto addPicker = [&](int32_t id, CWidget* widget)
    {
        CQK4PatternPickerData data(id == kPresetPickerID ? 0 : 1, 0);
        data.m_fAlternateMenu = id == kPatternPickerID ? 1 : 0;
        if (CQK4PatternPickerFace* picker = CQK4PatternPickerFace::Make())
            (void)AddControl(picker, widget, int64_t(reinterpret_cast<intptr_t>(&data)), id);
    };
    auto addSlider = [&](int32_t id, CQK4SliderCreator& creator, uint32_t title)
    {
        CWidget* widget = contents->FindByID(uint32_t(id));
        if (!widget)
            return;
        (void)GenerateShadedArea(nullptr, nullptr, 0, dynamic_cast<CCoWidget*>(widget));
        if (title)
            creator.m_csTitle = AppText(title);
        // A drag previews; only the release is a change of the paper.
        creator.m_fLiveUpdate = 0;
        (void)AddControl(new CQK4Slider, widget, Addr(&creator), id);
    };

    // 1, 2: the preset picker and its preview, drawn by a proxy canvas.
    CWidget* presetPicker = contents->FindByID(uint32_t(kPresetPickerID));
    if (!presetPicker)
        return 24;
    addPicker(kPresetPickerID, presetPicker);
    CWidget* previewArea = presetPicker->FindByID(uint32_t(kSampleID));
    if (!previewArea)
        return 24;
    m_pPreview = PictureFor(previewArea);
    if (!m_pPreview)
        return 24;
    auto canvas = std::make_unique<CProxyCanvas>();
    canvas->SetType(2);
    if (const long r = canvas->Initialise())
        return r;
    CProjectInfo project(m_pPreview->GetWidth(), m_pPreview->GetHeight(), nullptr);
    if (const long r = canvas->ProcessData(msgCreateProject, this, Addr(&project), 1))
        return r;
    m_pProxyCanvas = std::move(canvas);

    // 3: lighting, colour, opacity, reflectance, the tabs.
    if (CWidget* widget = contents->FindByID(uint32_t(kLightingID)))
    {
        (void)GenerateShadedArea(nullptr, nullptr, 0, dynamic_cast<CCoWidget*>(widget));
        if (auto* toggle = static_cast<CQK4ToggleControl*>(AddControl(new CQK4ToggleControl, widget, 0, kLightingID)))
        {
            gCString label;
            if (auto* commands = dynamic_cast<CQK3UIManager*>(UIManager()))
                label = commands->GetLocalisedStringForCommandID(long(kLightingCommand));
            if (label.IsEmpty())
                label = CQK3UIManager::GetCommandStringForCommandID(kLightingCommand);
            (void)toggle->SetString(label, 0, -1);
        }
    }
    if (CWidget* widget = contents->FindByID(uint32_t(kColourButtonID)))
    {
        (void)GenerateShadedArea(nullptr, nullptr, 0, dynamic_cast<CCoWidget*>(widget));
        (void)AddControl(new CQK2Button, widget, 0, kColourButtonID);
    }
    {
        CQK4SliderCreator opacity(-1, 1, 1, 0.0f, 1.0f);
        addSlider(kOpacityID, opacity, 0);
        CQK4SliderCreator reflectance(-1, 1, 1, 0.0f, 1.0f);
        addSlider(kReflectanceID, reflectance, 0);
    }
    if (CWidget* widget = contents->FindByID(uint32_t(kTabsID)))
    {
        CQK4TabControlData tabs(kTabTexts, -1);
        if (CQK2Control* control = AddControl(new CQK4TabControl, widget, Addr(&tabs), kTabsID))
        {
            float first = 0.0f;
            (void)control->ProcessData(msgControlValue, this, Addr(&first), 1);
        }
    }

    // 4: the grain page.
    if (CWidget* widget = contents->FindByID(uint32_t(kGrainPickerID)))
    {
        addPicker(kGrainPickerID, widget);
        m_pGrainSample = PictureFor(widget->FindByID(uint32_t(kSampleID)));
    }
    if (!m_pGrainSample)
        return 24;
    {
        CQK4SliderCreator scale(-1, 1, 1, 0.5f, 4.0f);
        addSlider(kGrainScaleID, scale, kGrainScaleTitle);
        CQK4SliderCreator depth(-1, 0, 1, -100.0f, 100.0f);
        depth.m_csUnit = gCString(u"_");
        depth.m_fCentredBar = 1;
        addSlider(kGrainDepthID, depth, kGrainDepthTitle);
    }

    // 5: the coloured paper page.
    if (CWidget* widget = contents->FindByID(uint32_t(kPatternPickerID)))
    {
        addPicker(kPatternPickerID, widget);
        m_pPatternSample = PictureFor(widget->FindByID(uint32_t(kSampleID)));
    }
    if (!m_pPatternSample)
        return 24;
    {
        CQK4SliderCreator opacity(-1, 1, 1, 0.0f, 1.0f);
        addSlider(kPatternOpacityID, opacity, 0);
        CQK4SliderCreator scale(-1, 1, 1, 0.5f, 4.0f);
        addSlider(kPatternScaleID, scale, 0);
        for (int32_t id = kSpareSliderID; id <= kLastSpareSliderID; ++id)
        {
            CQK4SliderCreator spare(-1, 1, 1, 0.0f, 1.0f);
            spare.m_csTitle = gCString(u" ");
            addSlider(id, spare, 0);
        }
    }

    // 6.
    (void)UpdateControls(nullptr, 0);
    (void)SelectContentPage(kGrainPageID, 0);
    return 0;
}

long CQK4CanvasControls::SetLocalCanvasInfo(const CQK3CanvasPreset* preset)
{
    if (!preset)
        return 6;
    if (!LocalMode())
        return 0;
    if (!m_pLocalPreset)
    {
        m_pLocalPreset.reset(new (std::nothrow) CQK3CanvasPreset);
        if (!m_pLocalPreset)
            return 6;
    }
    if (preset != m_pLocalPreset.get())
        (void)m_pLocalPreset->InitialiseFromPreset(preset); // a preset given is never refused
    return UpdateControls(nullptr, 0);
}

// --- The paper shown ---

void CQK4CanvasControls::CurrentPaper(CCanvasInfo& info, CColouredPaperInfo& paper)
{
    if (LocalMode())
    {
        if (m_pLocalPreset)
        {
            info = m_pLocalPreset->CanvasInfo();
            paper = m_pLocalPreset->ColouredPaperInfo();
        }
        else
        {
            info = CCanvasInfo::m_ciDefaultCanvasInfo;
            paper = CColouredPaperInfo::m_cpDefaultColouredPaper;
        }
        info.m_pColouredPaper = &paper;
        return;
    }
    info = CCanvasInfo::m_ciDefaultCanvasInfo;
    paper = CColouredPaperInfo::m_cpDefaultColouredPaper;
    info.m_pColouredPaper = &paper;
    (void)GetBackboneData(msgCanvasInfo, &info, -1); // no painting: the defaults
    info.m_pColouredPaper = &paper;
}

long CQK4CanvasControls::UpdateControls(CQK2Control* only, long redraw)
{
    CCanvasInfo info;
    CColouredPaperInfo paper;
    CurrentPaper(info, paper);
    const bool hasPaper = paper.m_imImage != nullptr;
    for (long k = 0; k < m_aControls.GetSize(); ++k)
    {
        CQK2Control* control = m_aControls[k];
        if (!control || (only && control != only))
            continue;
        float value = 0.0f;
        switch (control->ID())
        {
        case kPresetPickerID:
            (void)UpdateCurrentPreset(1, 0);
            continue;
        case kLightingID:
            if (auto* toggle = dynamic_cast<CQK4ToggleControl*>(control))
                (void)toggle->SetIndicatorState(info.m_fRenderRelief ? 1 : 0, 0);
            continue;
        case kOpacityID:
            value = float(info.m_nPaperOpacity) / 255.0f;
            break;
        case kReflectanceID:
            value = info.m_rPaperReflect;
            break;
        case kColourButtonID:
            if (auto* swatch = dynamic_cast<CCoWidget*>(control->Root() ? control->Root()->FindByID(kColourSwatchID)
                                                                         : nullptr))
                (void)swatch->SetClientColour(info.m_pxPaperColour, 0);
            continue;
        case kGrainPickerID:
            (void)UpdateGrainSample(&info, 0);
            continue;
        case kGrainScaleID:
            value = SliderOfPercent(control, CQK4PaperScale::PercentFromStored(info.m_rPaperTextureScale));
            break;
        case kGrainDepthID:
            value = (info.m_rPaperTextureDepth + 1.0f) * 0.5f;
            break;
        case kPatternPickerID:
            (void)UpdatePatternSample(&paper, 0);
            continue;
        case kPatternOpacityID:
            value = hasPaper ? paper.m_rOpacity : 0.0f;
            break;
        case kPatternScaleID:
            value = hasPaper ? SliderOfPercent(control, CQK4PaperScale::PercentFromStored(paper.m_rScale)) : 0.0f;
            break;
        default:
            continue;
        }
        (void)control->ProcessData(msgControlValue, this, Addr(&value), 1);
    }
    // The pickers' samples are shown even while no picker control stands
    // for them.
    if (!only)
    {
        if (!GetControl(kGrainPickerID))
            (void)UpdateGrainSample(&info, 0);
        if (!GetControl(kPatternPickerID))
            (void)UpdatePatternSample(&paper, 0);
    }
    (void)UpdateLocalPreview(&info, redraw);
    if (redraw)
        Redraw();
    return 0;
}

long CQK4CanvasControls::SelectContentPage(long page, long redraw)
{
    if (page == m_nCurrentPage || !m_pContents)
        return 0;
    CWidget* shown = m_pContents->FindByID(uint32_t(page));
    CWidget* old = m_nCurrentPage >= 0 ? m_pContents->FindByID(uint32_t(m_nCurrentPage)) : nullptr;
    if (shown)
        (void)shown->SetVisibility(1, 0);
    if (old && old != shown)
        (void)old->SetVisibility(0, 0);
    m_nCurrentPage = int32_t(page);
    LinkSliders(page);
    if (shown)
    {
        long bottom = long(shown->ClientRect().bottom);
        if (!LocalMode())
            bottom += kDocumentMargin;
        (void)m_pContents->SetSize(m_pContents->Width(), bottom, 0);
    }
    return SizeAroundContents(redraw);
}

void CQK4CanvasControls::LinkSliders(long page)
{
    const bool grain = page == kGrainPageID;
    auto slider = [&](int32_t id) { return dynamic_cast<CQK4Slider*>(GetControl(id)); };
    struct SLink
    {
        int32_t m_nID, m_nNext, m_nPrevious;
    };
    const SLink links[] = {
        {kOpacityID, kReflectanceID, grain ? kGrainDepthID : kPatternScaleID},
        {kReflectanceID, grain ? kGrainScaleID : kPatternOpacityID, kOpacityID},
        {kGrainScaleID, kGrainDepthID, kReflectanceID},
        {kGrainDepthID, kOpacityID, kGrainScaleID},
        {kPatternOpacityID, kPatternScaleID, kReflectanceID},
        {kPatternScaleID, kOpacityID, kPatternOpacityID},
    };
    for (const SLink& link : links)
        if (CQK4Slider* s = slider(link.m_nID))
        {
            s->m_pNextSlider = slider(link.m_nNext);
            s->m_pPreviousSlider = slider(link.m_nPrevious);
        }
}

long CQK4CanvasControls::UpdateCurrentPreset(long flags, long redraw)
{
    if (flags & 1)
        if (auto* picker = dynamic_cast<CQK4PatternPickerFace*>(GetControl(kPresetPickerID)))
        {
            CCanvasInfo info;
            CColouredPaperInfo paper;
            CurrentPaper(info, paper);
            (void)picker->SetTitle(info.PresetName(), 0);
        }
    if (redraw)
        Redraw();
    return 0;
}

long CQK4CanvasControls::ClearCurrentPreset(long flags, long redraw)
{
    const int32_t pickers[] = {kPresetPickerID, kGrainPickerID, kPatternPickerID};
    for (int k = 0; k < 3; ++k)
    {
        if (!(flags & (1 << k)))
            continue;
        if (auto* picker = dynamic_cast<CQK4PatternPickerFace*>(GetControl(pickers[k])))
            (void)picker->SetTitle(gCString(), 0);
        if (k == 0 && !LocalMode())
            (void)SetBackboneData(msgCanvasPresetChanged, this, 0);
    }
    if (redraw)
        Redraw();
    return 0;
}

void CQK4CanvasControls::ShowInPicker(int32_t pickerID, CImage* image, long redraw)
{
    if (!image)
        return;
    if (auto* picker = dynamic_cast<CQK4PatternPickerFace*>(GetControl(pickerID)))
    {
        (void)picker->SetImage(image, redraw);
        return;
    }
    auto* area = dynamic_cast<CImWidget*>(SampleArea(pickerID));
    if (!area)
        return;
    CImage* picture = area->Image();
    if (!picture || picture->GetWidth() != image->GetWidth() || picture->GetHeight() != image->GetHeight())
    {
        auto made = std::make_unique<CImage>(image->GetWidth(), image->GetHeight());
        if (!made->HasPixels() || area->SetImage(made.get(), 0, 0))
            return;
        picture = made.release();
    }
    (void)CStretcher::Blit(picture, image);
    (void)area->AlphaChanged(redraw);
}

long CQK4CanvasControls::UpdateGrainSample(const CCanvasInfo* paper, long redraw)
{
    if (!paper || !m_pGrainSample || !SampleArea(kGrainPickerID))
        return 0;
    CImage8* grain = paper->m_imPaperTexture;
    if (!grain)
        (void)GetBackboneData(kCurrentGrain, &grain, -1);
    (void)CQK4PaperImages::TileSample(m_pGrainSample.get(), grain);
    ShowInPicker(kGrainPickerID, m_pGrainSample.get(), redraw);
    return 0;
}

long CQK4CanvasControls::UpdatePatternSample(const CColouredPaperInfo* given, long redraw)
{
    if (!m_pPatternSample || !SampleArea(kPatternPickerID))
        return 0;
    CColouredPaperInfo fetched = CColouredPaperInfo::m_cpDefaultColouredPaper;
    if (!given)
    {
        if (LocalMode())
            fetched = m_pLocalPreset ? m_pLocalPreset->ColouredPaperInfo() : fetched;
        else
            (void)GetBackboneData(msgColouredPaper, this, Addr(&fetched));
        given = &fetched;
    }
    (void)CQK4PaperImages::TileSample(m_pPatternSample.get(), given->m_imImage);
    ShowInPicker(kPatternPickerID, m_pPatternSample.get(), redraw);
    return 0;
}

long CQK4CanvasControls::UpdateLocalPreview(const CCanvasInfo* given, long redraw)
{
    if (!m_pPreview || !SampleArea(kPresetPickerID))
        return 0;
    CCanvasInfo info;
    CColouredPaperInfo paper;
    if (!given)
    {
        CurrentPaper(info, paper);
        given = &info;
    }
    if (m_pProxyCanvas)
    {
        CCanvasInfo copy = *given;
        (void)m_pProxyCanvas->HandleCanvasInfoRequest(&copy, 1); // a paper it cannot take keeps the last
        if (CLayerManager* layers = m_pProxyCanvas->LayerManager())
            if (auto* layer = dynamic_cast<CLayer*>(layers->ActiveLayer()))
                (void)layer->SetFromCanvasInfo(copy);
        const gCRPoint start(float(RoundHalfAway(kCrayonReach * float(m_pPreview->GetWidth()))), 0.0f);
        // No crayon (no backbone to make one): the preview stays as it was.
        (void)m_pProxyCanvas->RenderCrayonProxy(start, m_pPreview.get(), CPixel(kCrayonColour));
    }
    else
        (void)CQK4PaperImages::FillWhite(m_pPreview.get());
    ShowInPicker(kPresetPickerID, m_pPreview.get(), redraw);
    return 0;
}

// --- Changes ---

long CQK4CanvasControls::HandleSliderChanged(CQK2Control* control, float value, long redraw, long final)
{
    if (!control)
        return 0;
    const int32_t id = control->ID();
    if (id == kTabsID)
        return SelectContentPage(value != 0.0f ? kPatternPageID : kGrainPageID, redraw);

    CCanvasInfo info;
    CColouredPaperInfo paper;
    if (LocalMode())
    {
        if (!m_pLocalPreset)
            return 0;
        // The local preset is changed in place.
    }
    CurrentPaper(info, paper);
    CCanvasInfo* target = LocalMode() ? &m_pLocalPreset->CanvasInfo() : &info;
    CColouredPaperInfo* colouredPaper = LocalMode() ? &m_pLocalPreset->ColouredPaperInfo() : &paper;

    switch (id)
    {
    case kPatternOpacityID:
    case kPatternScaleID:
    {
        float stored = id == kPatternOpacityID ? value : CQK4PaperScale::StoredFromPercent(ShownPercent(control, value));
        (id == kPatternOpacityID ? colouredPaper->m_rOpacity : colouredPaper->m_rScale) = stored;
        if (LocalMode())
            info = m_pLocalPreset->CanvasInfo(), paper = m_pLocalPreset->ColouredPaperInfo();
        info.m_pColouredPaper = &paper;
        // The coloured paper's numbers go to the painting on release; the
        // new painting's copy keeps them to itself, so that the open
        // painting never changes under it.
        if (final && !LocalMode())
        {
            (void)SetBackboneData(id == kPatternOpacityID ? msgColouredPaperOpacity : msgColouredPaperScale, this,
                                  Addr(&stored));
            (void)ClearCurrentPreset(1, 0);
        }
        return UpdateLocalPreview(&info, redraw);
    }
    case kLightingID:
        target->m_fRenderRelief = value != 0.0f ? 1 : 0;
        break;
    case kOpacityID:
        target->m_nPaperOpacity = int32_t(RoundHalfAway(value * 255.0f));
        break;
    case kReflectanceID:
        target->m_rPaperReflect = value;
        break;
    case kGrainScaleID:
        target->m_rPaperTextureScale = CQK4PaperScale::StoredFromPercent(ShownPercent(control, value));
        break;
    case kGrainDepthID:
        target->m_rPaperTextureDepth = value * 2.0f - 1.0f;
        if (LocalMode())
            (void)control->ProcessData(msgControlValue, this, Addr(&value), 1);
        break;
    default:
        if (id < kSpareSliderID || id > kLastSpareSliderID)
            return 0;
        break;
    }
    // A hand edit: the paper no longer matches a named preset.
    if (final)
    {
        (void)ClearCurrentPreset(1, 0);
        target->m_csPresetName = gCString();
        if (!LocalMode())
        {
            CCanvasInfo send = *target;
            send.m_pColouredPaper = nullptr;
            (void)SetBackboneData(msgCanvasInfo, &send, -1);
        }
    }
    if (LocalMode())
    {
        info = m_pLocalPreset->CanvasInfo();
        paper = m_pLocalPreset->ColouredPaperInfo();
    }
    info.m_pColouredPaper = &paper;
    return UpdateLocalPreview(&info, redraw);
}

long CQK4CanvasControls::TakeColour(const void* at)
{
    const auto* point = static_cast<const CColourHi::CColourPoint*>(at);
    if (!point)
        return 0;
    CPixel colour = point->Pixel();
    colour.SetAlpha(255);
    if (LocalMode())
    {
        if (!m_pLocalPreset)
            return 0;
        m_pLocalPreset->CanvasInfo().m_pxPaperColour = colour;
    }
    else
    {
        // Never the shared default's coloured paper: a get would fill it.
        CCanvasInfo info = CCanvasInfo::m_ciDefaultCanvasInfo;
        info.m_pColouredPaper = nullptr;
        (void)GetBackboneData(msgCanvasInfo, &info, -1);
        info.m_pxPaperColour = colour;
        (void)SetBackboneData(msgCanvasInfo, &info, -1);
    }
    return UpdateControls(nullptr, 1);
}

// --- Files ---

long CQK4CanvasControls::AskForFile(long kind, gCFRef& file)
{
    CQK3FileLocationManager* locations = FileLocations();
    if (!locations)
        return 24;
    return locations->GetFileReferenceForID(kind, 1, &file, gCString(), 0);
}

long CQK4CanvasControls::TakeGrainFile(const gCFRef& file)
{
    if (LocalMode())
    {
        if (!m_pLocalPreset)
            return 0;
        std::unique_ptr<CImage8> grain;
        if (CQK4PaperImages::ReadGrain(file, grain))
            return 16;
        // The preset keeps a copy of its own.
        return m_pLocalPreset->SetGrainImage(static_cast<const CImage8*>(grain.get())) ? 16 : 0;
    }
    if (CQK3CanvasPresetManagerFace* presets = Presets())
        return LoadCheckedImage(file, [presets](gCStream* stream) { return presets->LoadCanvasGrain(stream); });
    // Without the preset manager the painting takes the grain directly: it
    // keeps a copy of its own.
    std::unique_ptr<CImage8> grain;
    if (CQK4PaperImages::ReadGrain(file, grain))
        return 16;
    CCanvasInfo info = CCanvasInfo::m_ciDefaultCanvasInfo;
    info.m_pColouredPaper = nullptr;
    (void)GetBackboneData(msgCanvasInfo, &info, -1);
    info.m_imPaperTexture = grain.get();
    info.m_csPresetName = gCString();
    return SetBackboneData(msgCanvasInfo, &info, -1) ? 16 : 0;
}

long CQK4CanvasControls::TakePatternFile(const gCFRef& file)
{
    if (LocalMode())
    {
        if (!m_pLocalPreset)
            return 0;
        std::unique_ptr<CImage> pattern;
        if (CQK4PaperImages::ReadPattern(file, pattern))
            return 16;
        return m_pLocalPreset->SetPatternImage(static_cast<const CImage*>(pattern.get())) ? 16 : 0;
    }
    if (CQK3CanvasPresetManagerFace* presets = Presets())
        return LoadCheckedImage(file, [presets](gCStream* stream) { return presets->LoadCanvasPattern(stream); });
    std::unique_ptr<CImage> pattern;
    if (CQK4PaperImages::ReadPattern(file, pattern))
        return 16;
    // The painting copies the picture it is given.
    CImage* picture = pattern.get();
    return SetBackboneData(msgColouredPaperImage, this, Addr(&picture)) ? 16 : 0;
}

long CQK4CanvasControls::LoadCanvasGrain(const gCFRef* given, long redraw)
{
    gCFRef chosen;
    if (!given)
    {
        const long asked = AskForFile(CQK3FileLocationManager::kPaperGrains, chosen);
        if (asked == 2)
            return 0;
        if (asked)
            return asked;
        given = &chosen;
    }
    if (TakeGrainFile(*given))
    {
        Report(16, kLoadFailedText);
        return 0;
    }
    return UpdateControls(nullptr, redraw);
}

long CQK4CanvasControls::LoadCanvasPattern(const gCFRef* given, long redraw)
{
    gCFRef chosen;
    if (!given)
    {
        const long asked = AskForFile(CQK3FileLocationManager::kPatterns, chosen);
        if (asked == 2)
            return 0;
        if (asked)
            return asked;
        given = &chosen;
    }
    if (TakePatternFile(*given))
    {
        Report(16, kLoadFailedText);
        return 0;
    }
    return UpdateControls(nullptr, redraw);
}

long CQK4CanvasControls::HandleCanvasPickerSelection(const gCFRef* file)
{
    if (!file)
        return 0;
    CQK3CanvasPresetManagerFace* presets = Presets();
    if (!presets)
        return 0;
    if (LocalMode())
    {
        if (!m_pLocalPreset)
            return 0;
        if (presets->ReadPresetFile(file, m_pLocalPreset.get()))
            return 0; // the preset stays as it was
        return UpdateControls(nullptr, 1);
    }
    return presets->ActivatePreset(file, -1);
}

long CQK4CanvasControls::DoCanvasPicker()
{
    if (!m_pCanvasPicker)
    {
        const CQK3UIManagerFace::PaneMaker maker = CQK3UIManagerFace::PanelMaker(kCanvasPickerPanel);
        auto* picker = maker ? dynamic_cast<CQK3Pane*>(maker()) : nullptr;
        if (!picker)
            return 0;
        picker->m_fModal = 1;
        if (picker->SetupRoot(this, nullptr, 0))
        {
            delete picker;
            return 0;
        }
        m_pCanvasPicker = picker;
    }
    return m_pCanvasPicker->Show(1, 1, 0, nullptr);
}

// --- Messages, presses and menus ---

long CQK4CanvasControls::ProcessContentData(uint32_t id, const void* data, int64_t value, long flag)
{
    auto* control = static_cast<CQK2Control*>(const_cast<void*>(data));
    auto fromOwn = [&](int32_t which)
    { return control && GetControl(which) == control && control->Target() == static_cast<gCCmdTarget*>(this); };
    switch (id)
    {
    case msgCreateProject:
    case msgOpenProject:
    case msgCanvasInfo:
        if (flag && Visible())
            (void)UpdateControls(nullptr, 1);
        return 0;
    case msgControlValueChanged:
    case msgControlDragValue:
    {
        const auto* v = reinterpret_cast<const float*>(intptr_t(value));
        if (!control || !v || control->Target() != static_cast<gCCmdTarget*>(this))
            return 0;
        (void)HandleSliderChanged(control, *v, 1, id == msgControlValueChanged);
        return 2;
    }
    case kPickerMenuAsked:
        if (fromOwn(kPresetPickerID))
        {
            if (CQK3CanvasPresetManagerFace* presets = Presets())
                (void)presets->DoCanvasPresetPopupMenu(kPresetMenuID, this); // it reports its own
            else if (CQK3MenuManagerFace* menus = MenuManager())
            {
                // Without presets the menu offers the picker alone.
                CQK3MenuInfo info;
                info.m_nTextListID = int32_t(kPresetMenuID);
                info.m_nMenuID = int32_t(kPresetMenuID);
                info.m_aDisabled = {uint32_t(kResetColourItem), uint32_t(kMakeDefaultItem),
                                    uint32_t(kBuiltInDefaultItem), uint32_t(kSaveAsPresetItem),
                                    uint32_t(kApplyDefaultItem)};
                (void)menus->DoPopupMenu(&info, this);
            }
            return 2;
        }
        return 0;
    case kPickerLoad:
        if (fromOwn(kPatternPickerID))
            (void)LoadCanvasPattern(nullptr, 1);
        else if (fromOwn(kGrainPickerID))
            (void)LoadCanvasGrain(nullptr, 1);
        return 2;
    case kPickerShowPane:
        if (CQK3UIManagerFace* ui = UIManager())
        {
            if (fromOwn(kPatternPickerID))
                (void)ui->ExecuteCommand(kCmdShowPatternPane, 0, this, 1);
            else if (fromOwn(kGrainPickerID))
                (void)ui->ExecuteCommand(kCmdShowGrainPicker, -1, this, 1);
        }
        return 2;
    case kPickerClear:
        if (fromOwn(kPatternPickerID))
        {
            if (CQK3CanvasPresetManagerFace* presets = Presets())
                (void)presets->ClearCanvasPattern();
        }
        return 2;
    case msgCanvasLighting:
        if (flag && Visible())
        {
            (void)ClearCurrentPreset(1, 0);
            (void)UpdateControls(GetControl(kLightingID), 1);
        }
        return 0;
    case msgColourPickedForSender:
        return data == static_cast<const void*>(this) ? (TakeColour(reinterpret_cast<const void*>(intptr_t(value))), 2)
                                                       : 0;
    case msgColourPicked:
        (void)TakeColour(reinterpret_cast<const void*>(intptr_t(value)));
        return 2;
    case msgCanvasPresetFileChosen:
        (void)HandleCanvasPickerSelection(reinterpret_cast<const gCFRef*>(intptr_t(value)));
        return 2;
    case msgCanvasPickerChoice:
    {
        const auto* file = reinterpret_cast<const gCFRef*>(intptr_t(value));
        if (IsSender(data, m_pCanvasPicker))
            (void)HandleCanvasPickerSelection(file);
        else if (file && IsSender(data, OpenPanel(kGrainPickerPanel)))
            (void)LoadCanvasGrain(file, 1);
        else if (file && IsSender(data, OpenPanel(kPatternPanel)))
            (void)LoadCanvasPattern(file, 1);
        else
            return 0;
        return 2;
    }
    case msgColouredPaperImage:
        // The painting's coloured paper was replaced.
        (void)UpdateLocalPreview(nullptr, 0);
        (void)UpdatePatternSample(nullptr, 1);
        return 0;
    default:
        return 0;
    }
}

long CQK4CanvasControls::HandleLocalButtonDown(CQK2Control* control, int64_t)
{
    if (!control || control->ID() != kColourButtonID)
        return 0;
    return HoldColourButton();
}

long CQK4CanvasControls::HoldColourButton()
{
    CAppBase* app = CAppBase::m_pApp;
    CWidget* button = m_pContents ? m_pContents->FindByID(uint32_t(kColourButtonID)) : nullptr;
    CBackdrop* backdrop = button ? button->Backdrop() : nullptr;
    if (!app || !backdrop)
        return 0;
    if (CBackdrop::TopModal() == button)
        return 2;
    if (backdrop->DoModal(button))
        return 0;
    const CLifeToken::CCheck live = LiveCheck();
    const uint64_t pressed = CTimer::MilliSeconds();
    while (app->LButtonStillDown())
    {
        if (CTimer::MilliSeconds() - pressed > kHoldMilliseconds)
        {
            (void)backdrop->EndModal();
            CCanvasInfo info;
            CColouredPaperInfo paper;
            CurrentPaper(info, paper);
            CPixel colour = info.m_pxPaperColour;
            colour.SetAlpha(255);
            CColourHi::CColourPoint point;
            point.SetPixel(colour);
            if (CQK3UIManagerFace* ui = UIManager())
                (void)ui->ExecuteCommand(kCmdFloatingColour, Addr(&point), this, 1);
            return 2;
        }
        // The wait ends at the next event or the idle timer's tick, which
        // also lets the hold's time pass.
        (void)app->WaitForEvent();
        (void)app->AppHeartbeat();
        if (app != CAppBase::m_pApp || !live())
            return 2;
    }
    (void)backdrop->EndModal();
    return 0;
}

long CQK4CanvasControls::HandleLocalButtonClick(CQK2Control* control, int64_t)
{
    if (!control || control->ID() != kColourButtonID)
        return 0;
    CCanvasInfo info;
    CColouredPaperInfo paper;
    CurrentPaper(info, paper);
    CColourHi::CColourPoint point;
    point.SetPixel(info.m_pxPaperColour);
    if (CQK3UIManagerFace* ui = UIManager())
        (void)ui->ExecuteCommand(kCmdPreciseColour, Addr(&point), this, 1);
    return 0;
}

long CQK4CanvasControls::HandlePopupSelection(long menu, long item)
{
    if (menu != kPresetMenuID)
        return 0;
    CQK3CanvasPresetManagerFace* presets = Presets();
    if (item == kCanvasPickerItem || item == CQK3CanvasPresetManagerFace::kPickerItem)
    {
        (void)DoCanvasPicker();
        return 2;
    }
    switch (item)
    {
    case kResetColourItem:
    {
        CPixel colour(0xFFFFFFFFu);
        (void)GetBackboneData(msgDefaultPaperColour, this, Addr(&colour));
        if (LocalMode())
        {
            if (m_pLocalPreset)
                m_pLocalPreset->CanvasInfo().m_pxPaperColour = colour;
            (void)UpdateControls(nullptr, 1);
        }
        else if (CQK3UIManagerFace* ui = UIManager())
            (void)ui->ExecuteCommand(kCmdSetCanvasColour, int64_t(colour.Value()), this, 1);
        return 2;
    }
    case kMakeDefaultItem:
        if (!presets)
            return 2;
        if (LocalMode())
            (void)presets->SetDefaultCanvas(m_pLocalPreset.get());
        else
        {
            CCanvasInfo info;
            CColouredPaperInfo paper;
            CurrentPaper(info, paper);
            CQK3CanvasPreset made;
            if (made.InitialiseFromCanvasInfo(&info, &paper) == 0)
                (void)presets->SetDefaultCanvas(&made);
        }
        return 2;
    case kBuiltInDefaultItem:
        if (presets)
            (void)presets->SetDefaultCanvas(nullptr);
        return 2;
    case kSaveAsPresetItem:
        // Keeping the paper as a preset is the manager's: it asks for the
        // category and the name.
        if (presets)
            (void)presets->AddPreset(-1);
        return 2;
    case kApplyDefaultItem:
    {
        const CQK3CanvasPreset* preset = presets ? presets->DefaultPreset() : nullptr;
        if (!preset)
            return 0;
        CQK3CanvasPreset copy;
        (void)copy.InitialiseFromPreset(preset);
        CCanvasInfo info = copy.AttachedCanvasInfo();
        if (SetBackboneData(msgCanvasInfo, &info, -1))
        {
            Report(6, kDefaultFailedText);
            return 0;
        }
        return 2;
    }
    default:
        return 2;
    }
}

long CQK4CanvasControls::CloseModalPane(long button)
{
    if (button == kOKID && m_pTarget)
        (void)m_pTarget->ProcessData(msgCanvasPickerChoice, this, Addr(LocalMode() ? m_pLocalPreset.get() : nullptr), 1);
    return Hide(0, 1, button);
}
