// Script files as the player reads them before and while it plays: lines
// found from the file's bytes as the line reader finds them (byte-order
// marks, CR LF, UTF-16), comments, block tags, the keyed lines of the
// Version and Header blocks, whose values go through every field extractor
// (literals or expressions of the script language), and the binary data
// blocks that follow a "{", gathered up to the file's length.
//
// What was read is written again and must read back the same: a quoted
// text escaped as the recorder escapes it gives the text again, and the
// bytes of a data block written as the recorder writes them give the bytes
// again. Expressions can call the file functions, so the target runs in the
// scratch folder of ScriptFuzzSandbox.h.
#include <cstring>
#include <vector>

#include "CScriptFileConsent.h"
#include "CScriptFuncList.h"
#include "CScriptSysFunc.h"
#include "CScriptVarList.h"
#include "FuzzSupport.h"
#include "ScriptFuzzSandbox.h"
#include "ScriptReading.h"

// Stand-in: no manager runs the script.
CScriptManager* CScriptSysFunc::Manager(CScriptVarDef::CContext&)
{
    return nullptr;
}

using namespace ScriptFuzz;

namespace ScriptLinesFuzz
{
constexpr int kMaxLines = 4096;

bool StartsWith(const gCString& text, const char16_t* prefix)
{
    const long n = long(std::char_traits<char16_t>::length(prefix));
    return text.GetLength() >= n && std::memcmp(text.c_str(), prefix, size_t(n) * 2) == 0;
}

// Every extractor over the value; a quoted text read must read back the
// same once escaped.
void Fields(const gCString& value, CScriptVarDef::CContext& context)
{
    using namespace ScriptReading;
    long integer = 0;
    uint32_t word = 0;
    float real = 0;
    long flag = 0;
    gCRPoint rpoint;
    gCPoint point;
    C3RPoint rpoint3;
    C3Point point3;
    gCRRect rrect;
    gCRect rect;
    (void)ExtractInt(integer, value, 0, context);
    (void)ExtractInt(word, value, 0, context);
    (void)ExtractReal(real, value, 0, context);
    (void)ExtractFlag(flag, value, 0, context);
    (void)ExtractPoint(rpoint, value, 0, context);
    (void)ExtractPoint(point, value, 0, context);
    (void)ExtractPoint3D(rpoint3, value, 0, context);
    (void)ExtractPoint3D(point3, value, 0, context);
    (void)ExtractRect(rrect, value, 0, context);
    (void)ExtractRect(rect, value, 0, context);
    gCString text;
    if (ExtractString(text, value, 0, context))
        return;
    gCString escaped = text;
    RemoveEscapes(escaped);
    const gCString quoted = gCString(u"\"") + escaped + u"\"";
    gCString again;
    if (ExtractString(again, quoted, 0, context) || !(again == text))
    {
        std::fprintf(stderr, "an escaped text did not read back\n");
        std::abort();
    }
}

// The bytes written as data lines and read again.
void RoundTrip(const CMemBlock& data, uint64_t count)
{
    std::vector<char16_t> units;
    ScriptReading::AppendBinaryLines(units, data.m_pData, count);
    CMemBlock again;
    uint64_t read = 0;
    long start = 0;
    for (size_t k = 0; k < units.size(); ++k)
        if (units[k] == u'\n')
        {
            gCString line;
            line.CopySystemString(units.data() + start, long(k) - start);
            line.TrimLeft(gCString(u"\t \n\r"));
            if (ScriptReading::DecodeBinaryLine(line, again, read, count) != 2)
                std::abort();
            start = long(k) + 1;
        }
    if (read != count || (count && std::memcmp(again.m_pData, data.m_pData, size_t(count)) != 0))
    {
        std::fprintf(stderr, "binary data did not read back\n");
        std::abort();
    }
}

void Read(gCFile& file, CScriptVarDef::CContext& context)
{
    const gCString blanks(u"\t \n\r");
    const int64_t length = file.Length();
    bool inComment = false;
    bool inData = false;
    CMemBlock data;
    uint64_t count = 0;
    uint64_t limit = 0;
    for (int lines = 0; lines < kMaxLines; ++lines)
    {
        const int64_t start = file.GetFilePos();
        (void)ScriptReading::TextStart(file, start);
        if (file.FileEnd())
            return;
        gCString line;
        if (file.ReadString2(line))
            return;
        line.TrimLeft(blanks);
        if (inData)
        {
            const long r = ScriptReading::DecodeBinaryLine(line, data, count, limit);
            if (r == 2 && !line.IsEmpty())
            {
                RoundTrip(data, count);
                inData = false;
            }
            else if (r != 2)
                inData = false;
            continue;
        }
        if (inComment)
        {
            const long end = line.Find(gCString(u"*/"));
            if (end < 0)
                continue;
            inComment = false;
            line = line.GetClipLeft(end + 2);
            line.TrimLeft(blanks);
        }
        if (line.IsEmpty() || StartsWith(line, u"//") || StartsWith(line, u"<"))
            continue;
        if (StartsWith(line, u"/*"))
        {
            inComment = line.Find(gCString(u"*/"), 2) < 0;
            continue;
        }
        const long colon = line.Find(gCString(u":"));
        if (colon < 0)
            continue;
        gCString value = line.GetClipLeft(colon + 1);
        value.TrimLeft(blanks);
        if (StartsWith(value, u"{"))
        {
            inData = true;
            count = 0;
            (void)data.Resize(0, 0);
            limit = uint64_t(length > start ? length - start : 0);
            continue;
        }
        Fields(value, context);
    }
}
} // namespace ScriptLinesFuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    MakeScratch();
    AllowFindings(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzApp app;
    static CFuzzFile input;
    app.m_Alerts.Clear();
    FreshBox();
    gCFile file;
    if (input.Open(file, data, size))
        return 0;
    {
        CScriptVarList locals;
        CScriptVarList globals(true);
        CScriptFuncList functions;
        CScriptFileConsent consent(gCString(u"fuzz"));
        CScriptVarDef::CContext context{locals, nullptr, globals, functions, &consent};
        Guard(true);
        ScriptLinesFuzz::Read(file, context);
        Guard(false);
    }
    (void)file.Close();
    CheckNothingOutside();
    return 0;
}
