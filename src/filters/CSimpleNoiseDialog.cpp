/*
 * Keeps the noise settings in one parameter block, which the controls, applied messages and
 * replayed lines all write. A control change restarts the adjustment. ProcessOK sends a copy of
 * the block with msgApplyNoise; ProcessData takes such a block in, limits it, runs the final
 * adjustment and records a text line. Replay reads that kind of line back and goes through
 * ProcessOK again. DoAdjustment hands CLayerNoise the block's settings together with the seed held
 * in m_Seed.
 */
#include "CSimpleNoiseDialog.h"

#include <algorithm>
#include <cstring>

#include "CCanvasFace.h"
#include "CImage16.h"
#include "CLayer.h"
#include "CQK4SliderCreator.h"
#include "CQK3UIManagerFace.h"
#include "CThreadPool.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"

namespace
{
// The refusal of a layer that holds no paint where it would be adjusted.
constexpr uint32_t msgNoPaintToAdjust = msgNothingToCopy;
} // namespace

CSimpleNoiseDialog::CSimpleNoiseDialog()
{
    m_nPanelID = kPanelID;
    m_nTitleID = kPanelID;
}

CSimpleNoiseDialog::~CSimpleNoiseDialog() = default;

CLayerNoise::SSettings CSimpleNoiseDialog::Settings() const
{
    CLayerNoise::SSettings settings;
    settings.m_rAmount = m_sBlock.m_rAmount;
    settings.m_fGaussian = m_sBlock.m_fGaussian;
    settings.m_fMonochrome = m_sBlock.m_fMonochrome;
    // The seed comes from the generator, not from the block, so code that loads a block must also
    // set m_Seed, as ProcessData does.
    settings.m_nSeed = m_Seed.GetFirst();
    return settings;
}

long CSimpleNoiseDialog::SetupAdjustmentControls(int64_t)
{
    if (!UIManager())
        return 0;
    // Shows the amount times 100; the title is the control's string.
    CQK4SliderCreator creator(-1, 0, 1, 0.0f, 400.0f, 1);
    // The slider works on the amount divided by kMaximumAmount, the scale that GetControlValue and
    // HandleControlValueChange also use.
    if (long r = AddSlider(kAmountSlider, &creator, m_sBlock.m_rAmount / kMaximumAmount))
        return r;
    if (long r = AddToggle(kGaussianToggle, 0))
        return r;
    return AddToggle(kMonochromeToggle, 0);
}

// An id that belongs to none of the three controls answers 2 and leaves the value as it was.
long CSimpleNoiseDialog::GetControlValue(long id, float& value)
{
    if (uint32_t(id) == uint32_t(kAmountSlider))
        value = m_sBlock.m_rAmount / kMaximumAmount;
    else if (uint32_t(id) == kGaussianToggle)
        value = m_sBlock.m_fGaussian ? 1.0f : 0.0f;
    else if (uint32_t(id) == kMonochromeToggle)
        value = m_sBlock.m_fMonochrome ? 1.0f : 0.0f;
    else
        return 2;
    return 0;
}

long CSimpleNoiseDialog::HandleControlValueChange(long id, float value)
{
    // Reverses the division made for the slider and keeps the result in range. A toggle is on only
    // at exactly 1.0, the value GetControlValue reports for it.
    if (uint32_t(id) == uint32_t(kAmountSlider))
        m_sBlock.m_rAmount = std::clamp(value * kMaximumAmount, 0.0f, kMaximumAmount);
    else if (uint32_t(id) == kGaussianToggle)
        m_sBlock.m_fGaussian = value == 1.0f ? 1 : 0;
    else if (uint32_t(id) == kMonochromeToggle)
        m_sBlock.m_fMonochrome = value == 1.0f ? 1 : 0;
    return StartAdjustment();
}

long CSimpleNoiseDialog::PrepareForShow(long, long, int64_t value)
{
    SeedGenerator();
    m_sBlock.m_nLayer = int32_t(value & 0xFFFFFFFF);
    const long check = CheckLayerForShow(value);
    // A check of 1 ends the call as a success with no preview prepared; other nonzero codes go
    // back to the caller.
    if (check == 1)
        return 0;
    if (check)
        return check;
    CLayer* layer = TargetPaintLayer();
    CCanvasFace* canvas = Canvas();
    CImage16* mask = HasUsableSelection(nullptr) ? canvas->SelectionMask() : nullptr;
    // A rectangle of four -1 values stands for no painted area. A missing layer is given the same
    // value, so both cases end in the one refusal below.
    const gCRect painted = layer ? layer->GetLayerActiveArea(mask) : gCRect(-1, -1, -1, -1);
    if (painted == gCRect(-1, -1, -1, -1))
    {
        (void)SetUIData(msgNoPaintToAdjust, this, 0);
        return 2;
    }
    if (long r = PreparePreviewForShow())
        return r;
    (void)PrepareSlidersForShow();
    return StartAdjustment();
}

