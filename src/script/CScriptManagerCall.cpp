/*
 * Declares script variables and runs script functions by moving the read position within the
 * script file. A call jumps to the definition, binds the arguments as variables of a new block,
 * and pushes a call state for the body. A value call is then driven to its end by a loop here,
 * while a prepared call by itself just leaves the reader at the body. The way back depends on what
 * was stored before the push: the resume position and line in the parameter block, and the rest of
 * the calling line in m_csCallerRest. Leaving a nested script file and reporting a cancelled
 * script are handled here too.
 */
#include "CScriptManager.h"

#include "CFileVariable.h"
#include "CFlagArrayVariable.h"
#include "CFlagVariable.h"
#include "CIntArrayVariable.h"
#include "CIntVariable.h"
#include "CRealArrayVariable.h"
#include "CRealVariable.h"
#include "CScriptRunContext.h"
#include "CStringArrayVariable.h"
#include "CStringVariable.h"
#include "ScriptStrings.h"
#include "ScriptText.h"
#include "gCAppUtils.h"
#include "gCErrors.h"

using CScriptVarDef::CVariable;
using ScriptText::Blanks;
using ScriptText::Drop;
using ScriptText::StartsWith;
using ScriptText::Take;

namespace
{
// A new variable of the kind; null for a kind a script cannot declare.
std::unique_ptr<CVariable> MakeVariable(long type, const gCString& name)
{
    switch (type)
    {
    case CScriptVarDef::eVarReal:
        return std::make_unique<CScriptVarDef::CRealVariable>(name);
    case CScriptVarDef::eVarInt:
        return std::make_unique<CScriptVarDef::CIntVariable>(name);
    case CScriptVarDef::eVarString:
        return std::make_unique<CScriptVarDef::CStringVariable>(name, gCString());
    case CScriptVarDef::eVarFlag:
        return std::make_unique<CScriptVarDef::CFlagVariable>(name);
    case CScriptVarDef::eVarFile:
        return std::make_unique<CScriptVarDef::CFileVariable>(name);
    case CScriptVarDef::eVarRealArray:
        return std::make_unique<CScriptVarDef::CRealArrayVariable>(name);
    case CScriptVarDef::eVarIntArray:
        return std::make_unique<CScriptVarDef::CIntArrayVariable>(name);
    case CScriptVarDef::eVarStringArray:
        return std::make_unique<CScriptVarDef::CStringArrayVariable>(name);
    case CScriptVarDef::eVarFlagArray:
        return std::make_unique<CScriptVarDef::CFlagArrayVariable>(name);
    default:
        return nullptr;
    }
}
} // namespace

// Serves declarations and parameters alike; a parameter is told by its initial value. Without one,
// and with no block bits set beyond kBlockEvents, a "(" in the line makes it a candidate for a
// function definition.
long CScriptManager::AddVarDef(long type, CVariable* initial)
{
    const int32_t id = CurrentBlockID();
    // A parameter is never a function definition.
    if (!initial && (id & ~kBlockEvents) == 0 && m_csRawLine.Find(gCString(u"(")) >= 0)
    {
        if (type == CScriptVarDef::eVarFile)
        {
            ReportError(6, m_csRawLine + ScriptStrings::Text(ScriptStrings::kFunctionTypeInvalid));
            return 6;
        }
        // Characters are two bytes in the file: text starting at byte 100 with "(" at index 9
        // gives 118. PrepareFunctionCall seeks there and expects "(" as the first character.
        const int64_t start = m_nLineTextPos + 2 * int64_t(m_csRawLine.Find(gCString(u"(")));
        const long r = m_FileState.m_Functions.Add(type, m_csLine, start, m_FileState.m_CallState.m_nLineNumber);
        if (r == 0)
        {
            // The body runs when the function is called.
            const long close = m_csLine.Find(gCString(u")"));
            if (close < 0)
                return 6;
            Drop(m_csLine, close + 1);
            return SkipStatement(0);
        }
        // 2 is the one failure that does not end here: the line goes on as a plain variable
        // declaration.
        if (r != 2)
            return r;
    }
    if (long r = DeclareVariable(type, m_csLine, initial))
        return r;
    m_csLine.TrimLeft(Blanks());
    return 0;
}

