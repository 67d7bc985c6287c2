/*
 * Turns a string script into a string-table file and, if the script asks for it, a C++ header of
 * ids. ParseFile reads the listing of fixed ids first, then the settings, which open the files,
 * and then sends each string line through ParseEntry to WriteRecord. Records go to the output at
 * once, while the header's lines gather in m_aEnumLines until FinishHeader writes them and closes
 * the enumeration. A second path writes a ready table through the same WriteRecord, but under the
 * table's own ids.
 */
#include "CStringFileParser.h"

#include <cstdint>

#include "gCFRelative.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCStringTable.h"

namespace
{
// Lines are compared whole, as with "+strings", so a final line feed has to go first.
void StripLineEnd(gCString& text)
{
    const long n = text.GetLength();
    if (n > 0 && text[n - 1] == u'\n')
        text.RemoveChar(n - 1, 1);
}

bool IsComment(const gCString& line)
{
    return line[0] == u'/' && line[1] == u'/';
}

// Splits at the first separator; false when there is none.
bool SplitAt(const gCString& line, char16_t separator, gCString& left, gCString& right)
{
    // Later separators stay in the right part: "a=b=c" gives "a" and "b=c".
    for (long k = 0; k < line.GetLength(); ++k)
        if (line[k] == separator)
        {
            left = line.GetLeft(k);
            right = line.GetMid(k + 1, line.GetLength() - k - 1);
            return true;
        }
    return false;
}

// A decimal number as the C library's atoi reads one: blanks, a sign, the
// digits up to the first other character; 0 when there are none. Numbers
// beyond 32 bits are held at the nearest end of the 64-bit range they need.
int64_t ParseDecimal(const gCString& text)
{
    // There is no length test here: the loops rely on the unit read at the text's end being
    // neither a blank nor a digit.
    long k = 0;
    while (text[k] == u' ' || text[k] == u'\t')
        ++k;
    bool negative = false;
    if (text[k] == u'-' || text[k] == u'+')
        negative = text[k++] == u'-';
    int64_t value = 0;
    // From 2^40 on, further digits are passed over, so the product stays far below the 64-bit
    // limit while the result is still plainly outside 32 bits.
    for (; text[k] >= u'0' && text[k] <= u'9'; ++k)
        if (value < (int64_t(1) << 40))
            value = value * 10 + (text[k] - u'0');
    return negative ? -value : value;
}

constexpr const char16_t* kRule =
    u"//*****************************************************************"
    u"******************************";
} // namespace

CStringFileParser::CStringFileParser() = default;

CStringFileParser::~CStringFileParser()
{
    // The script is the caller's and is not touched here.
    delete m_pOutput;
    delete m_pHeader;
}

long CStringFileParser::ParseFile(gCFile* script, gCFile* resourceList)
{
    if (!script || !script->IsOpen())
        return 6;
    m_pScript = script;
    // Fixed ids must be known before the first string takes one.
    if (long r = ParseResFile(resourceList))
        return r;

    for (;;)
    {
        gCString line;
        if (long r = script->ReadString(line))
            return r;
        StripLineEnd(line);
        if (line == u"+strings")
            break;
        gCString key;
        gCString value;
        if (line.IsEmpty() || IsComment(line) || !SplitAt(line, u'=', key, value))
            continue;
        // Only the key is folded; the value keeps its case, as it may be a path.
        key.ToUpper();
        if (key == u"OUTPUT")
        {
            if (long r = ParseOutput(value))
                return r;
        }
        else if (key == u"HEADER")
        {
            if (long r = ParseHeader(value))
                return r;
        }
        else if (key == u"OFFSET")
        {
            // Held to the signed 32-bit range, then added modulo 2^32, so a negative offset counts
            // back: -5 takes 3000000000 to 2999999995.
            int64_t offset = ParseDecimal(value);
            offset = offset < INT32_MIN ? INT32_MIN : offset > INT32_MAX ? INT32_MAX : offset;
            m_nNextID += uint32_t(offset);
        }
    }
    // Only the output is required; without a HEADER setting the records are written and no
    // constants are collected.
    if (!m_pOutput || !m_pOutput->IsOpen())
        return 24;

    while (!script->FileEnd())
    {
        gCString line;
        if (long r = script->ReadString(line))
            return r;
        StripLineEnd(line);
        gCString name;
        gCString text;
        if (line.IsEmpty() || IsComment(line) || !SplitAt(line, u'=', name, text))
            continue;
        if (long r = ParseEntry(name, text))
            return r;
    }

    // The enumeration can be closed only now, when the last string has added its line.
    if (m_pHeader && m_pHeader->IsOpen())
    {
        if (long r = FinishHeader())
            return r;
        // A write that waited in the file's buffer fails here at the latest.
        if (long r = m_pHeader->Close())
            return r;
    }
    return m_pOutput->Close();
}

// Pairs add up over several calls, and ParseEntry uses the first match for a name.
long CStringFileParser::ParseResFile(gCFile* resourceList)
{
    if (!resourceList || !resourceList->IsOpen())
        return 0;
    const int64_t saved = resourceList->GetFilePos();
    long result = 0;
    bool announced = false;
    while (result == 0 && !resourceList->FileEnd())
    {
        gCString line;
        if ((result = resourceList->ReadString(line)) != 0)
            break;
        StripLineEnd(line);
        // The line after an announcement is taken as the entry even when it starts with '+';
        // without a '-' it is dropped and the search goes on. "12-a-b" gives id 12 and name "a-b".
        if (announced)
        {
            announced = false;
            gCString id;
            gCString name;
            if (!SplitAt(line, u'-', id, name))
                continue;
            if ((result = m_aResNames.Add(name)) != 0)
                break;
            // The two arrays share their indexes, so a name whose id cannot be stored is taken out
            // again.
            if ((result = m_aResIDs.Add(uint32_t(ParseDecimal(id)))) != 0)
                m_aResNames.RemoveAt(m_aResNames.GetSize() - 1, 1);
            continue;
        }
        if (line[0] != u'+' || line == u"+resources" || line == u"+header")
            continue;
        announced = true;
    }
    // The position is put back after an error too, and the earlier error is the one returned.
    const long restored = resourceList->SetFilePos(saved);
    return result ? result : restored;
}

