// The fill tool's life, its settings and the points of its stroke.
#include "CFillTool.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "CBlendModeSetting.h"
#include "CGradientManager.h"
#include "CToolProperty.h"
#include "HeadToolMaths.h"
#include "MessageIds.h"

using namespace HeadTool;

namespace
{
using CQKGradient = CGradientManager::CQKGradient;

// A record's address as a message's value.
int64_t AddressOf(const void* at)
{
    // The address goes out as a plain number, so the receiver has to know the type behind it.
    // CurrentGradient passes the address of its own pointer this way to have it filled in.
    return int64_t(reinterpret_cast<intptr_t>(at));
}

// Shown for every fill type, and put first by GetPropertyList, so these rows keep their place
// while the rows below change with the type.
constexpr SSetting kAllTypes[] = {
    {CFillTool::kSettingFillType, CToolProperty::kTabs, int32_t(CFillTool::kFillTypeCount), CFillTool::kFillTypeTexts,
     CFillTool::kFillTypeImages},
    CBlendModeSetting::kEntry,
    {CToolBase::kSettingBlendStrength, CToolProperty::kSlider},
};
// Offered for the flood fill alone, since the two other fills lie between press and release and
// compare no colours.
constexpr SSetting kFloodSettings[] = {
    {CFillTool::kSettingTolerance, CToolProperty::kSlider},
    {CFillTool::kSettingSoftEdge, CToolProperty::kToggle},
    {CFillTool::kSettingCurrentLayerOnly, CToolProperty::kToggle},
};
// Smoothing belongs to the current gradient itself, while shape and reverse are the tool's own
// fields.
constexpr SSetting kGradientSettings[] = {
    {CFillTool::kSettingGradient, CToolProperty::kGradient},
    {CFillTool::kSettingGradientShape, CToolProperty::kChoice, int32_t(CFillTool::kShapeCount), CFillTool::kShapeTexts,
     CFillTool::kShapeImages},
    {CFillTool::kSettingSmoothing, CToolProperty::kSlider},
    {CFillTool::kSettingReverse, CToolProperty::kToggle},
};
// The pattern row only opens the texture menu. It has no value to read back, so GetToolProperty
// answers 0 for it.
constexpr SSetting kTextureSettings[] = {
    {CFillTool::kSettingTexture, CToolProperty::kPattern},
    {CFillTool::kSettingUseTextureScale, CToolProperty::kToggle},
    {CFillTool::kSettingTextureScale, CToolProperty::kSlider},
    {CFillTool::kSettingFlipHorizontal, CToolProperty::kToggle},
    {CFillTool::kSettingFlipVertical, CToolProperty::kToggle},
};

// Makes one property for each table entry, in table order. It stops at the first failure, and the
// properties added before it stay in the list.
long Append(gCArray<CToolProperty*>* list, const SSetting* settings, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const SSetting& s = settings[i];
        auto* property = new CToolProperty(s.m_nID, s.m_nKind, s.m_nExtra1, s.m_nExtra2, s.m_nExtra3);
        if (long r = list->Add(property))
        {
            // The list did not take this one, so nothing else would free it.
            delete property;
            return r;
        }
    }
    return 0;
}

// A choice's value rounded halves away from zero and held to 0 .. count - 1;
// not a number gives 0.
int32_t Choice(float value, long count)
{
    // Written so that not a number fails the test too. It also keeps huge values away from lround,
    // whose result is unspecified when it does not fit: 2000000 gives 0, not the last choice.
    if (!(std::fabs(value) < 1.0e6f))
        return 0;
    // With a count of 3, 1.5 gives 2, 7 gives 2 and -0.5 rounds to -1, then is held to 0.
    return int32_t(std::clamp<long>(std::lround(value), 0, count - 1));
}

// The gradient manager's current gradient, lent; null without one.
CQKGradient* CurrentGradient(gCCmdTarget& asker)
{
    // Stays null unless the message's receiver writes a pointer here. The caller must not delete
    // what it gets.
    CQKGradient* current = nullptr;
    (void)asker.GetBackboneData(msgCurrentGradient, &asker, AddressOf(&current)); // unanswered: null
    return current;
}

