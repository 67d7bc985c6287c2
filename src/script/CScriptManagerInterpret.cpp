/*
 * Runs a script by eating text from the front of m_csLine: ProcessLine deals with one construct
 * per call and leaves the rest of the line for the next. It sorts comments, block tags, array or
 * binary data and statements, and ProcessStatement falls back to ProcessEventLine for text that is
 * no declaration, call or keyword. What a line means depends on the current block in
 * m_FileState.m_CallState, which tags and braces push and pop. A result of 2 means handled, read
 * on. Code that accepts or rejects text must also drop it, or the same text is met again.
 */
#include "CScriptManager.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "CAppBase.h"
#include "CProjectInfo.h"
#include "CScriptRunContext.h"
#include "CScriptSysFunc.h"
#include "CVariable.h"
#include "MessageIds.h"
#include "ScriptStrings.h"
#include "ScriptText.h"

using CScriptVarDef::CVariable;
using ScriptText::Blanks;
using ScriptText::Drop;
using ScriptText::StartsWith;
using ScriptText::Take;

namespace
{
// An error, or 2: handled, reading goes on.
long Handled(long result)
{
    return result ? result : 2;
}

// The type keywords of declarations, each with its one blank.
struct STypeKeyword
{
    const char16_t* m_pszText;
    long m_nType;
};
// The blank at the end is part of the match, so "string " does not match "stringarray x" and the
// order of the entries does not matter. The matched length, blank included, is what
// ProcessStatement drops.
const STypeKeyword kTypeKeywords[] = {
    {u"string ", 3},     {u"real ", 1},      {u"int ", 2},       {u"flag ", 4},
    {u"stringarray ", 9}, {u"realarray ", 7}, {u"intarray ", 8}, {u"flagarray ", 10},
    {u"file ", 6},       {u"void ", 0},
};

// The longest delay a Wait line asks for: a day.
constexpr int64_t kMaxWait = 24LL * 60 * 60 * 1000;

// Seconds as whole milliseconds, the product formed in 32-bit reals and
// rounded half away from zero.
int64_t WaitMilliseconds(float seconds)
{
    float product = seconds * 1000.0f;
    // Only a NaN differs from itself. It would pass both limit tests below, and converting it to
    // an integer is undefined.
    if (!(product == product))
        return 0;
    // Half a unit is added away from zero and the cast then cuts the fraction: 1.2346 s gives
    // 1234.6, then 1235.1, then 1235, and the negative value gives -1235.
    product += product > 0.0f ? 0.5f : -0.5f;
    // The limits are tested while the value is still a real, since converting one too large for
    // the integer, or an infinity, is undefined.
    if (product >= float(kMaxWait))
        return kMaxWait;
    if (product <= -float(kMaxWait))
        return -kMaxWait;
    return int64_t(product);
}
} // namespace

int64_t CScriptManager::FrontPos() const
{
    // The file position of the first unread character: the start of the line plus two bytes for
    // each character already dropped. With 20 characters read, 12 left and a start of 100 this is
    // 116. It holds only while m_csLine is the tail of m_csRawLine, so text may be cut from the
    // front but not changed elsewhere.
    return m_nLineTextPos + 2 * int64_t(m_csRawLine.GetLength() - m_csLine.GetLength());
}

bool CScriptManager::EscapeHeld() const
{
    // Without an application object the key counts as not held.
    return CAppBase::m_pApp && CAppBase::m_pApp->IsKeyDown(27);
}