// Takes the name off the declaration and leaves the rest to the caller: "count=5" gives the name
// "count" and leaves "=5". Without a reserved character the whole text is the name.
long CScriptManager::DeclareVariable(long type, gCString& declaration, CVariable* initial)
{
    CBlockState& block = m_FileState.m_CallState.m_CurrentBlock;
    // The prefix alone decides the owner: "global_" names go to the shared list, others to the
    // current block.
    CScriptVarList& target = StartsWith(declaration, u"global_") ? m_Globals : *block.m_pVars;
    long end = CScriptVarDef::FindReserved(declaration);
    if (end < 0)
        end = declaration.GetLength();
    const gCString name = declaration.GetLeft(end);
    if (name.IsEmpty())
        return 6;
    Drop(declaration, end);
    // Built before the lookup so that its type can be compared with a variable already held; in
    // that case the new one is discarded.
    std::unique_ptr<CVariable> made = MakeVariable(type, name);
    if (!made)
        return 6;
    bool shared = false;
    if (type == CScriptVarDef::eVarFile)
    {
        auto& file = static_cast<CScriptVarDef::CFileVariable&>(*made);
        if (initial && initial->m_nType == CScriptVarDef::eVarFile)
        {
            // The caller's file, open as it is; the caller closes it.
            file.m_pFile = static_cast<CScriptVarDef::CFileVariable*>(initial)->m_pFile;
            // Keeps the assignment at the end from running on a file that already shares the
            // caller's handle.
            shared = true;
        }
        else if (long r = file.Init())
            return r;
    }
    CVariable* variable = target.Find(name);
    if (variable)
    {
        // Only the globals take a name again; the one held stays.
        if (&target != &m_Globals || variable->m_nType != made->m_nType)
            return 5;
    }
    else
    {
        // The raw pointer is taken before the move, which leaves made empty; from then on the list
        // owns the variable.
        variable = made.get();
        if (long r = target.Add(std::move(made)))
            return r;
    }
    CRunContext run(*this);
    // A written value wins over the initial one. A global declared again with "=3" is set to 3,
    // and without "=" it keeps what it holds.
    if (StartsWith(declaration, u"="))
        return variable->Set(declaration, run.m_Context);
    if (initial && !shared)
    {
        CVariable::COperateResult result = variable->Operate(CVariable::kOpAssign, initial);
        if (!result.m_fSelf)
            return 6;
    }
    return 0;
}

