/*
 * Runs the control flow of a script: conditions, loops, break, continue, return and exit, and the
 * passing over of code that must not run. The handlers consume text from m_csLine and record their
 * outcome in m_nFlow of the current block; previous brings such a value into the handlers for else
 * and the loops. A loop stores the position and line of its keyword in its block, so that its
 * header can be read again for the next pass. Handlers treat 0 and 2 from ProcessLine as success
 * and pass other results up.
 */
#include "CScriptManager.h"

#include "CScriptRunContext.h"
#include "CVariable.h"
#include "ScriptStrings.h"
#include "ScriptText.h"

using CScriptVarDef::CVariable;
using ScriptText::Blanks;
using ScriptText::Drop;
using ScriptText::StartsWith;
using ScriptText::Take;

namespace
{
// The end of a quoted string that starts at `at`: the index of its closing
// quotation mark, or -1 when the line ends first.
long QuoteEnd(const gCString& text, long at)
{
    for (long k = at + 1; k < text.GetLength(); ++k)
    {
        // An escaped character is stepped over, so an escaped quotation mark does not end the
        // string. With "a\"b" and at = 0, the backslash at 2 skips index 3 and the result is 5.
        if (text[k] == u'\\')
            ++k;
        else if (text[k] == u'"')
            return k;
    }
    return -1;
}
} // namespace

// Whatever matches none of the names tested here is handled as exit, so the caller must pass in
// nothing but flow keywords.
long CScriptManager::ProcessKeyword(const gCString& keyword, long previous)
{
    // The keyword's own position: a loop reads itself again from there.
    const int64_t at = FrontPos();
    if (keyword == u"if")
        return ProcessIf(previous);
    if (keyword == u"else")
        return ProcessElse(previous);
    if (keyword == u"while")
        return ProcessWhile(previous, at);
    if (keyword == u"for")
        return ProcessFor(previous, at);
    if (keyword == u"break")
        return ProcessBreak(eFlowBreak);
    if (keyword == u"continue")
        return ProcessBreak(eFlowContinue);
    if (keyword == u"return")
        return ProcessReturn();
    // exit
    (void)Stop(); // playback's stop answers 0
    (void)SetUIData(kMsgScriptState, static_cast<gCCmdTarget*>(this), kStateEnded); // an announcement
    return 4;
}

// Evaluates the condition straight from m_csLine, which moves the line past it. With requireClose
// false the closing parenthesis is left for the caller, as ProcessWhile accepts a semicolon in
// front of it. A missing parenthesis gives 6, and truth is set only once the evaluation has
// succeeded.
long CScriptManager::ReadCondition(bool& truth, bool requireClose)
{
    if (!Take(m_csLine, u'('))
        return 6;
    CRunContext run(*this);
    long flag = 0;
    if (long r = CVariable::ExtractFlag(flag, m_csLine, run.m_Context))
        return r;
    truth = flag != 0;
    if (requireClose && !Take(m_csLine, u')'))
        return 6;
    return 0;
}

// Moves to the first character of the body and takes an opening brace if there is one. Callers
// that skip a braced body therefore pass 1 to SkipBlock, since that brace is already gone.
long CScriptManager::FindBody(bool& braced)
{
    if (FindNextNonSpaceChar() || m_csLine.IsEmpty())
        return 6;
    braced = Take(m_csLine, u'{');
    return 0;
}

namespace
{
// A single-statement body's own ";" belongs to it, so that an else after
// it still sees the if.
void TakeStatementEnd(gCString& text)
{
    text.TrimLeft(Blanks());
    (void)Take(text, u';');
}
} // namespace