long CScriptManager::ProcessLine()
{
    // Held Escape stops a script where it stands, even one in a loop.
    if (EscapeHeld())
        return 4;
    // Cleared for each line, so that a delay set by an earlier Wait line is not served again.
    m_nPendingWait = 0;
    m_csLine.TrimLeft(Blanks());
    if (m_csLine.IsEmpty())
        return 2;
    if (StartsWith(m_csLine, u"//"))
    {
        m_csLine = gCString();
        return 2;
    }
    if (StartsWith(m_csLine, u"/*"))
    {
        Drop(m_csLine, 2);
        if (long r = SkipCommentBlock())
            return r;
        return 2;
    }
    CBlockState& block = m_FileState.m_CallState.m_CurrentBlock;
    // The mark left by the preceding statement is taken and cleared, so it reaches the next
    // statement only; ProcessStatement passes it to ProcessKeyword. Blank lines and comments
    // return above this point and so leave the mark in place.
    const long previous = block.m_nFlow;
    block.m_nFlow = eFlowNone;
    // An ID of -1 marks a block whose contents are skipped: one with an unknown name, or a version
    // or header block once its line has been dealt with. Lines are thrown away until the closing
    // tag turns up, and text after that tag is kept.
    if (block.m_nBlockID == -1)
    {
        // Only the block's own closing tag counts here.
        const gCString close = gCString(u"</") + block.m_csName + u">";
        const long at = m_csLine.Find(close);
        if (at < 0)
        {
            m_csLine = gCString();
            return 2;
        }
        Drop(m_csLine, at + close.GetLength());
        if (long r = PopBlock())
            return r;
        return 2;
    }
    // A lone "<" is too short for a tag and goes on as block data.
    if (m_csLine[0] == u'<' && m_csLine.GetLength() >= 2)
        return ProcessBlockTag();
    return ProcessBlockData(previous);
}

long CScriptManager::ProcessBlockData(long previous)
{
    // In the two data blocks lines are not read as statements. A "}" at the front ends the data
    // and hands over to the command it belongs to; anything else is more data.
    switch (CurrentBlockID())
    {
    case kBlockPointsArray:
        if (m_csLine[0] == u'}')
        {
            Drop(m_csLine, 1);
            return ProcessPointsArrayCommand();
        }
        return ProcessPointsArrayData();
    case kBlockBinaryData:
        if (m_csLine[0] == u'}')
        {
            Drop(m_csLine, 1);
            return ProcessBinaryCommand();
        }
        return ProcessBinaryCommandData();
    default:
        return ProcessStatement(previous);
    }
}

long CScriptManager::ProcessBlockTag()
{
    CCallState& call = m_FileState.m_CallState;
    // The position in the table is also the block's ID, so reordering the entries would change the
    // meaning of the IDs compared elsewhere.
    for (long k = 0; k < 18; ++k)
    {
        const gCString open = BlockName(k, 1), close = BlockName(k, 0);
        if (StartsWith(m_csLine, open.c_str()))
        {
            Drop(m_csLine, open.GetLength());
            // A parent of 0 lets the block stand anywhere; any other value must be the ID of the
            // block now open.
            const int32_t parent = m_aScriptBlockID[k].m_nParentID;
            if (parent != 0 && parent != CurrentBlockID())
            {
                ReportScriptError(ScriptStrings::Text(ScriptStrings::kBlockNotNestable));
                return 4;
            }
            // The push comes first, because the open line and the ID set after it belong to the
            // new current block. Set earlier, they would overwrite those of the enclosing one.
            if (long r = call.PushBlock(gCString(m_aScriptBlockID[k].m_pszName)))
                return r;
            call.m_CurrentBlock.m_nOpenLine = call.m_nLineNumber;
            SetCurrentBlockID(int32_t(k));
            return ProcessBlockStart();
        }
        if (StartsWith(m_csLine, close.c_str()))
        {
            Drop(m_csLine, close.GetLength());
            if (k != CurrentBlockID())
            {
                ReportScriptError(ScriptStrings::Text(ScriptStrings::kWrongCloseBlock, 0) +
                                  call.m_CurrentBlock.m_csName +
                                  ScriptStrings::Text(ScriptStrings::kWrongCloseBlock, 1) + close);
                return 4;
            }
            // Has to run before the pop, since it picks its work by the ID of the block being
            // closed. Its result is held back and returned only if the pop succeeds.
            const long end = ProcessBlockEnd();
            if (long r = PopBlock())
                return r;
            return end;
        }
    }
    const long gt = m_csLine.Find(gCString(u">"));
    if (gt < 0)
    {
        // Dropped, or the same report would come back for ever.
        ReportScriptError(ScriptStrings::Text(ScriptStrings::kLineNotUnderstood));
        m_csLine = gCString();
        return 4;
    }
    // The name is what stands between the brackets: in "<abc>" the ">" is at 4, so three
    // characters are taken from position 1. ProcessLine later builds the closing tag from this
    // name.
    if (long r = call.PushBlock(m_csLine.GetMid(1, gt - 1)))
        return r;
    call.m_CurrentBlock.m_nOpenLine = call.m_nLineNumber;
    SetCurrentBlockID(-1);
    Drop(m_csLine, gt + 1);
    if (m_csLine.IsEmpty())
        return 2;
    return ProcessBlockData(eFlowNone);
}

