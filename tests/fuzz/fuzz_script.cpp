// The script language as the interpreter runs it, one statement a line: a
// line that begins with a variable's name assigns it, steps it or calls a
// member (a file's open, read and write, a string's or an array's
// functions); any other line is evaluated as an expression (arithmetic,
// string literals with their escapes and "%%" names, the system value and
// file functions). The input is script text: UTF-16 after a byte-order
// mark, as the recorder writes it, else 8-bit text.
//
// The file functions run in the scratch folder of ScriptFuzzSandbox.h, whose
// path the string "scratch" holds. Each
// input runs at most kMaxStatements statements, and stops once its
// variables hold more than kMaxUnits units of text, so that neither a long
// script nor a doubling string is a timeout.
#include <string>
#include <vector>

#include "CFileVariable.h"
#include "CFlagArrayVariable.h"
#include "CFlagVariable.h"
#include "CIntArrayVariable.h"
#include "CIntVariable.h"
#include "CRealArrayVariable.h"
#include "CRealVariable.h"
#include "CScriptFileConsent.h"
#include "CScriptFuncList.h"
#include "CScriptSysFunc.h"
#include "CScriptVarList.h"
#include "CStringArrayVariable.h"
#include "CStringVariable.h"
#include "CVariable.h"
#include "FuzzSupport.h"
#include "ScriptFuzzSandbox.h"

// Stand-in: no manager runs the script, so the system values answer the
// state a run starts with.
CScriptManager* CScriptSysFunc::Manager(CScriptVarDef::CContext&)
{
    return nullptr;
}

using namespace ScriptFuzz;

namespace ScriptFuzz
{
constexpr int kMaxStatements = 256;
constexpr long kMaxUnits = 1L << 20;

gCString Units(const std::string& text)
{
    return gCString(text.c_str());
}

// The variables a statement may name, made anew for each input.
void Declare(CScriptVarList& locals)
{
    using namespace CScriptVarDef;
    const gCString box = Units(Box());
    (void)locals.Add(std::make_unique<CStringVariable>(gCString(u"scratch"), box));
    (void)locals.Add(std::make_unique<CStringVariable>(gCString(u"s"), gCString(u"text")));
    (void)locals.Add(std::make_unique<CIntVariable>(gCString(u"i"), 7));
    (void)locals.Add(std::make_unique<CRealVariable>(gCString(u"r"), 0.5f));
    (void)locals.Add(std::make_unique<CFlagVariable>(gCString(u"b"), 1));
    for (const char16_t* name : {u"f", u"g"})
    {
        // As a declaration makes one: with its file object.
        auto file = std::make_unique<CFileVariable>(gCString(name));
        if (file->Init())
            std::abort();
        (void)locals.Add(std::move(file));
    }
    (void)locals.Add(std::make_unique<CIntArrayVariable>(gCString(u"ai")));
    (void)locals.Add(std::make_unique<CRealArrayVariable>(gCString(u"ar")));
    (void)locals.Add(std::make_unique<CStringArrayVariable>(gCString(u"as")));
    (void)locals.Add(std::make_unique<CFlagArrayVariable>(gCString(u"ab")));
}

// The variables whose text HeldUnits counts, found once an input: a
// statement assigns them but never removes one, and looking the three up by
// name before every statement was a good part of a short statement's time.
struct SHeldText
{
    explicit SHeldText(CScriptVarList& locals)
        : pText(static_cast<CScriptVarDef::CStringVariable*>(locals.Find(gCString(u"s")))),
          pScratch(static_cast<CScriptVarDef::CStringVariable*>(locals.Find(gCString(u"scratch")))),
          pTexts(static_cast<CScriptVarDef::CStringArrayVariable*>(locals.Find(gCString(u"as"))))
    {
    }
    CScriptVarDef::CStringVariable* pText;
    CScriptVarDef::CStringVariable* pScratch;
    CScriptVarDef::CStringArrayVariable* pTexts;
};

// Units of text the variables hold, a string array's elements included.
long HeldUnits(const SHeldText& held)
{
    long units = 0;
    if (held.pText)
        units += held.pText->m_csValue.GetLength();
    if (held.pScratch)
        units += held.pScratch->m_csValue.GetLength();
    if (held.pTexts)
        for (const gCString& element : held.pTexts->m_aValues)
            units += element.GetLength() + 1;
    return units;
}

// One statement as the interpreter reads it.
void RunStatement(gCString line, CScriptVarDef::CContext& context)
{
    using namespace CScriptVarDef;
    TrimBlanks(line);
    long end = FindReserved(line);
    if (end < 0)
        end = line.GetLength();
    const gCString name = line.GetLeft(end);
    std::unique_ptr<CVariable> result;
    if (CVariable* variable = name.IsEmpty() ? nullptr : LocateVariable(name, context))
    {
        line = line.GetClipLeft(end);
        if (!line.IsEmpty() && line[0] == u'.')
        {
            line = line.GetClipLeft(1);
            (void)variable->EvaluateVarMember(result, line, context);
            return;
        }
        if (!line.IsEmpty() && line[0] == u'[')
        {
            line = line.GetClipLeft(1);
            uint32_t index = 0;
            if (CVariable::ExtractInt(index, line, context) || line.IsEmpty() || line[0] != u']')
                return;
            line = line.GetClipLeft(1);
            (void)variable->EvaluateArrayMember(index, line, context);
            return;
        }
        (void)variable->Evaluate(line, context);
        return;
    }
    (void)CVariable::Evaluate(result, line, context);
}

std::vector<gCString> Lines(const uint8_t* data, size_t size)
{
    gCString text;
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE)
        text = TextOf(data + 2, size - 2);
    else
        text = Units(std::string(reinterpret_cast<const char*>(data), size).c_str());
    std::vector<gCString> lines;
    long start = 0;
    // Only the first kMaxStatements lines run: the rest is not split. The
    // units are read straight from the buffer, as every unit of every input
    // passes here.
    const char16_t* units = text.c_str();
    const long length = text.GetLength();
    for (long k = 0; k <= length && lines.size() < size_t(kMaxStatements); ++k)
        if (k == length || units[k] == u'\n' || units[k] == u'\r')
        {
            if (k > start)
                lines.push_back(text.GetMid(start, k - start));
            start = k + 1;
        }
    return lines;
}
} // namespace ScriptFuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    MakeScratch();
    AllowFindings(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzApp app;
    app.m_Alerts.Clear();
    FreshBox();
    const std::vector<gCString> lines = Lines(data, size);
    {
        CScriptVarList locals;
        CScriptVarList globals(true);
        CScriptFuncList functions;
        CScriptFileConsent consent(gCString(u"fuzz"));
        Declare(locals);
        const SHeldText held(locals);
        CScriptVarDef::CContext context{locals, nullptr, globals, functions, &consent};
        Guard(true);
        int statements = 0;
        for (const gCString& line : lines)
        {
            if (++statements > kMaxStatements || HeldUnits(held) > kMaxUnits)
                break;
            RunStatement(line, context);
            app.m_Alerts.Clear();
        }
        // The files close as the variables go.
    }
    Guard(false);
    CheckNothingOutside();
    return 0;
}
