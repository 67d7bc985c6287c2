// The replay of changes to the painting as a whole and to shared painting
// settings: resizing and turning the painting, the current gradient, the
// current fill texture and how a stylus input drives a tool setting.
#include "CScriptManager.h"

#include <algorithm>
#include <cmath>

#include "CGradientManager.h"
#include "CTextureFillManager.h"
#include "CToolBase.h"
#include "MessageIds.h"
#include "SDocResize.h"
#include "ScriptText.h"

namespace
{
// Halves away from zero, as every recorded length is rounded.
int32_t PaintingReplayRound(double value)
{
    return int32_t(std::lround(value));
}
} // namespace

// Everything is read before the message is sent, so a line that is refused leaves the painting as
// it was. "Off:" is the one field that may be absent, and the offset is then 0, 0.
long CScriptManager::ProcessPaintingResize(const gCString& command)
{
    SDocResize resize;
    long width = 0, height = 0, units = 0, stretch = 0, stretchType = 0;
    float dpi = 0.0f;
    // The recorder writes every field: a line without one is refused rather
    // than sent with a value no one chose.
    struct SIntField
    {
        const char16_t* m_pszKey;
        long* m_pValue;
        // Chooses the extractor: true reads the value with ExtractFlag, false with ExtractInt.
        bool m_fFlag;
    };
    const SIntField fields[] = {{u"Width:", &width, false},
                                {u"Height:", &height, false},
                                {u"Units:", &units, false},
                                {u"Stretch:", &stretch, true},
                                {u"StretchType:", &stretchType, false}};
    for (const SIntField& field : fields)
    {
        const long at = ReplayField(command, field.m_pszKey);
        if (at < 0)
            return 6;
        if (long r = field.m_fFlag ? ExtractFlag(*field.m_pValue, command, at) : ExtractInt(*field.m_pValue, command, at))
            return r;
    }
    const long dpiAt = ReplayField(command, u"DPI:");
    if (dpiAt < 0)
        return 6;
    if (long r = ExtractReal(dpi, command, dpiAt))
        return r;
    gCPoint offset(0, 0);
    if (const long at = ReplayField(command, u"Off:"); at >= 0)
        if (long r = ExtractPoint(offset, command, at))
            return r;

    // These are the recorded values. For a canvas that is not stretched, size and offset are
    // replaced below, while resolution and units stay as recorded.
    resize.m_nWidth = int32_t(width);
    resize.m_nHeight = int32_t(height);
    resize.m_rDPI = dpi;
    resize.m_nUnits = int32_t(units);
    resize.m_fStretch = int32_t(stretch);
    resize.m_nStretchType = int32_t(stretchType);
    resize.m_ptOffset = offset;
    // A stretched picture fills whatever size was asked; the canvas grown
    // around it follows the painting the script plays on.
    if (!stretch)
    {
        // At a scale of 1.5 a width of 1000 becomes 1500 and an offset of -5 becomes -7.5, rounded
        // to -8. The product is taken in double, so large whole numbers lose nothing before the
        // rounding.
        const float scale = ReplayScale();
        resize.m_nWidth = PaintingReplayRound(double(width) * scale);
        resize.m_nHeight = PaintingReplayRound(double(height) * scale);
        resize.m_ptOffset.x = PaintingReplayRound(double(offset.x) * scale);
        resize.m_ptOffset.y = PaintingReplayRound(double(offset.y) * scale);
    }
    // Painting on at the wrong size would spoil every later stroke.
    return SetBackboneData(msgResizeDocument, static_cast<gCCmdTarget*>(this), AsValue(&resize));
}

long CScriptManager::ProcessPaintingRotate90(const gCString& command)
{
    // A command without the field turns the painting clockwise.
    long clockwise = 1;
    if (const long at = ReplayField(command, u"Clockwise:"); at >= 0)
        if (long r = ExtractFlag(clockwise, command, at))
            return r;
    // The message counts the other way round from the script: 0 is clockwise and 1 is
    // counterclockwise.
    return SetBackboneData(msgRotatePainting90, static_cast<gCCmdTarget*>(this), clockwise ? 0 : 1);
}

// Begins a gradient: name and smoothness are kept as pending members, and the points follow in a
// block that OpenPointsArray opens. HandOverPendingGradient later builds the gradient from all of
// them.
long CScriptManager::ProcessGradient(const gCString& command)
{
    // Everything pending is cleared first, so that nothing of an earlier gradient, finished or
    // not, mixes with this one.
    m_PendingGradient.Reset();
    m_csPendingGradientName = gCString();
    m_rPendingGradientSmoothness = 1.0f;
    if (const long at = ReplayField(command, u"Name:"); at >= 0)
        if (long r = ExtractString(m_csPendingGradientName, command, at))
            return r;
    if (const long at = ReplayField(command, u"Smooth:"); at >= 0)
    {
        // Smoothness is held between 0 and 1: 1.7 becomes 1 and -0.2 becomes 0. Without the field
        // it is 1.
        float smooth = 1.0f;
        if (long r = ExtractReal(smooth, command, at))
            return r;
        // NaN fails the comparison and so becomes 0 too.
        m_rPendingGradientSmoothness = smooth > 0.0f ? std::min(smooth, 1.0f) : 0.0f;
    }
    long colours = 0, alphas = 0;
    if (const long at = ReplayField(command, u"ColourPointCount:"); at >= 0)
        if (long r = ExtractInt(colours, command, at))
            return r;
    if (const long at = ReplayField(command, u"AlphaPointCount:"); at >= 0)
        if (long r = ExtractInt(alphas, command, at))
            return r;
    // A command without points ends here with 0, and no gradient is handed over. If the field is
    // there but no block opens after it, the command is refused with 6.
    const long points = ReplayField(command, u"Points:");
    if (points < 0)
        return 0;
    if (!ReplayBlockOpens(command, points))
        return 6;
    return OpenPointsArray(gCString(kGradientBlock), colours, alphas);
}