long CScriptManager::ProcessBlockStart()
{
    // The stroke blocks are the last IDs of the table, up to 17; other blocks need no work when
    // they open. ProcessBlockEnd tests the same range, and the two must agree.
    if (CurrentBlockID() >= kBlockStrokeEvent && CurrentBlockID() <= 17)
        return ProcessStrokeBlockStart();
    return 2;
}

long CScriptManager::ProcessBlockEnd()
{
    if (CurrentBlockID() >= kBlockStrokeEvent && CurrentBlockID() <= 17)
        return ProcessStrokeBlockEnd();
    return 2;
}

long CScriptManager::PopBlock()
{
    CCallState& call = m_FileState.m_CallState;
    if (call.m_aBlocks.empty())
    {
        ReportScriptError(ScriptStrings::Text(ScriptStrings::kUnexpectedBlockEnd));
        return 4;
    }
    call.PopBlock();
    // Read after the pop, so this is the enclosing block. Its mark tells whether the block just
    // closed was the body of a loop or of a called function, in which case reading jumps back to
    // the stored place.
    const CBlockState& block = call.m_CurrentBlock;
    if (block.m_nFlow == eFlowFor || block.m_nFlow == eFlowWhile || block.m_nFlow == eFlowCall)
    {
        if (!m_FileState.m_pScriptFile)
            return 17;
        if (long r = m_FileState.m_pScriptFile->SetFilePos(block.m_nResumePos))
            return r;
        call.m_nLineNumber = block.m_nResumeLine - 1;
        // The rest of the line belongs to the place just left; kept, it would run before the text
        // at the new file position.
        m_csLine = gCString();
    }
    return 0;
}

// Moves to the next text that matters, reading more lines where the present one is used up. On 0
// the line is not empty, so a caller may look at its first character; a failed read ends the
// search with its code.
long CScriptManager::FindNextNonSpaceChar()
{
    m_csLine.TrimLeft(Blanks());
    if (StartsWith(m_csLine, u"//"))
        m_csLine = gCString();
    while (m_csLine.IsEmpty())
    {
        if (long r = ReadLine())
            return r;
        m_csLine.TrimLeft(Blanks());
        if (StartsWith(m_csLine, u"//"))
            m_csLine = gCString();
        else if (StartsWith(m_csLine, u"/*"))
        {
            Drop(m_csLine, 2);
            if (long r = SkipCommentBlock())
                return r;
        }
    }
    return 0;
}

void CScriptManager::RemoveFirstWordFromCommandString()
{
    // Drops the word and the one blank after it; further blanks stay. Without a blank the whole
    // line is the word.
    const long at = m_csLine.FindOneOf(Blanks());
    if (at < 0)
        m_csLine = gCString();
    else
        Drop(m_csLine, at + 1);
}