// Sets the reader at the start of a function's body, with the parameters bound. On success the
// file stands inside the body and two levels have been added: the parameter block in the caller's
// state, and a new call state with the body's block. On failure the caller's position, line number
// and texts are put back.
long CScriptManager::PrepareFunctionCall(const CScriptVarDef::CFunction& function,
                                         std::vector<std::unique_ptr<CVariable>>& incoming)
{
    // The arguments are this call's, whatever happens.
    std::vector<std::unique_ptr<CVariable>> arguments = std::move(incoming);
    incoming.clear();
    CCallState& call = m_FileState.m_CallState;
    gCFile* file = m_FileState.m_pScriptFile.get();
    if (!file || !file->IsOpen())
        return 17;
    const int32_t callerLine = call.m_nLineNumber;
    const gCString callerText = m_csRawLine, callerRest = m_csLine;
    const int64_t returnPos = file->GetFilePos();
    // The failure path pops blocks down to this depth, which removes the parameter block if it was
    // already pushed.
    const size_t depth = call.m_aBlocks.size();
    auto fail = [&](long code) {
        while (call.m_aBlocks.size() > depth)
            call.PopBlock();
        (void)file->SetFilePos(returnPos); // back where the caller reads
        call.m_nLineNumber = callerLine;
        m_csRawLine = callerText;
        m_csLine = callerRest;
        call.m_csCallerRest = gCString();
        return code;
    };
    if (long r = file->SetFilePos(function.m_nStartPos))
        return fail(r);
    call.m_nLineNumber = function.m_nDefLine - 1;
    call.m_csCallerRest = callerRest;
    m_csLine = gCString();
    if (long r = ReadLine())
        return fail(r);
    if (m_csLine.IsEmpty() || m_csLine[0] != u'(')
        return fail(6);
    Drop(m_csLine, 1);
    if (long r = call.PushBlock(gCString()))
        return fail(r);
    // The blank ends each keyword, so "int " does not match "intarray " and the order of the rows
    // does not matter. The numbers are the variable kinds that MakeVariable switches on.
    static const struct
    {
        const char16_t* m_pszText;
        long m_nType;
    } kParameterTypes[] = {
        {u"string ", 3},     {u"real ", 1},       {u"int ", 2},       {u"flag ", 4},
        {u"stringarray ", 9}, {u"realarray ", 7}, {u"intarray ", 8}, {u"flagarray ", 10},
        {u"file ", 6},
    };
    size_t next = 0;
    while (m_csLine.IsEmpty() || m_csLine[0] != u')')
    {
        // An empty line here means the list has no ")" on its line; a parameter without an
        // argument left fails as well.
        if (next >= arguments.size() || m_csLine.IsEmpty())
            return fail(6);
        long type = -1;
        for (const auto& keyword : kParameterTypes)
            if (StartsWith(m_csLine, keyword.m_pszText))
            {
                type = keyword.m_nType;
                Drop(m_csLine, long(std::char_traits<char16_t>::length(keyword.m_pszText)));
                break;
            }
        if (type < 0)
            return fail(6);
        // Arguments are matched by position. Handing one over as the initial value also keeps
        // AddVarDef from looking for a function definition.
        if (AddVarDef(type, arguments[next++].get()))
            return fail(6);
        if (!m_csLine.IsEmpty() && m_csLine[0] == u',')
        {
            Drop(m_csLine, 1);
            // The parameter list ends on the definition's line.
            if (m_csLine.IsEmpty())
                return fail(6);
        }
    }
    Drop(m_csLine, 1);
    // Stored in the parameter block while the caller's state is still current, so the push below
    // puts it away with that state and the return finds it there.
    call.m_CurrentBlock.m_nResumePos = returnPos;
    call.m_CurrentBlock.m_nResumeLine = callerLine;
    if (FindNextNonSpaceChar() || m_csLine.IsEmpty() || m_csLine[0] != u'{')
        return fail(6);
    Drop(m_csLine, 1);
    if (long r = m_FileState.PushCallState())
        return fail(r);
    CCallState& callee = m_FileState.m_CallState;
    // Marks the lowest block of the callee. The body's block goes on top of it, so when the body's
    // "}" pops that one, this mark shows that the function ended without a return.
    callee.m_CurrentBlock.m_nFlow = eFlowCall;
    // A call statement wants no value; a value call sets its slot itself.
    callee.m_ppReturnValue = nullptr;
    // Cleared in the callee alone; the caller's saved state keeps its text for the way back.
    callee.m_csCallerRest = gCString();
    if (long r = callee.PushBlock(gCString()))
    {
        // Must come before fail: call refers to m_FileState.m_CallState, which is the callee's
        // state until this pop, and fail would otherwise restore the caller's values into it.
        m_FileState.PopCallState();
        return fail(r);
    }
    callee.m_CurrentBlock.m_nOpenLine = callee.m_nLineNumber;
    return 0;
}

// Empties the slot first, so an old value cannot pass for the function's result.
long CScriptManager::EvaluateValueFunction(const CScriptVarDef::CFunction& function,
                                           std::unique_ptr<CVariable>& value,
                                           std::vector<std::unique_ptr<CVariable>>& arguments)
{
    value.reset();
    if (long r = PrepareFunctionCall(function, arguments))
        return r;
    // Set after the preparation, which clears the slot pointer for the new call.
    m_FileState.m_CallState.m_ppReturnValue = &value;
    return ExecuteValueFunction(value);
}

