/*
 * Gathers what a script holds between braces over several lines and acts on it when the block
 * ends. A binary block is decoded line by line into one buffer and then handed on by the block's
 * name; a points block collects polygon points or gradient entries and compares them with the
 * counts given at its opening. Both kinds keep their name in m_csBinaryCommand, so one block is
 * gathered at a time. The order is open, data lines, finish. The finishing methods pop the block
 * on success; on an error they return with it still open.
 */
#include "CScriptManager.h"

#include <algorithm>
#include <cmath>

#include "CCanvasFace.h"
#include "CProjectInfo.h"
#include "CQK3ProjectIO.h"
#include "CQK3UIManagerFace.h"
#include "CScriptRunContext.h"
#include "CToolBase.h"
#include "CVariable.h"
#include "MessageIds.h"
#include "ScriptReading.h"
#include "ScriptText.h"
#include "gCImageIO.h"

using CScriptVarDef::CVariable;
using ScriptText::Blanks;
using ScriptText::Drop;
using ScriptText::StartsWith;

namespace
{
// Marks a tool's size while its settings load: still there, they held none.
constexpr float kSizeMarker = -1000.0f;

// Backbone messages carry a 64-bit integer, so the address of a local pointer travels as a number
// for the answer to be written through it.
int64_t At(const void* address)
{
    return int64_t(reinterpret_cast<intptr_t>(address));
}

// The text after the first occurrence of the keyword, or -1 without it.
long FieldAfter(const gCString& line, const char16_t* keyword)
{
    const gCString key(keyword);
    const long at = line.Find(key);
    // The index lies behind the keyword: "Pos:" found at 10 gives 14, where its value begins.
    return at < 0 ? -1 : at + key.GetLength();
}

// A leading "," and the blanks after it.
void SkipComma(gCString& line)
{
    line.TrimLeft(Blanks());
    if (!line.IsEmpty() && line[0] == u',')
        Drop(line, 1);
}

// Cuts the line through its first ")": false without one.
bool CutThroughClose(gCString& line)
{
    const long close = line.Find(gCString(u")"));
    if (close < 0)
        return false;
    Drop(line, close + 1);
    SkipComma(line);
    return true;
}

// std::clamp hands a NaN back unchanged, since every comparison with it is false, so NaN becomes 0
// first. 1.7 gives 1 and -0.2 gives 0.
float Clamp01(float value)
{
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}
} // namespace

// Drops the data of a half-read block. The block stack, the block's name and the pending gradient
// are left as they are.
void CScriptManager::ResetDataBlocks()
{
    m_pBinaryProgress.reset();
    (void)m_mbBinaryData.Resize(0, 0); // freeing cannot fail
    m_nBinaryBytes = 0;
    m_nBinaryLimit = 0;
    m_aPointsArray.RemoveAll();
}

// Turns the current block into a binary one. It pushes none itself, so the caller must have pushed
// the block first, as OpenBinaryBlock does; otherwise the enclosing block would lose its ID.
long CScriptManager::PrepareBinaryCommand(const gCString& name)
{
    // The old progress goes before the new one is built; the assignment alone would have both
    // alive for a moment.
    m_pBinaryProgress.reset();
    m_pBinaryProgress = std::make_unique<gCProgress>(100, name, 1);
    (void)m_mbBinaryData.Resize(0, 0); // freeing cannot fail
    m_nBinaryBytes = 0;
    // Every byte stands in the file as one unit of two bytes or more: a
    // block cannot honestly hold more bytes than the file has from the line
    // that opened it.
    m_nBinaryLimit = 0;
    if (gCFile* file = m_FileState.m_pScriptFile.get())
    {
        const int64_t left = file->Length() - m_nLineStartPos;
        // A file of 10000 bytes whose opening line starts at 4000 gives a limit of 6000. A
        // negative rest must become 0 before the cast, which would turn it into a huge limit.
        m_nBinaryLimit = left > 0 ? uint64_t(left) : 0;
    }
    m_csBinaryCommand = name;
    SetCurrentBlockID(kBlockBinaryData);
    return 0;
}