// The tests run in a fixed order: braces and ";", declarations, variables, the script's functions,
// keywords, system functions, then event lines. The first match wins, so a variable hides a
// function or keyword of the same name.
long CScriptManager::ProcessStatement(long previous)
{
    CCallState& call = m_FileState.m_CallState;
    if (m_csLine[0] == u'{')
    {
        Drop(m_csLine, 1);
        if (long r = call.PushBlock(gCString()))
            return r;
        call.m_CurrentBlock.m_nOpenLine = call.m_nLineNumber;
        return 2;
    }
    if (m_csLine[0] == u'}')
    {
        Drop(m_csLine, 1);
        if (long r = PopBlock())
            return r;
        // The pop has made the enclosing block current, so a call mark here means the brace closed
        // a function's body. If the caller waits for a value, reaching the end is error 6.
        if (call.m_CurrentBlock.m_nFlow != eFlowCall)
            return 2;
        // A function's body ran to its end without return.
        if (call.m_ppReturnValue)
            return 6;
        return EndCall();
    }
    if (m_csLine[0] == u';')
    {
        Drop(m_csLine, 1);
        return 2;
    }
    for (const STypeKeyword& keyword : kTypeKeywords)
        if (StartsWith(m_csLine, keyword.m_pszText))
        {
            Drop(m_csLine, long(std::char_traits<char16_t>::length(keyword.m_pszText)));
            return AddVarDef(keyword.m_nType, nullptr);
        }

    // The name runs up to the first reserved character, or to the end of the line if there is
    // none.
    long end = CScriptVarDef::FindReserved(m_csLine);
    if (end < 0)
        end = m_csLine.GetLength();
    const gCString name = m_csLine.GetLeft(end);
    if (!name.IsEmpty())
    {
        CRunContext run(*this);
        if (CVariable* variable = CScriptVarDef::LocateVariable(name, run.m_Context))
        {
            Drop(m_csLine, end);
            if (!m_csLine.IsEmpty() && m_csLine[0] == u'.')
            {
                Drop(m_csLine, 1);
                std::unique_ptr<CVariable> result;
                // The member's value is received and then discarded, as a statement has no use for
                // it.
                return Handled(variable->EvaluateVarMember(result, m_csLine, run.m_Context));
            }
            if (!m_csLine.IsEmpty() && m_csLine[0] == u'[')
            {
                Drop(m_csLine, 1);
                uint32_t index = 0;
                if (long r = CVariable::ExtractInt(index, m_csLine, run.m_Context))
                    return r;
                if (m_csLine.IsEmpty() || m_csLine[0] != u']')
                    return 6;
                Drop(m_csLine, 1);
                return Handled(variable->EvaluateArrayMember(index, m_csLine, run.m_Context));
            }
            return Handled(variable->Evaluate(m_csLine, run.m_Context));
        }
        if (const CScriptVarDef::CFunction* function =
                m_FileState.m_Functions.GetAt(m_FileState.m_Functions.FindIndexOf(name)))
        {
            // A copy, so that the call does not depend on a pointer into the function table while
            // the arguments are evaluated.
            const CScriptVarDef::CFunction called = *function;
            Drop(m_csLine, end);
            if (m_csLine.IsEmpty() || m_csLine[0] != u'(')
                return 6;
            Drop(m_csLine, 1);
            std::vector<std::unique_ptr<CVariable>> arguments;
            while (m_csLine.IsEmpty() || m_csLine[0] != u')')
            {
                // The argument list closes on its line.
                if (m_csLine.IsEmpty())
                    return 6;
                std::unique_ptr<CVariable> argument;
                if (long r = CVariable::Evaluate(argument, m_csLine, run.m_Context))
                    return r;
                // An evaluation may succeed and yet give no value; refusing that here means no
                // entry of the list is null.
                if (!argument)
                    return 6;
                arguments.push_back(std::move(argument));
                if (!m_csLine.IsEmpty() && m_csLine[0] == u',')
                    Drop(m_csLine, 1);
            }
            Drop(m_csLine, 1);
            return Handled(PrepareFunctionCall(called, arguments));
        }
        static const char16_t* const kKeywords[] = {u"if", u"else", u"for", u"while",
                                                    u"break", u"continue", u"return", u"exit"};
        for (const char16_t* keyword : kKeywords)
            if (name == keyword)
                return ProcessKeyword(name, previous);
        // The name is still at the front of the line, with its length in end. A result of 0 means
        // the line was not dealt with here, and it is tried as an event line.
        if (long r = CScriptSysFunc::EvaluateSystemVoidFunction(name, end, m_csLine, run.m_Context))
            return r;
    }
    return ProcessEventLine();
}