long CStringFileParser::ParseOutput(const gCString& path)
{
    delete m_pOutput;
    m_pOutput = new gCFile;
    if (!m_pOutput)
        return 24;
    // After a failure the object stays in m_pOutput, perhaps not open, so its users test IsOpen
    // besides the pointer.
    if (long r = gCFileIO::InitSaveFile(*m_pOutput, path, 2))
        return r;
    if (!m_pOutput->IsOpen())
        return 24;
    m_csOutputName = path;
    return 0;
}

long CStringFileParser::ParseHeader(const gCString& relativePath)
{
    delete m_pHeader;
    m_pHeader = new gCFile;
    if (!m_pHeader)
        return 24;
    gCFRelative ref(relativePath, 0);
    // Unlike the output, a header that cannot be opened is dropped at once, and any open error
    // becomes 24.
    if (gCFileIO::InitSaveFile(*m_pHeader, ref, 2) != 0 || !m_pHeader->IsOpen())
    {
        delete m_pHeader;
        m_pHeader = nullptr;
        return 24;
    }
    m_aEnumLines.RemoveAll();
    // Set before the first write, so that the whole header is 8-bit text.
    m_pHeader->SetReadWriteTextAsAscii(1);

    const gCString name = ref.FileName();
    gCString guard(u"PIGMORA_");
    guard += name;
    guard += u"_h_";
    gCString opening(kRule);
    opening += u"\n// ";
    opening += name;
    opening += u".h: Contains string file enums.\n"
               u"// Written by the string-file generator from a string script: edit the script.\n";
    opening += kRule;
    opening += u"\n\n#ifndef ";
    opening += guard;
    opening += u"\n#define ";
    opening += guard;
    opening += u"\n\nenum {\n\n\t//String Entries.\n";
    // The include guard and the enumeration are left open here; FinishHeader closes both.
    return m_pHeader->WriteString(opening, 0);
}

long CStringFileParser::ParseEntry(const gCString& name, const gCString& text)
{
    if (text.IsEmpty())
        return 0;
    if (!m_pOutput || !m_pOutput->IsOpen())
        return 24;
    uint32_t id = 0;
    bool fixed = false;
    for (long k = 0; k < m_aResNames.GetSize() && !fixed; ++k)
        if (m_aResNames[k] == name)
        {
            id = m_aResIDs[k];
            fixed = true;
        }
    // A fixed id leaves the counter alone: with no offsets, a fixed name between two free ones
    // lets those take 3000000000 and 3000000001.
    if (!fixed)
        id = m_nNextID++;
    return WriteRecord(m_pOutput, id, name, text);
}

long CStringFileParser::ParseFile(gCStringTable* table, gCFile* output)
{
    if (!table || !output)
        return 6;
    long result = 0;
    for (long k = 0; k < table->GetCount() && result == 0; ++k)
    {
        const gCString text = table->GetStringByIndex(k);
        if (text.IsEmpty())
            continue;
        // Each entry under its own id: taking the id by name would give every
        // entry of a repeated name the id of the first.
        result = WriteRecord(output, table->GetIDByIndex(k), table->GetStringNameByIndex(k), text);
    }
    // The file is closed even after an error, and the first error wins.
    const long closed = output->Close();
    return result ? result : closed;
}

long CStringFileParser::WriteRecord(gCFile* output, uint32_t id, const gCString& name,
                                    const gCString& text)
{
    // Computed in 64 bits and checked before the first write, so an oversized string leaves no
    // partial record. Name "OK" and text "Fine" give 2 * (2 + 4) + 8 = 20.
    const int64_t size = 2 * (int64_t(name.GetLength()) + text.GetLength()) + 8;
    if (size > INT32_MAX)
        return 6;
    long r = output->WriteUint32(id);
    if (r == 0)
        r = output->WriteInt32(int32_t(size));
    if (r == 0)
        r = output->WriteString(name, 1);
    if (r == 0)
        r = output->WriteString(text, 1);
    // Added only after the whole record is written, so a failed string gets no constant. "OK" with
    // id 3000000000 becomes "esOK = 3000000000".
    if (r == 0 && m_pHeader && m_pHeader->IsOpen())
    {
        gCString line(u"\tes");
        line += name;
        line += u" = ";
        line += (unsigned long)id;
        r = m_aEnumLines.Add(line);
    }
    return r;
}

long CStringFileParser::FinishHeader()
{
    // The suffix makes the constants unsigned, as ids from 3000000000 pass the signed 32-bit
    // range. C++ allows the comma after the last one.
    for (long k = 0; k < m_aEnumLines.GetSize(); ++k)
    {
        gCString line = m_aEnumLines[k];
        line += u"UL,\n";
        if (long r = m_pHeader->WriteString(line, 0))
            return r;
    }
    return m_pHeader->WriteString(gCString(u"\n\n};\n\n#endif\n\n\n"), 0);
}