// Copies the pending points into a gradient in the order they were read and makes it the current
// one. A point that is refused returns its code before the message is sent, so the current
// gradient does not change.
long CScriptManager::HandOverPendingGradient()
{
    CGradientManager::CQKGradient gradient;
    gradient.m_csName = m_csPendingGradientName;
    gradient.m_rSmoothness = m_rPendingGradientSmoothness;
    for (const CScriptGradientPoint& read : m_PendingGradient.m_aColourPoints)
    {
        CGradientManager::CQKGradientPoint point;
        point.m_rPosition = read.m_rPosition;
        point.m_rMidpoint = read.m_rMidpoint;
        point.m_nID = read.m_nID;
        point.m_nColourSource = int32_t(read.m_nType);
        point.m_Colour = C3RPoint(read.m_rRed, read.m_rGreen, read.m_rBlue);
        if (long r = gradient.AddColourPoint(point))
            return r;
    }
    for (const CScriptGradientPoint& read : m_PendingGradient.m_aAlphaPoints)
    {
        CGradientManager::CQKAlphaPoint point;
        point.m_rPosition = read.m_rPosition;
        point.m_rMidpoint = read.m_rMidpoint;
        point.m_nID = read.m_nID;
        point.m_rOpacity = read.m_rOpacity;
        if (long r = gradient.AddAlphaPoint(point))
            return r;
    }
    // The message takes the address of a pointer, hence the extra variable. The gradient is gone
    // when this method returns, so the receiver must copy what it wants to keep.
    CGradientManager::CQKGradient* handed = &gradient;
    (void)SetBackboneData(msgCurrentGradient, static_cast<gCCmdTarget*>(this), AsValue(&handed)); // the manager tells its own failures
    // Name and smoothness go back to their defaults here. The points stay until ProcessGradient
    // resets them.
    m_csPendingGradientName = gCString();
    m_rPendingGradientSmoothness = 1.0f;
    return 0;
}

// Without "Image:" the texture is handed over at once by its name alone. With it, the name waits
// in m_csPendingTextureName until the image data has been read and HandOverFillTexture gets the
// stream.
long CScriptManager::ProcessFillTexture(const gCString& command)
{
    m_csPendingTextureName = gCString();
    if (const long at = ReplayField(command, u"Name:"); at >= 0)
        if (long r = ExtractString(m_csPendingTextureName, command, at))
            return r;
    const long image = ReplayField(command, u"Image:");
    if (image < 0)
    {
        (void)HandOverFillTexture(nullptr); // the manager tells its own failures
        return 0;
    }
    return OpenReplayDataBlock(command, image, gCString(kFillTextureBlock));
}

// A null image is allowed and leaves a texture that has only a name. An image that cannot be set
// returns its code, and the current texture is not replaced.
long CScriptManager::HandOverFillTexture(gCStream* image)
{
    CTextureFillManager::CTexture texture;
    texture.m_csTextureName = m_csPendingTextureName;
    if (image)
        if (long r = texture.SetImageFile(image))
            return r;
    CTextureFillManager::CTexture* handed = &texture;
    // Unlike the gradient, the texture passes the result of the message on to the caller. `handed`
    // points to a local, so it is valid only during this call.
    return SetBackboneData(msgFillTexture, static_cast<gCCmdTarget*>(this), AsValue(&handed));
}

// Sets how strongly one input drives one setting of a tool. Fields that are absent stay 0, and the
// request is filled only after all four have been read.
long CScriptManager::ProcessToolSettingEffect(const gCString& command)
{
    CToolBase::SInputEffectRecord request;
    uint32_t input = 0, tool = 0, setting = 0;
    float effect = 0.0f;
    if (const long at = ReplayField(command, u"Input:"); at >= 0)
        if (long r = ExtractInt(input, command, at))
            return r;
    if (const long at = ReplayField(command, u"ToolID:"); at >= 0)
        if (long r = ExtractInt(tool, command, at))
            return r;
    if (const long at = ReplayField(command, u"ToolProp:"); at >= 0)
        if (long r = ExtractInt(setting, command, at))
            return r;
    if (const long at = ReplayField(command, u"Effect:"); at >= 0)
        if (long r = ExtractReal(effect, command, at))
            return r;
    // Tool and setting together name the target, so without either of them the command is skipped
    // with 0. An input of 0 is a valid value and is sent.
    if (tool == 0 || setting == 0)
        return 0;
    // Tool and input are read as unsigned and stored as signed 32-bit values, so 0xFFFFFFFF
    // arrives as -1. The setting id stays unsigned.
    request.m_nToolType = int32_t(tool);
    request.m_nInputType = int32_t(input);
    request.m_nSettingID = setting;
    request.m_rAmount = effect;
    (void)SetBackboneData(msgToolInputEffect, static_cast<gCCmdTarget*>(this), AsValue(&request)); // the tool tells its own failures
    return 0;
}