long CScriptManager::ProcessIf(long)
{
    CCallState& call = m_FileState.m_CallState;
    Drop(m_csLine, 2);
    bool truth = false, braced = false;
    if (long r = ReadCondition(truth, true))
        return r;
    if (long r = FindBody(braced))
        return r;
    if (braced)
    {
        if (truth)
        {
            // The outcome goes into the enclosing block before the push, because after it
            // m_CurrentBlock is the body's own block. A following else needs to find it once the
            // body has closed.
            call.m_CurrentBlock.m_nFlow = eFlowIfTaken;
            if (long r = call.PushBlock(gCString()))
                return r;
            call.m_CurrentBlock.m_nOpenLine = call.m_nLineNumber;
            return 2;
        }
        if (long r = SkipBlock(1))
            return r;
        call.m_CurrentBlock.m_nFlow = eFlowIfNotTaken;
        return 2;
    }
    if (truth)
    {
        // The call stack size shows whether the statement entered or left a function. If it did,
        // m_CallState belongs to another function, and writing the if outcome there would mark the
        // wrong block.
        const size_t calls = m_FileState.m_aCallStack.size();
        const long r = ProcessLine();
        if (r != 0 && r != 2)
            return r;
        if (m_FileState.m_aCallStack.size() != calls)
            return 2; // a call started or a return left the function
        TakeStatementEnd(m_csLine);
        CBlockState& block = m_FileState.m_CallState.m_CurrentBlock;
        // In "if (x) break;" ProcessBreak has already made the loop's block current and marked it.
        // Overwriting that mark would hide the break or continue from the loop.
        if (block.m_nFlow != eFlowBreak && block.m_nFlow != eFlowContinue)
            block.m_nFlow = eFlowIfTaken;
        return 2;
    }
    if (long r = SkipStatement(0))
        return r;
    call.m_CurrentBlock.m_nFlow = eFlowIfNotTaken;
    return 2;
}

long CScriptManager::ProcessElse(long previous)
{
    // An else is valid only directly after an if outcome; anything else gives 6.
    if (previous != eFlowIfTaken && previous != eFlowIfNotTaken)
        return 6;
    CCallState& call = m_FileState.m_CallState;
    Drop(m_csLine, 4);
    if (StartsWith(m_csLine, u"if"))
    {
        // With no branch taken so far, the rest of the line is run as an ordinary if, which
        // records its own outcome.
        if (previous == eFlowIfNotTaken)
            return ProcessLine();
        // A branch of the chain ran: the condition is evaluated for what
        // it does, the branch passed over.
        Drop(m_csLine, 2);
        bool truth = false, braced = false;
        if (long r = ReadCondition(truth, true))
            return r;
        if (long r = FindBody(braced))
            return r;
        if (long r = braced ? SkipBlock(1) : SkipStatement(0))
            return r;
        // The chain stays marked as taken, so later branches are passed over too: in "if (1) a;
        // else if (1) b; else c;" only a runs.
        call.m_CurrentBlock.m_nFlow = eFlowIfTaken;
        return 2;
    }
    bool braced = false;
    if (long r = FindBody(braced))
        return r;
    if (braced)
    {
        if (previous == eFlowIfNotTaken)
        {
            if (long r = call.PushBlock(gCString()))
                return r;
            call.m_CurrentBlock.m_nOpenLine = call.m_nLineNumber;
            return 2;
        }
        const long r = SkipBlock(1);
        return r ? r : 2;
    }
    if (previous == eFlowIfTaken)
    {
        const long r = SkipStatement(0);
        return r ? r : 2;
    }
    const size_t calls = m_FileState.m_aCallStack.size();
    const long r = ProcessLine();
    if (r != 0 && r != 2)
        return r;
    if (m_FileState.m_aCallStack.size() == calls)
        TakeStatementEnd(m_csLine);
    return 2;
}

long CScriptManager::ProcessWhile(long previous, int64_t keywordPos)
{
    CCallState& call = m_FileState.m_CallState;
    // Stored before the header is consumed, as the body's end uses this position and line to come
    // back to the keyword.
    call.m_CurrentBlock.m_nResumePos = keywordPos;
    call.m_CurrentBlock.m_nResumeLine = call.m_nLineNumber;
    Drop(m_csLine, 5);
    bool truth = false, braced = false;
    if (long r = ReadCondition(truth, false))
        return r;
    (void)Take(m_csLine, u';');
    // A loop left by break reads its statement once more and ends.
    if (previous == eFlowBreak)
        truth = false;
    else if (truth)
        call.m_CurrentBlock.m_nFlow = eFlowWhile;
    if (!Take(m_csLine, u')'))
        return 6;
    if (long r = FindBody(braced))
        return r;
    return EnterLoopBody(braced, truth, eFlowWhile);
}

