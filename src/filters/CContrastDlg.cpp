/*
 * Holds the settings of a colour adjustment as members, amounts from -1 to 1 and switches as 0 or
 * 1, and applies them to one layer. Controls write the members and start an adjustment at each
 * change. ProcessOK packs the members into a block; ProcessData unpacks such a block, adjusts the
 * layer and records the settings as a line of text. Replay reads a line of that form back into the
 * members and goes on through ProcessOK. The pixels change in DoAdjustment, which takes its
 * settings from the members, so these must be set before an adjustment starts.
 */
#include "CContrastDlg.h"

#include <algorithm>
#include <cstring>

#include "CCanvasFace.h"
#include "CColourHi.h"
#include "CLayer.h"
#include "CQK4Slider.h"
#include "CQK4SliderCreator.h"
#include "CQK3UIManagerFace.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"

namespace
{
float Amount(float v)
{
    return std::clamp(v, -1.0f, 1.0f);
}

} // namespace

CContrastDlg::CContrastDlg()
{
    m_nPanelID = kPanelID;
    m_nTitleID = kPanelID;
}

CContrastDlg::~CContrastDlg() = default;

// Leaves m_rColourizeHue as it is: PrepareForShow and Replay each give it a value of their own
// after this call.
void CContrastDlg::ResetParameters()
{
    m_rContrast = 0.0f;
    m_rBrightness = 0.0f;
    m_rSaturation = 0.0f;
    m_rHueShift = 0.0f;
    m_fColourize = 0;
    m_fNeedsRenderedLayer = 0;
}

// The flatten switch is not among the settings, since it picks where the colours come from, not
// how they change; DoAdjustment reads it itself.
CColourAdjust::SSettings CContrastDlg::Settings() const
{
    CColourAdjust::SSettings settings;
    settings.m_rContrast = m_rContrast;
    settings.m_rBrightness = m_rBrightness;
    settings.m_rSaturation = m_rSaturation;
    settings.m_rHueShift = m_rHueShift;
    settings.m_fColourize = m_fColourize;
    settings.m_rColourizeHue = m_rColourizeHue;
    return settings;
}

// Changes the pixel in place as well as returning it. Each call builds the 256-entry tables anew,
// so for an area DoAdjustment keeps one CColourAdjust for the whole rectangle.
CPixel CContrastDlg::Adjust(CPixel& pixel) const
{
    pixel = CPixel(CColourAdjust(Settings()).Adjust(pixel.Value()));
    return pixel;
}

// Points at the member behind a slider, or gives null for other ids, which is how the two value
// methods below tell sliders from toggles.
float* CContrastDlg::SliderValue(long id)
{
    // Ids are compared as 32 bits, so a long with its sign extended still matches.
    switch (uint32_t(id))
    {
    case uint32_t(kBrightnessSlider):
        return &m_rBrightness;
    case uint32_t(kContrastSlider):
        return &m_rContrast;
    case uint32_t(kSaturationSlider):
        return &m_rSaturation;
    case uint32_t(kHueSlider):
        return &m_rHueShift;
    default:
        return nullptr;
    }
}

long CContrastDlg::SetupAdjustmentControls(int64_t)
{
    if (!UIManager())
        return 0;
    // Each shows its amount times 100; the title is the control's string.
    CQK4SliderCreator creator(-1, 0, 1, -100.0f, 100.0f, 1);
    // The order here is also the Tab order linked up below.
    const long ring[] = {kBrightnessSlider, kContrastSlider, kHueSlider, kSaturationSlider};
    for (const long id : ring)
    {
        // The middle of the slider, an amount of 0, stands if GetControlValue does not know the
        // id.
        float value = 0.5f;
        (void)GetControlValue(id, value);
        if (long r = AddSlider(id, &creator, value))
            return r;
    }
    if (long r = AddToggle(kFlattenToggle, 0))
        return r;
    if (long r = AddToggle(kColourizeToggle, 0))
        return r;
    // Tab walks the sliders in the order they stand, and round.
    CQK4Slider* sliders[4] = {};
    for (int k = 0; k < 4; ++k)
        sliders[k] = dynamic_cast<CQK4Slider*>(GetCustomControl(ring[k]));
    for (int k = 0; k < 4; ++k)
        if (sliders[k])
        {
            // Steps round the ring of four: from k = 3 the next is 0, and adding 3 instead of
            // taking 1 away keeps the index from going negative, so from k = 0 the previous is 3.
            sliders[k]->m_pNextSlider = sliders[(k + 1) % 4];
            sliders[k]->m_pPreviousSlider = sliders[(k + 3) % 4];
        }
    return 0;
}