long CScriptManager::ProcessEventLine()
{
    if (StartsWith(m_csLine, u"Wait:"))
        return ProcessWait();
    const int32_t id = CurrentBlockID();
    switch (id)
    {
    case kBlockStartupFeatures:
        if (!StartsWith(m_csLine, u"Script Startup Features:"))
        {
            // Dropped, or the line would come back for ever.
            ReportScriptError(ScriptStrings::Text(ScriptStrings::kLineNotUnderstood));
            m_csLine = gCString();
            return 4;
        }
        // 24 is the length of the label just matched, colon included.
        Drop(m_csLine, 24);
        if (m_csLine.IsEmpty() || m_csLine[0] != u'{')
            return 16;
        Drop(m_csLine, 1);
        if (long r = m_FileState.m_CallState.PushBlock(gCString()))
            return r;
        m_FileState.m_CallState.m_CurrentBlock.m_nOpenLine = m_FileState.m_CallState.m_nLineNumber;
        if (long r = PrepareBinaryCommand(gCString(u"Script Startup Features")))
            return r;
        return 2;
    case kBlockVersion:
        // The line's content is not used, and the ID of -1 makes ProcessLine skip whatever follows
        // up to the closing tag.
        m_csLine = gCString();
        SetCurrentBlockID(-1);
        return 2;
    case kBlockHeader:
        m_csLine = gCString();
        SetCurrentBlockID(-1);
        // Scaling needs the option switched on and is left out when the low 16 feature bits are
        // all set.
        if (m_fScaleToPainting && (m_Header.m_nFeatureFlags & 0xFFFF) != 0xFFFF)
        {
            CProjectInfo* painting = nullptr;
            // A recorded size that is not positive would divide by zero:
            // the script then plays unscaled.
            if (GetBackboneData(msgGetProjectInfo, static_cast<gCCmdTarget*>(this), AsValue(&painting)) == 0 &&
                painting && m_Header.m_nPaintingWidth > 0 && m_Header.m_nPaintingHeight > 0)
            {
                // Each axis has its own factor: a painting 2000 wide for a script recorded at 1000
                // gives 2. Different proportions therefore give different factors.
                CTransformState::rGlobalScaleX = float(painting->m_nWidth) / float(m_Header.m_nPaintingWidth);
                CTransformState::rGlobalScaleY = float(painting->m_nHeight) / float(m_Header.m_nPaintingHeight);
            }
        }
        return 2;
    default:
        break;
    }
    if (id >= kBlockStrokeEvent && id <= 17)
        return ProcessEventStroke();
    if (!StartsWith(m_csLine, u"EvType:"))
        return 6;
    Drop(m_csLine, 7);
    if (StartsWith(m_csLine, u"Command"))
    {
        Drop(m_csLine, 7);
        return ProccessEventCommand();
    }
    return 2;
}

// Accepts an expression in parentheses, in seconds, or a plain number with optional minutes before
// a colon. The delay is left in m_nPendingWait and the result is 0, not the 2 of other handled
// lines.
long CScriptManager::ProcessWait()
{
    Drop(m_csLine, 5);
    int64_t wait = 0;
    // The parenthesis is only looked at, not dropped, so the evaluation receives the expression
    // whole.
    if (!m_csLine.IsEmpty() && m_csLine[0] == u'(')
    {
        CRunContext run(*this);
        float seconds = 0.0f;
        if (long r = CVariable::ExtractReal(seconds, m_csLine, run.m_Context))
            return r;
        wait = WaitMilliseconds(seconds);
    }
    else
    {
        const long colon = m_csLine.Find(gCString(u":"));
        const long blank = m_csLine.FindOneOf(Blanks());
        // A colon counts as the minutes mark only before the first blank; a later one belongs to
        // the text that follows.
        if (colon >= 0 && (blank < 0 || blank > colon))
        {
            // "1:30.5" gives 60000 here and 30500 from the seconds below, 90500 in all.
            wait += int64_t(m_csLine.GetLeft(colon).Int32()) * 60000;
            Drop(m_csLine, colon + 1);
        }
        std::string ascii;
        // Copies up to the first character outside ASCII, as atof reads plain chars. It stops by
        // itself after the number and gives 0 if there is none.
        for (long k = 0; k < m_csLine.GetLength() && m_csLine[k] < 0x80; ++k)
            ascii += char(m_csLine[k]);
        wait += WaitMilliseconds(float(std::atof(ascii.c_str())));
        RemoveFirstWordFromCommandString();
    }
    // A negative delay is none, and none lasts beyond a day.
    m_nPendingWait = uint32_t(wait < 0 ? 0 : wait > kMaxWait ? kMaxWait : wait);
    // Reset for each Wait line, so the flag speaks of this delay alone. It is set again only in
    // real-time play, when the delay exceeds the long-wait limit.
    m_fWaitAnnounced = false;
    if (m_fRealTime && m_nPendingWait > uint32_t(WaitMilliseconds(m_rLongWaitSeconds)))
    {
        float seconds = float(m_nPendingWait) / 1000.0f;
        (void)SetUIData(kMsgScriptLongWait, static_cast<gCCmdTarget*>(this), AsValue(&seconds)); // an offer
        m_fWaitAnnounced = true;
    }
    return 0;
}