// Shared last step of while and for, entered with the header consumed and the loop's flow and
// resume point already in the current block. A true condition opens a new block for the body in
// either form, which keeps the loop's block beneath it for ProcessBreak to find.
long CScriptManager::EnterLoopBody(bool braced, bool truth, long flow)
{
    CCallState& call = m_FileState.m_CallState;
    if (braced)
    {
        if (!truth)
        {
            const long r = SkipBlock(1);
            return r ? r : 2;
        }
        if (long r = call.PushBlock(gCString()))
            return r;
        call.m_CurrentBlock.m_nOpenLine = call.m_nLineNumber;
        return 2;
    }
    if (!truth)
    {
        const long r = SkipStatement(0);
        return r ? r : 2;
    }
    return RunLoopStatement(flow);
}

long CScriptManager::RunLoopStatement(long flow)
{
    CCallState& call = m_FileState.m_CallState;
    if (long r = call.PushBlock(gCString()))
        return r;
    call.m_CurrentBlock.m_nOpenLine = call.m_nLineNumber;
    // Measured after the push, so an unchanged size later means that the statement's block is
    // still open and has to be popped here.
    const size_t depth = call.m_aBlocks.size();
    const size_t calls = m_FileState.m_aCallStack.size();
    const long r = ProcessLine();
    if (m_FileState.m_aCallStack.size() != calls)
        return r; // a call started or a return left the function
    if (r != 0 && r != 2)
        return r;
    // A break or continue in the statement has closed the statement's
    // block already.
    if (call.m_aBlocks.size() == depth)
        call.PopBlock();
    CBlockState& block = call.m_CurrentBlock;
    // A break mark is kept so that the header, when read again, ends the loop. A continue mark
    // becomes eFlowWhile for a while loop but stays for a for loop, where ProcessFor accepts it as
    // a repeat.
    if (block.m_nFlow != eFlowBreak && (flow == eFlowWhile || block.m_nFlow != eFlowContinue))
        block.m_nFlow = int32_t(flow);
    if (!m_FileState.m_pScriptFile)
        return 17;
    if (long e = m_FileState.m_pScriptFile->SetFilePos(block.m_nResumePos))
        return e;
    call.m_nLineNumber = block.m_nResumeLine - 1;
    m_csLine = gCString();
    return 2;
}

// Each pass reads the whole header. For "for (i = 0; i < 2; ++i)" the first pass runs i = 0, skips
// ++i and tests 0 < 2; the second skips i = 0, runs ++i and tests 1 < 2; the third tests 2 < 2,
// fails and skips the body.
long CScriptManager::ProcessFor(long previous, int64_t keywordPos)
{
    CCallState& call = m_FileState.m_CallState;
    const int32_t line = call.m_nLineNumber;
    Drop(m_csLine, 3);
    if (!Take(m_csLine, u'('))
        return 6;
    // These three marks mean the header has been entered before, so the initializer must not run
    // again.
    const bool reentry = previous == eFlowFor || previous == eFlowBreak || previous == eFlowContinue;
    if (reentry)
    {
        if (long r = SkipStatement(0))
            return r;
    }
    else
    {
        if (!Take(m_csLine, u';'))
        {
            const long r = ProcessLine();
            if (r != 0 && r != 2)
                return r;
            (void)Take(m_csLine, u';');
        }
        call.m_CurrentBlock.m_nFlow = eFlowFor;
        call.m_CurrentBlock.m_nResumePos = keywordPos;
        call.m_CurrentBlock.m_nResumeLine = line;
    }
    // The condition is copied because it stands before the step in the text but must be evaluated
    // after it.
    gCString condition = m_csLine;
    if (long r = SkipStatement(1))
        return r;
    (void)Take(m_csLine, u';');
    if (!reentry || previous == eFlowBreak)
    {
        if (long r = SkipStatement(1))
            return r;
    }
    else
    {
        // The step runs in a block of its own, so that flow marks it sets do not land on the
        // loop's block.
        if (long r = call.PushBlock(gCString()))
            return r;
        const long r = StartsWith(m_csLine, u")") ? 2 : ProcessLine();
        call.PopBlock();
        if (r != 0 && r != 2)
            return r;
    }
    bool truth = false;
    {
        CRunContext run(*this);
        long flag = 0;
        condition.TrimLeft(Blanks());
        // An empty condition counts as true, so "for (;;)" runs until something leaves it.
        if (!StartsWith(condition, u";"))
        {
            if (long r = CVariable::ExtractFlag(flag, condition, run.m_Context))
                return r;
        }
        else
            flag = 1;
        // After a break the condition is still evaluated, but its result no longer counts.
        truth = flag != 0 && previous != eFlowBreak;
    }
    if (truth)
    {
        call.m_CurrentBlock.m_nFlow = eFlowFor;
        call.m_CurrentBlock.m_nResumePos = keywordPos;
        // Clearing the mark matters: a leftover eFlowFor would make a for that follows look like a
        // repeat and lose its initializer.
        call.m_CurrentBlock.m_nResumeLine = line;
    }
    else
        call.m_CurrentBlock.m_nFlow = eFlowNone;
    if (!Take(m_csLine, u')'))
        return 6;
    bool braced = false;
    if (long r = FindBody(braced))
        return r;
    return EnterLoopBody(braced, truth, eFlowFor);
}