// Takes one line per call. The buffer, the byte count and the limit are members because the
// decoding goes on across calls, and the decoder's result goes to the caller unchanged.
long CScriptManager::ProcessBinaryCommandData()
{
    if (m_pBinaryProgress)
        (void)m_pBinaryProgress->Advance(1); // not cancellable from here
    return ScriptReading::DecodeBinaryLine(m_csLine, m_mbBinaryData, m_nBinaryBytes, m_nBinaryLimit);
}

// Runs once the block's data is complete and picks the receiver by the block's name. The branches
// set result, and the buffer is freed and the block popped at the end when it is 0.
long CScriptManager::ProcessBinaryCommand()
{
    m_pBinaryProgress.reset();
    // The block's size becomes the data's: the stream reads no further.
    if (m_nBinaryBytes && m_mbBinaryData.m_nCount != m_nBinaryBytes &&
        !m_mbBinaryData.Resize((unsigned long)m_nBinaryBytes, 0))
        return 5;
    gCMemFile stream(&m_mbBinaryData);
    const gCString& name = m_csBinaryCommand;
    long result = 0;
    if (name == gCString(u"Audio Annotation"))
    {
        result = m_AnnotationManager.PlayAudioNote(m_mbBinaryData);
        // A machine without sound output plays the script without its voice.
        if (result == 16)
            result = 0;
    }
    else if (name == gCString(u"Preview Image"))
    {
        auto image = std::make_unique<CImage>();
        result = gCImageIO::ReadImage(stream, image.get());
        if (result == 0)
        {
            // Reached after a good read, so a broken image leaves the old preview in place. A
            // pool-owned preview is released first because the assignment below would delete it.
            if (m_Header.m_imPreview && m_Header.m_imPreview->IsPoolOwned())
                (void)m_Header.m_imPreview.release(); // its pool frees it
            m_Header.m_imPreview = std::move(image);
        }
    }
    else if (name == gCString(u"Tool Data"))
    {
        CToolBase* tool = nullptr;
        (void)GetBackboneData(msgCurrentTool, static_cast<gCCmdTarget*>(this), At(&tool)); // unanswered: null
        if (!tool)
            return 6;
        tool->ResetTool();
        // Read after the reset, so a block that holds no size ends with the reset size and not
        // with the one the tool had before.
        const float kept = tool->ToolSize();
        tool->m_rSize = kSizeMarker;
        (void)tool->LoadToolData(stream, 1); // what it read stands; the rest keeps the reset values
        if (tool->m_rSize == kSizeMarker)
            tool->m_rSize = kept;
        else
        {
            // The two axis means multiplied: scales 2 and 4 with global scales of 0.5 give 3 * 0.5
            // = 1.5, and a loaded size of 10 becomes 15. The clamp keeps a zero scale from
            // reducing the size to nothing.
            const float k = (m_Transform.m_rScaleX + m_Transform.m_rScaleY) * 0.5f *
                            ((CTransformState::rGlobalScaleX + CTransformState::rGlobalScaleY) * 0.5f);
            tool->SetToolSize(tool->m_rSize * std::clamp(k, 0.001f, 1000.0f));
        }
        (void)SetBackboneData(msgToolSettingsLoaded, static_cast<gCCmdTarget*>(this), 0); // a notice
        (void)SetUIData(msgToolSettingsModified, nullptr, 0);                             // a notice
    }
    else if (name == gCString(u"Tracing Image"))
    {
        // Without a UI manager the image is dropped and the block still counts as done.
        CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
        result = ui ? ui->LoadTracingImage(&stream) : 0;
    }
    else if (name == gCString(u"Grain Image"))
        result = ApplyGrainImage(stream);
    else if (name == gCString(kFillTextureBlock))
        result = HandOverFillTexture(&stream);
    else if (name == gCString(u"Frisket Image"))
        result = FinishFrisketImage(stream);
    else if (name == gCString(u"Reference Image"))
        result = FinishReferenceImage(stream);
    else if (name == gCString(u"Layer Import Image"))
        result = FinishLayerImport(stream);
    else if (name == gCString(u"Script Startup Features"))
    {
        CProjectInfo* project = nullptr;
        (void)GetBackboneData(msgGetProjectInfo, static_cast<gCCmdTarget*>(this), At(&project)); // null stays
        CCanvasFace* canvas = nullptr;
        (void)GetBackboneData(msgGetCanvas, static_cast<gCCmdTarget*>(this), At(&canvas)); // null stays
        float scale = (CTransformState::rGlobalScaleX + CTransformState::rGlobalScaleY) * 0.5f;
        // The loader gets 1 in place of a mean of 0.
        if (scale == 0.0f)
            scale = 1.0f;
        // The window shows the painting only once it is whole.
        if (canvas)
            canvas->SetAppRedrawPrevented(1);
        result = CQK3ProjectIO::LoadProject(stream, stream.Length(), scale, project, canvas);
        // After a good load the current read position is kept as the place where the events begin.
        if (result == 0 && m_FileState.m_pScriptFile)
            m_FileState.m_nEventsStartPos = m_FileState.m_pScriptFile->GetFilePos();
        // Lifted before the result is looked at, so a failed load does not leave the canvas
        // without redraws.
        if (canvas)
            canvas->SetAppRedrawPrevented(0);
    }
    else
    {
        // Any other block is the data of a command of the table: it runs
        // with the data as its stream.
        CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
        result = ui ? ui->ProcessEventCommand(name, m_mbBinaryData) : 0;
    }
    if (result)
        return result;
    (void)m_mbBinaryData.Resize(0, 0); // freeing cannot fail
    m_nBinaryBytes = 0;
    return PopBlock();
}