// Needs a call just prepared by PrepareFunctionCall. It reads and processes lines until that call
// is gone, and answers 6 when the function ended without giving a value.
long CScriptManager::ExecuteValueFunction(std::unique_ptr<CVariable>& value)
{
    // The depth with this call running. If it is 1, a nested call raises it to 2 and brings it
    // back to 1, and the return of this call lowers it to 0.
    const size_t calls = m_FileState.m_aCallStack.size();
    for (;;)
    {
        long r = 0;
        // A line may hold several statements, so the next one is read when the current one is used
        // up.
        if (m_csLine.IsEmpty())
            r = ReadLine();
        if (r == 0)
            r = ProcessLine();
        CCallState& call = m_FileState.m_CallState;
        // The body's "}" reached without return: back at the caller.
        if (m_FileState.m_aCallStack.size() == calls && call.m_CurrentBlock.m_nFlow == eFlowCall)
        {
            m_FileState.PopCallState();
            CCallState& caller = m_FileState.m_CallState;
            m_csLine = caller.m_csCallerRest;
            caller.m_csCallerRest = gCString();
            // Read before PopBlock, which takes away the parameter block that holds it.
            const int32_t line = caller.m_CurrentBlock.m_nResumeLine;
            caller.PopBlock();
            caller.m_nLineNumber = line;
            return value ? 0 : 6;
        }
        // A return has stored the value and brought the caller back.
        if (m_FileState.m_aCallStack.size() < calls)
            return value ? 0 : 6;
        // 0 and 2 keep the loop going; any other result abandons the call with those nested in it.
        // With calls at 1 and the stack at 3, three pops bring back the caller.
        if (r != 0 && r != 2)
        {
            // The caller is back, its line and place as they were, so
            // that nothing of the abandoned call stays behind.
            while (m_FileState.m_aCallStack.size() >= calls)
                m_FileState.PopCallState();
            CCallState& caller = m_FileState.m_CallState;
            m_csLine = caller.m_csCallerRest;
            caller.m_csCallerRest = gCString();
            // A copy, because the resume line and position are needed after the pop has replaced
            // the current block.
            const CBlockState parameters = caller.m_CurrentBlock;
            caller.PopBlock();
            caller.m_nLineNumber = parameters.m_nResumeLine;
            if (m_FileState.m_pScriptFile)
                (void)m_FileState.m_pScriptFile->SetFilePos(parameters.m_nResumePos); // the failure is told already
            if (m_nScriptState != kStatePlaybackPaused)
                SetScriptState(kStatePlaybackPaused);
            return r;
        }
    }
}

// Goes back to the script that was being read before the current one. With no such script it does
// nothing and answers 0.
long CScriptManager::PopFile()
{
    if (m_aFileStack.empty())
        return 0;
    // Acts on the current file state, so it has to run before that state is overwritten by the one
    // from the stack.
    CloseScriptFile();
    m_FileState = std::move(m_aFileStack.back());
    m_aFileStack.pop_back();
    return 0;
}

// Shows where a script stopped, as file, line number and line text with the message below if there
// is one, and then brings the manager to idle. It answers 0 in every case.
long CScriptManager::ReportCancel(const gCString& message, long line, const gCString& lineText)
{
    gCString text = m_FileState.m_pScriptFileRef ? m_FileState.m_pScriptFileRef->FileReference() : gCString();
    text += u"\n\r";
    text += ScriptStrings::Text(ScriptStrings::kErrorPlace, 0);
    text += line;
    text += ScriptStrings::Text(ScriptStrings::kErrorPlace, 1);
    text += lineText;
    if (!message.IsEmpty())
    {
        text += u"\n\r";
        text += message;
    }
    (void)gMessageBox(text,
                      ScriptStrings::Text(ScriptStrings::kCancelTitle)); // one button, no answer
    ResetStrokeTempVariables();
    // The state is set just when it changes; an idle manager is left alone.
    if (m_nScriptState != kStateIdle)
        SetScriptState(kStateIdle);
    return 0;
}