long CScriptManager::ProcessBreak(long flow)
{
    CCallState& call = m_FileState.m_CallState;
    RemoveFirstWordFromCommandString();
    // Searches outward from the innermost saved block. An eFlowCall block marks the edge of a
    // function, so a break inside a function cannot end a loop of its caller.
    const bool ok = [&] {
        for (auto it = call.m_aBlocks.rbegin(); it != call.m_aBlocks.rend(); ++it)
        {
            if (it->m_nFlow == eFlowFor || it->m_nFlow == eFlowWhile)
                return true;
            if (it->m_nFlow == eFlowCall)
                return false;
        }
        return false;
    }();
    if (!ok)
    {
        // The statement goes with its report, so that it does not come
        // back.
        (void)Take(m_csLine, u';');
        ReportScriptError(ScriptStrings::Text(ScriptStrings::kUnexpectedBlockEnd));
        return 4;
    }
    // Closes the blocks between the statement and its loop, so that the mark lands on the loop's
    // own block. The search above guarantees that there is one to stop at.
    while (call.m_CurrentBlock.m_nFlow != eFlowFor && call.m_CurrentBlock.m_nFlow != eFlowWhile)
        if (long r = PopBlock())
            return r;
    call.m_CurrentBlock.m_nFlow = int32_t(flow);
    m_csLine = gCString();
    return 2;
}

long CScriptManager::ProcessReturn()
{
    Drop(m_csLine, 6);
    // The value is evaluated before anything is unwound, while the function's own state is still
    // current. A bare return leaves it null.
    std::unique_ptr<CVariable> value;
    if (!m_csLine.IsEmpty() && m_csLine[0] != u';' && m_csLine[0] != u'\\')
    {
        CRunContext run(*this);
        if (long r = CVariable::Evaluate(value, m_csLine, run.m_Context))
            return r;
    }
    CCallState& call = m_FileState.m_CallState;
    bool inCall = false;
    for (const CBlockState& block : call.m_aBlocks)
        inCall = inCall || block.m_nFlow == eFlowCall;
    // Both are needed: the call block ends the unwinding loop below, and the saved call state is
    // what EndCall goes back to.
    if (!inCall || m_FileState.m_aCallStack.empty())
    {
        (void)Take(m_csLine, u';');
        ReportScriptError(ScriptStrings::Text(ScriptStrings::kUnexpectedBlockEnd));
        return 4;
    }
    if (call.m_ppReturnValue)
    {
        *call.m_ppReturnValue = std::move(value);
        // Ownership has passed to the receiver, and clearing the pointer prevents a second write
        // through it.
        call.m_ppReturnValue = nullptr;
    }
    while (call.m_CurrentBlock.m_nFlow != eFlowCall)
        call.PopBlock();
    if (!m_FileState.m_pScriptFile)
        return 17;
    // The resume position must be used before EndCall, which replaces the call state that holds
    // it.
    if (long r = m_FileState.m_pScriptFile->SetFilePos(call.m_CurrentBlock.m_nResumePos))
        return r;
    (void)EndCall();
    return 0;
}

// Restores the caller: its state, the rest of the line behind the call and its line number. The
// number is read before PopBlock because it lives in the block being removed.
long CScriptManager::EndCall()
{
    m_FileState.PopCallState();
    CCallState& call = m_FileState.m_CallState;
    m_csLine = call.m_csCallerRest;
    call.m_csCallerRest = gCString();
    const int32_t line = call.m_CurrentBlock.m_nResumeLine;
    // The call's parameter block.
    call.PopBlock();
    call.m_nLineNumber = line;
    return 2;
}