// Pushes its own block, unlike PrepareBinaryCommand. The counts are checked before the push, so a
// refused one leaves the block stack untouched. The alpha count is used for gradients alone.
long CScriptManager::OpenPointsArray(const gCString& name, long count, long alphaCount)
{
    // Counts come from the file: nothing is reserved for an absurd one.
    if (count < 0 || count > kMaxListPoints || alphaCount < 0 || alphaCount > kMaxListPoints)
        return 6;
    if (long r = m_FileState.m_CallState.PushBlock(gCString()))
        return r;
    m_FileState.m_CallState.m_CurrentBlock.m_nOpenLine = m_FileState.m_CallState.m_nLineNumber;
    m_aPointsArray.RemoveAll();
    m_csBinaryCommand = name;
    if (name == gCString(kGradientBlock))
    {
        // The reset comes first, since the counts set next are what the data lines and the finish
        // are measured against.
        m_PendingGradient.Reset();
        m_PendingGradient.m_nColourCount = int32_t(count);
        m_PendingGradient.m_nAlphaCount = int32_t(alphaCount);
    }
    else
        m_nPolygonCount = int32_t(count);
    SetCurrentBlockID(kBlockPointsArray);
    return 0;
}

// Reads all entries of one line; an entry must end on the line it starts on. 2 means that the line
// is used up or that "}" was met, which stays in the line for the caller. 6 is a malformed entry.
long CScriptManager::ProcessPointsArrayData()
{
    m_csLine.TrimLeft(Blanks());
    const bool gradient = m_csBinaryCommand == gCString(kGradientBlock);
    while (!m_csLine.IsEmpty())
    {
        if (m_csLine[0] != u'(')
            return m_csLine[0] == u'}' ? 2 : 6;
        if (!gradient)
        {
            // The "(" stays in the line for ExtractPoint; gradient entries drop it below. Surplus
            // polygon points are not refused here but by the count check at the finish.
            gCRPoint point;
            if (long r = ExtractPoint(point, m_csLine, 0))
                return r;
            if (!CutThroughClose(m_csLine))
                return 6;
            if (long r = m_aPointsArray.Add(point))
                return r;
            continue;
        }
        Drop(m_csLine, 1);
        CScriptGradientPoint point;
        std::vector<CScriptGradientPoint>* points = nullptr;
        if (StartsWith(m_csLine, u"Type:"))
        {
            points = &m_PendingGradient.m_aColourPoints;
            // With a count of 2 the third colour entry is refused before it is stored. The max
            // keeps a negative count from turning into a huge size_t.
            if (points->size() >= size_t(std::max(m_PendingGradient.m_nColourCount, 0)))
                return 6;
            Drop(m_csLine, 5);
            if (long r = ExtractInt(point.m_nType, m_csLine, 0))
                return r;
            if (point.m_nType > 2)
                return 6;
            const long rgb = FieldAfter(m_csLine, u"RGB:");
            if (rgb < 0)
                return 6;
            C3RPoint colour;
            if (long r = ExtractPoint3D(colour, m_csLine, rgb))
                return r;
            point.m_rRed = Clamp01(colour.x);
            point.m_rGreen = Clamp01(colour.y);
            point.m_rBlue = Clamp01(colour.z);
        }
        else if (StartsWith(m_csLine, u"Alpha:"))
        {
            points = &m_PendingGradient.m_aAlphaPoints;
            if (points->size() >= size_t(std::max(m_PendingGradient.m_nAlphaCount, 0)))
                return 6;
            // Marks an opacity entry; a colour entry keeps the default kind.
            point.m_nKind = 1;
            Drop(m_csLine, 6);
            if (long r = ExtractReal(point.m_rOpacity, m_csLine, 0))
                return r;
            point.m_rOpacity = Clamp01(point.m_rOpacity);
        }
        else
            return 6;
        const long pos = FieldAfter(m_csLine, u"Pos:");
        if (pos < 0)
            return 6;
        if (long r = ExtractReal(point.m_rPosition, m_csLine, pos))
            return r;
        point.m_rPosition = Clamp01(point.m_rPosition);
        const long mid = FieldAfter(m_csLine, u"Mid:");
        if (mid < 0)
            return 6;
        // This cut takes "Pos:" off the line as well, so the position has to be read before it.
        Drop(m_csLine, mid);
        if (!m_csLine.IsEmpty() && m_csLine[0] == u'(')
        {
            // The variable reader takes the parenthesised midpoint off the line together with its
            // own ")". The plain reader below leaves its digits standing, and the cut through the
            // entry's ")" removes them.
            CRunContext run(*this);
            if (long r = CVariable::ExtractReal(point.m_rMidpoint, m_csLine, run.m_Context))
                return r;
        }
        else
        {
            if (long r = ExtractReal(point.m_rMidpoint, m_csLine, 0))
                return r;
        }
        // The entry's own ")" (after a parenthesised midpoint it is next).
        if (!CutThroughClose(m_csLine))
            return 6;
        point.m_rMidpoint = Clamp01(point.m_rMidpoint);
        // Numbers are taken after the whole entry has parsed, so a refused entry uses none up.
        point.m_nID = m_nGradientIDSeed++;
        points->push_back(point);
    }
    return 2;
}