long CSimpleNoiseDialog::ProcessOK()
{
    m_sBlock.m_nLayer = m_nLayerIndex;
    m_sBlock.m_nType = int32_t(kType);
    // Stores the generator word that Settings uses, so that applying the block can bring back the
    // same seed.
    m_sBlock.m_nSeed = m_Seed.GetFirst();
    // Sends a copy, because ProcessData overwrites m_sBlock when it handles msgApplyNoise.
    SParameters block = m_sBlock;
    return RecordAndApply(msgApplyNoise, &block, long(sizeof block));
}

long CSimpleNoiseDialog::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    if (long r = CAdjustmentDlgBase::ProcessData(id, data, value, flag))
        return r;
    if (id == msgApplyNoise && flag)
    {
        SParameters shortBlock;
        const SParameters* block = ApplyBlockOf<SParameters>(data, value, &shortBlock, kShortBlock);
        // A block that cannot be read or has another type is passed over with 0, before any
        // setting changes.
        if (!block || block->m_nType != int32_t(kType))
            return 0;
        m_sBlock = *block;
        m_sBlock.m_rAmount = std::clamp(m_sBlock.m_rAmount, 0.0f, kMaximumAmount);
        // Keeps the low 16 bits, so 0x12345 becomes 0x2345. The recorded seed then stays within
        // the 0 to 65535 that Replay allows.
        m_sBlock.m_nSeed &= 0xFFFF;
        m_nLayerIndex = m_sBlock.m_nLayer;
        // Has to come before DoFinalAdjustment, since Settings takes the seed from the generator.
        m_Seed.SetWords(m_sBlock.m_nSeed, m_Seed.GetSecond());
        if (long r = DoFinalAdjustment())
            return r;
        // Replay looks for these same labels, so a label changed here must be changed there too.
        gCString fields(u"\tAmount: ");
        fields += m_sBlock.m_rAmount;
        fields += u"\tGaussian: ";
        fields += YesNo(m_sBlock.m_fGaussian);
        fields += u"\tMonochrome: ";
        fields += YesNo(m_sBlock.m_fMonochrome);
        fields += u"\tSeed: ";
        fields += (unsigned long)m_sBlock.m_nSeed;
        return RecordLine(kType, m_nLayerIndex, fields);
    }
    if (id == msgReplayAdjustment && flag)
        return Replay(data, value);
    return 0;
}

long CSimpleNoiseDialog::Replay(const void* data, int64_t value)
{
    long result = 0;
    const gCString* line = BeginReplay(data, value, kType, result);
    if (!line)
        return result;
    m_sBlock.m_nLayer = int32_t(m_nLayerIndex);
    float amount = kDefaultAmount, seed = 0.0f;
    long gaussian = 0, monochrome = 1;
    if (long r = ExtractReal(*line, gCString(u"Amount:"), amount))
        return r;
    if (long r = ExtractFlag(*line, gCString(u"Gaussian:"), gaussian))
        return r;
    if (long r = ExtractFlag(*line, gCString(u"Monochrome:"), monochrome))
        return r;
    // A line recorded before the seed was kept replays with seed 0.
    if (long r = ExtractReal(*line, gCString(u"Seed:"), seed))
        return r;
    m_sBlock.m_rAmount = std::clamp(amount, 0.0f, kMaximumAmount);
    m_sBlock.m_fGaussian = gaussian ? 1 : 0;
    m_sBlock.m_fMonochrome = monochrome ? 1 : 0;
    // The clamp comes before the cast because converting a negative or too large float to an
    // unsigned integer is undefined. The seed goes into the generator, not the block, since
    // ProcessOK copies it from there.
    m_Seed.SetWords(uint32_t(std::clamp(seed, 0.0f, 65535.0f)), 0);
    return ProcessOK();
}

long CSimpleNoiseDialog::DoAdjustment(CLayer* destination, CLayer* source, gCRect rect, long)
{
    if (!destination || !source)
        return 0;
    // Cuts the area to the source's pixels; if nothing is left, the call ends with 0 and the
    // destination is untouched.
    rect = rect.Intersection(gCRect(0, 0, int32_t(source->Width()), int32_t(source->Height())));
    if (rect.IsEmpty())
        return 0;
    CThreadPool* pool = CThreadPool::GetApplicationPool();
    // A positive m_nWorkers wins; otherwise the processor count is used, raised to at least 1.
    const int32_t workers = m_nWorkers > 0 ? m_nWorkers : int32_t(std::max(1L, CThreadPool::CalculateProcessorCount()));
    CLayerNoise::Apply(Settings(), destination, source, rect, pool, workers);
    return 0;
}