// Skips to the brace that closes the block and leaves the text behind it in m_csLine. The argument
// opened says how many opening braces are already consumed; with 0 the block's own brace must come
// next. From 1, "a { b } } else c" takes the depth to 2, 1 and 0 and leaves " else c". If the text
// ends first, the report names the line where skipping began and the result is 0.
long CScriptManager::SkipBlock(long opened)
{
    const long line = m_FileState.m_CallState.m_nLineNumber;
    const gCString lineText = m_csRawLine;
    m_nSkipDepth = int32_t(opened);
    if (!opened)
    {
        if (long r = FindNextNonSpaceChar())
            return r;
        if (m_csLine.IsEmpty() || m_csLine[0] != u'{')
            return 6;
        Drop(m_csLine, 1);
        m_nSkipDepth = 1;
    }
    while (m_nSkipDepth >= 1)
    {
        const long r = FindNextNonSpaceChar();
        if ((r != 0 && r != 2) || m_csLine.IsEmpty())
        {
            (void)ReportCancel(ScriptStrings::Text(ScriptStrings::kBlockNotClosed), line, lineText);
            return 0;
        }
        bool lineDone = false;
        for (long k = 0; k < m_csLine.GetLength() && !lineDone; ++k)
        {
            const char16_t c = m_csLine[k];
            if (c == u'"')
            {
                // Braces inside quoted strings must not count. A string left open ends the scan of
                // this line.
                const long end = QuoteEnd(m_csLine, k);
                if (end < 0)
                    lineDone = true;
                k = end;
            }
            else if (c == u'/' && k + 1 < m_csLine.GetLength() && m_csLine[k + 1] == u'/')
                lineDone = true;
            else if (c == u'/' && k + 1 < m_csLine.GetLength() && m_csLine[k + 1] == u'*')
            {
                Drop(m_csLine, k + 2);
                if (long e = SkipCommentBlock())
                    return e;
                // The comment's removal changed the line, so the scan restarts; the loop's
                // increment turns -1 into 0.
                k = -1;
            }
            else if (c == u'{')
                ++m_nSkipDepth;
            else if (c == u'}' && --m_nSkipDepth == 0)
            {
                Drop(m_csLine, k + 1);
                return 0;
            }
        }
        m_csLine = gCString();
    }
    return 0;
}

// Passes over one statement including its semicolon, or over a braced block if a brace comes
// first. With inHeader set it also stops at the parenthesis that closes a for header and leaves it
// in place: "i += f(2)) x;" becomes ") x;", as the inner pair only raises and lowers depth.
long CScriptManager::SkipStatement(long inHeader)
{
    const long line = m_FileState.m_CallState.m_nLineNumber;
    const gCString lineText = m_csRawLine;
    if (long r = FindNextNonSpaceChar())
        return r;
    if (m_csLine.IsEmpty())
    {
        (void)ReportCancel(ScriptStrings::Text(ScriptStrings::kNothingDone), line, lineText);
        return 0;
    }
    long depth = 0;
    for (long k = 0; k < m_csLine.GetLength(); ++k)
    {
        const char16_t c = m_csLine[k];
        if (c == u';')
        {
            Drop(m_csLine, k + 1);
            return 0;
        }
        if (c == u'"')
        {
            const long end = QuoteEnd(m_csLine, k);
            if (end < 0)
                break;
            k = end;
        }
        else if (c == u'/' && k + 1 < m_csLine.GetLength() && m_csLine[k + 1] == u'/')
            break;
        else if (c == u'/' && k + 1 < m_csLine.GetLength() && m_csLine[k + 1] == u'*')
        {
            Drop(m_csLine, k + 2);
            if (long e = SkipCommentBlock())
                return e;
            k = -1;
        }
        else if (c == u'{')
        {
            // The brace stays at the front of the line because SkipBlock(0) expects to take it
            // itself.
            m_csLine = m_csLine.GetClipLeft(k);
            return SkipBlock(0);
        }
        else if (inHeader && c == u'(')
            ++depth;
        else if (inHeader && c == u')')
        {
            if (depth > 0)
                --depth;
            else
            {
                m_csLine = m_csLine.GetClipLeft(k);
                return 0;
            }
        }
    }
    // Without a terminator the statement ends with its line, so the remainder is dropped and this
    // still counts as success.
    m_csLine = gCString();
    return 0;
}