CTabletPoint RestingPoint()
{
    CTabletPoint p;
    p.m_rPressure = 1.0f;
    return p;
}
} // namespace

// Both ends hold a point of full pressure until the first press and release replace them.
CFillTool::CFillTool() : m_tpStart(RestingPoint()), m_tpEnd(RestingPoint())
{
    m_nType = kFillTool;
}

CFillTool::~CFillTool() = default;

void CFillTool::ResetTool()
{
    m_rTolerance = 0.1f;
    m_fSoftEdge = 1;
    m_fCurrentLayerOnly = 0;
    // Set directly, not through SetToolProperty, so no msgToolPropertiesChanged goes out from
    // here.
    m_nFillType = kFillFlood;
    m_nGradientShape = 0;
    m_fReverseGradient = 0;
    {
        // Puts a default gradient in place of the current one. It lives only to the end of this
        // block, so the receiver must not keep its address.
        CQKGradient fresh;
        CQKGradient* slot = &fresh;
        (void)SetBackboneData(msgCurrentGradient, this, AddressOf(&slot)); // the manager copies it; none: nothing
    }
    m_fFlipHorizontal = 0;
    m_fFlipVertical = 0;
    m_fUseTextureScale = 1;
    m_rTextureScale = kDefaultTextureScale;
    // With both marks cleared, a saved record carries no gradient or texture block until one of
    // those types is chosen or loaded again.
    m_fGradientUsed = 0;
    m_fTextureUsed = 0;
    CToolBase::ResetTool();
}

// --- The stroke's points ---

long CFillTool::ToolDown(CCanvas* canvas, CLayerNavs* navs, CTabletPoint& point)
{
    // Symmetry copies do not fill, so only the tool itself notes the press.
    if (m_nCopyIndex == 0)
    {
        m_tpStart = point;
        // Clearing both marks readies the next gradient or texture fill: StrokeMain paints nothing
        // before the release, and then only once per stroke.
        m_fReleased = 0;
        m_fGradientFilled = 0;
    }
    return CToolBase::ToolDown(canvas, navs, point);
}

long CFillTool::ToolUpCompleteStroke(CCanvas* canvas, CLayerNavs* navs, CTabletPoint& point)
{
    if (m_nCopyIndex == 0)
    {
        // Noted before the base call, so that a StrokeMain reached from it finds the end point and
        // the release. Without the mark it would return 0 and the drag would paint nothing.
        m_tpEnd = point;
        m_fReleased = 1;
    }
    return CToolBase::ToolUpCompleteStroke(canvas, navs, point);
}

// --- Settings ---

long CFillTool::GetPropertyList(gCArray<CToolProperty*>* list)
{
    // A missing list is answered with error 6 before any property is made.
    if (!list)
        return 6;
    if (long r = Append(list, kAllTypes, std::size(kAllTypes)))
        return r;
    switch (m_nFillType)
    {
    case kFillGradient:
        return Append(list, kGradientSettings, std::size(kGradientSettings));
    case kFillTexture:
        return Append(list, kTextureSettings, std::size(kTextureSettings));
    // The flood fill, and also the fallback for a type outside the three.
    default:
        return Append(list, kFloodSettings, std::size(kFloodSettings));
    }
}