long CContrastDlg::GetControlValue(long id, float& value)
{
    if (const float* amount = SliderValue(id))
    {
        // Maps -1..1 onto the control's 0..1: an amount of 0.5 gives 0.75.
        // HandleControlValueChange turns it back, 2 * 0.75 - 1 = 0.5.
        value = (*amount + 1.0f) * 0.5f;
        return 0;
    }
    if (uint32_t(id) == kFlattenToggle || uint32_t(id) == kColourizeToggle)
    {
        const int32_t on = uint32_t(id) == kFlattenToggle ? m_fNeedsRenderedLayer : m_fColourize;
        value = on ? 1.0f : 0.0f;
        return 0;
    }
    return 2;
}

// A toggle counts as on only at exactly 1. An id that matches nothing changes no setting but still
// starts an adjustment.
long CContrastDlg::HandleControlValueChange(long id, float value)
{
    if (float* amount = SliderValue(id))
        *amount = Amount(2.0f * value - 1.0f);
    else if (uint32_t(id) == kFlattenToggle)
        m_fNeedsRenderedLayer = value == 1.0f ? 1 : 0;
    else if (uint32_t(id) == kColourizeToggle)
        m_fColourize = value == 1.0f ? 1 : 0;
    return StartAdjustment();
}

long CContrastDlg::PrepareForShow(long, long, int64_t value)
{
    // The layer index is the low 32 bits of the value; CheckLayerForShow gets the value whole.
    m_nLayerIndex = int32_t(value & 0xFFFFFFFF);
    ResetParameters();
    CColourHi::CColourPoint colour;
    // If the current colour cannot be had, the hue from before stays.
    if (GetBackboneData(msgCurrentColour, this, AddressValue(&colour)) == 0)
        m_rColourizeHue = colour.m_rHue;
    const long check = CheckLayerForShow(value);
    // A check of 1 ends the preparation here without an error; other nonzero results go back to
    // the caller.
    if (check == 1)
        return 0;
    if (check)
        return check;
    if (long r = PreparePreviewForShow())
        return r;
    // The preview waits for the first change.
    return PrepareSlidersForShow();
}

long CContrastDlg::ProcessOK()
{
    SParameters block;
    block.m_nLayer = m_nLayerIndex;
    block.m_rContrast = m_rContrast;
    block.m_rBrightness = m_rBrightness;
    block.m_rSaturation = m_rSaturation;
    block.m_rHueShift = m_rHueShift;
    block.m_fFlatten = m_fNeedsRenderedLayer ? 1 : 0;
    block.m_fColourize = m_fColourize ? 1 : 0;
    block.m_rColourizeHue = m_rColourizeHue;
    return RecordAndApply(msgApplyColourAdjustment, &block, long(sizeof block));
}