// Checks the gathered list against its counts and hands it on. A polygon without points skips the
// count check and selects nothing, yet its block is popped normally.
long CScriptManager::ProcessPointsArrayCommand()
{
    if (m_csBinaryCommand == gCString(kPolygonBlock) && !m_aPointsArray.IsEmpty())
    {
        // Compared before the closing point is added, because the count covers the points as
        // written.
        if (m_aPointsArray.GetSize() != m_nPolygonCount)
            return 6;
        const gCRPoint first = m_aPointsArray[0];
        const gCRPoint last = m_aPointsArray[m_aPointsArray.GetSize() - 1];
        // Closes the outline: (0,0), (10,0), (10,10) gains a fourth point (0,0). Done before the
        // transform, so both ends go through it alike and stay equal.
        if (first.x != last.x || first.y != last.y)
            if (long r = m_aPointsArray.Add(first))
                return r;
        for (long k = 0; k < m_aPointsArray.GetSize(); ++k)
        {
            gCRPoint p = m_aPointsArray[k];
            m_Transform.Transform(p);
            (void)m_aPointsArray.SetAt(k, p); // inside the array: cannot fail
        }
        if (long r = ReplaySelectPolygon(m_aPointsArray, m_nPolygonMode))
            return r;
    }
    else if (m_csBinaryCommand == gCString(kGradientBlock))
    {
        // Too many entries were refused while reading, so this catches too few: 3 colours
        // announced and 2 given is an error.
        if (long(m_PendingGradient.m_aColourPoints.size()) != m_PendingGradient.m_nColourCount ||
            long(m_PendingGradient.m_aAlphaPoints.size()) != m_PendingGradient.m_nAlphaCount)
            return 6;
        // The receiver is optional and comes first; if it fails, the gradient is not handed over
        // and stays pending.
        if (m_pPointListReceiver)
            if (long r = m_pPointListReceiver->ApplyGradient(m_PendingGradient))
                return r;
        if (long r = HandOverPendingGradient())
            return r;
        m_PendingGradient.Reset();
    }
    m_aPointsArray.RemoveAll();
    return PopBlock();
}