long CFillTool::SetToolProperty(uint32_t id, float value)
{
    // The toggles count any value other than 0 as on, so 0.25 stores 1.
    const int32_t flag = value != 0.0f ? 1 : 0;
    switch (id)
    {
    case kSettingFillType:
        // The marks set below are not taken back when the type changes again. A tool that went
        // from gradient to texture therefore saves both blocks.
        m_nFillType = Choice(value, kFillTypeCount);
        if (m_nFillType == kFillGradient)
            m_fGradientUsed = 1;
        else if (m_nFillType == kFillTexture)
            m_fTextureUsed = 1;
        (void)SetUIData(msgToolPropertiesChanged, this, kSettingFillType); // the pane rebuilds its list
        break;
    case CBlendModeSetting::kSettingID:
        (void)CBlendModeSetting::ModeFromValue(value, m_nBlendMode); // a value off the list keeps the mode
        break;
    case kSettingBlendStrength:
        // Above 1 the merge would lay more than full paint.
        m_arMergeParams[0] = Clamp01(value);
        break;
    case kSettingTolerance:
        // Below 0 the amount's 16 bits overflow.
        m_rTolerance = Clamp01(value);
        break;
    case kSettingSoftEdge:
        m_fSoftEdge = flag;
        break;
    case kSettingCurrentLayerOnly:
        m_fCurrentLayerOnly = flag;
        break;
    case kSettingGradientShape:
        // Five shapes give 0 to 4, so a value of 9 picks shape 4.
        m_nGradientShape = Choice(value, kShapeCount);
        break;
    case kSettingSmoothing:
        if (CQKGradient* gradient = CurrentGradient(*this))
        {
            // Written straight into the lent gradient, so the change reaches everyone who uses the
            // current gradient, not just this tool. Without a gradient the value is dropped.
            gradient->m_rSmoothness = Clamp01(value);
            (void)SetBackboneData(msgGradientChanged, this, AddressOf(gradient)); // an announcement
        }
        break;
    case kSettingReverse:
        // The gradient itself is unchanged, but the announcement is sent all the same. Its value
        // is 0 when there is no current gradient.
        m_fReverseGradient = flag;
        (void)SetBackboneData(msgGradientChanged, this, AddressOf(CurrentGradient(*this))); // an announcement
        break;
    case kSettingTexture:
        // The pane hands the picker's message id on as a signed number.
        if (std::fabs(value) < 2147483648.0f)
            (void)HandleTexturePickerEvent(uint32_t(int32_t(std::lround(value)))); // the menu reports its own failures
        break;
    case kSettingUseTextureScale:
        m_fUseTextureScale = flag;
        break;
    case kSettingTextureScale:
        m_rTextureScale = Clamp01(value);
        break;
    case kSettingFlipHorizontal:
        m_fFlipHorizontal = flag;
        break;
    case kSettingFlipVertical:
        m_fFlipVertical = flag;
        break;
    default:
        break;
    }
    // Unknown ids and values that were adjusted or ignored also give 0, so the result does not
    // tell whether a setting changed.
    return 0;
}

float CFillTool::GetToolProperty(uint32_t id)
{
    switch (id)
    {
    case kSettingFillType:
        return float(m_nFillType);
    case CBlendModeSetting::kSettingID:
        return CBlendModeSetting::ValueOfMode(m_nBlendMode);
    case kSettingBlendStrength:
        return m_arMergeParams[0];
    case kSettingTolerance:
        return m_rTolerance;
    case kSettingSoftEdge:
        return float(m_fSoftEdge != 0);
    case kSettingCurrentLayerOnly:
        return float(m_fCurrentLayerOnly != 0);
    case kSettingGradientShape:
        return float(m_nGradientShape);
    case kSettingSmoothing:
    {
        const CQKGradient* gradient = CurrentGradient(*this);
        // The smoothness is asked for afresh each time, because another user of the shared
        // gradient may have changed it.
        return gradient ? gradient->m_rSmoothness : 0.0f;
    }
    case kSettingReverse:
        return float(m_fReverseGradient != 0);
    case kSettingUseTextureScale:
        return float(m_fUseTextureScale != 0);
    case kSettingTextureScale:
        // The field is public and can be set without SetToolProperty's clamp, so the range is
        // enforced here again. Not a number fails the comparison and gives 0.
        return m_rTextureScale > 0.0f ? std::min(m_rTextureScale, 1.0f) : 0.0f;
    case kSettingFlipHorizontal:
        return float(m_fFlipHorizontal != 0);
    case kSettingFlipVertical:
        return float(m_fFlipVertical != 0);
    default:
        // Also the answer for the gradient and texture rows, whose values are not numbers.
        return 0.0f;
    }
}