long CContrastDlg::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    if (long r = CAdjustmentDlgBase::ProcessData(id, data, value, flag))
        return r;
    // Here the value carries the address of a CColourHi, so it is tested for zero before the cast.
    if (id == msgColourChanged && flag && value && m_fShown)
    {
        m_rColourizeHue = reinterpret_cast<const CColourHi*>(intptr_t(value))->m_colMain.m_rHue;
        return StartAdjustment();
    }
    if (id == msgApplyColourAdjustment && flag)
    {
        SParameters shortBlock;
        const SParameters* block = ApplyBlockOf<SParameters>(data, value, &shortBlock, kShortBlock);
        // A block of another type is ignored without an error.
        if (!block || block->m_nType != int32_t(kType))
            return 0;
        // The block's settings replace the members, as the adjustment reads only those. They are
        // clamped again here, so a block filled elsewhere keeps to the same ranges.
        m_nLayerIndex = block->m_nLayer;
        m_rContrast = Amount(block->m_rContrast);
        m_rBrightness = Amount(block->m_rBrightness);
        m_rSaturation = Amount(block->m_rSaturation);
        m_rHueShift = Amount(block->m_rHueShift);
        m_fNeedsRenderedLayer = block->m_fFlatten ? 1 : 0;
        m_fColourize = block->m_fColourize ? 1 : 0;
        m_rColourizeHue = std::clamp(block->m_rColourizeHue, 0.0f, 1.0f);
        // Runs before the line is built, so a failed adjustment records nothing.
        if (long r = DoFinalAdjustment())
            return r;
        // The labels must stay the ones Replay looks for, or recorded lines can no longer be read
        // back. The amounts written are the clamped ones.
        gCString fields(u"\tContrast: ");
        fields += m_rContrast;
        fields += u"\tBrightness: ";
        fields += m_rBrightness;
        fields += u"\tSaturation: ";
        fields += m_rSaturation;
        fields += u"\tHue Shift: ";
        fields += m_rHueShift;
        fields += u"\tFlatten: ";
        fields += YesNo(m_fNeedsRenderedLayer);
        fields += u"\tColourize: ";
        fields += YesNo(m_fColourize);
        // The colourize colour's hue, so that a replay colours greys as the
        // painter saw them.
        fields += u"\tHue: ";
        fields += m_rColourizeHue;
        return RecordLine(kType, m_nLayerIndex, fields);
    }
    if (id == msgReplayAdjustment && flag)
        return Replay(data, value);
    return 0;
}

long CContrastDlg::Replay(const void* data, int64_t value)
{
    long result = 0;
    const gCString* line = BeginReplay(data, value, kType, result);
    if (!line)
        return result;
    // Starts from zeros, the colourize hue included, so that no setting from an earlier use
    // carries over into the replay.
    ResetParameters();
    m_rColourizeHue = 0.0f;
    long flatten = 0, colourize = 0;
    if (long r = ExtractReal(*line, gCString(u"Contrast:"), m_rContrast))
        return r;
    if (long r = ExtractReal(*line, gCString(u"Brightness:"), m_rBrightness))
        return r;
    if (long r = ExtractReal(*line, gCString(u"Saturation:"), m_rSaturation))
        return r;
    if (long r = ExtractReal(*line, gCString(u"Hue Shift:"), m_rHueShift))
        return r;
    if (long r = ExtractFlag(*line, gCString(u"Flatten:"), flatten))
        return r;
    if (long r = ExtractFlag(*line, gCString(u"Colourize:"), colourize))
        return r;
    if (long r = ExtractReal(*line, gCString(u"\tHue:"), m_rColourizeHue))
        return r;
    // Numbers read from text may lie outside the ranges, so they are brought back before ProcessOK
    // packs them.
    m_rContrast = Amount(m_rContrast);
    m_rBrightness = Amount(m_rBrightness);
    m_rSaturation = Amount(m_rSaturation);
    m_rHueShift = Amount(m_rHueShift);
    m_rColourizeHue = std::clamp(m_rColourizeHue, 0.0f, 1.0f);
    m_fNeedsRenderedLayer = flatten ? 1 : 0;
    m_fColourize = colourize ? 1 : 0;
    return ProcessOK();
}

long CContrastDlg::DoAdjustment(CLayer* destination, CLayer* source, gCRect rect, long)
{
    if (!destination || !source)
        return 0;
    // Clips to the source layer; a rectangle wholly outside it leaves nothing to do and is no
    // error.
    rect = rect.Intersection(gCRect(0, 0, int32_t(source->Width()), int32_t(source->Height())));
    if (rect.IsEmpty())
        return 0;
    const CColourAdjust adjust(Settings());
    if (!m_fNeedsRenderedLayer)
    {
        adjust.AdjustCells(destination, source, rect);
        return 0;
    }
    // The rendered image is read with the same rectangle the destination is written with, so both
    // must have the same size; otherwise the answer is 6 and no cell is touched. AdjustRendered
    // answers 5 when the image's pixels cannot be reached.
    if (!m_pRenderedLayer || !m_pRenderedLayer->HasPixels() ||
        m_pRenderedLayer->GetWidth() != destination->Size().x ||
        m_pRenderedLayer->GetHeight() != destination->Size().y)
        return 6;
    return adjust.AdjustRendered(destination, m_pRenderedLayer.get(), rect);
}
