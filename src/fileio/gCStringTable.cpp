#include "gCStringTable.h"

#include "gCFile.h"
#include "gCFileIO.h"
#include "gCMemFile.h"

#include <unordered_set>

// Named, so that its helpers never meet another file's in a unity build.
namespace stringtable
{
// The line readers hand a line back with its end as one LF.
void StripLineEnd(gCString& text)
{
    const long n = text.GetLength();
    if (n > 0 && text[n - 1] == u'\n')
        text.RemoveChar(n - 1, 1);
}

// One record from a stream whose line read hands back paired lines: the
// memory file's ReadString2, the disk file's ReadString.
template <class ReadLine>
long ReadRecord(gCStream& stream, ReadLine readLine, uint32_t& id, gCString& name, gCString& text)
{
    int32_t size = 0;
    long r = stream.ReadUint32(id);
    if (r == 0)
        r = stream.ReadInt32(size);
    // A record that claims more than the file has left was cut short: its
    // last line would read as a part of the text it held.
    if (r == 0 && (size < 0 || int64_t(size) > stream.Length() - stream.GetFilePos()))
        r = 16;
    if (r == 0)
        r = readLine(name);
    if (r == 0)
        r = readLine(text);
    StripLineEnd(name);
    StripLineEnd(text);
    return r;
}
} // namespace stringtable

gCStringTable::~gCStringTable() = default;

long gCStringTable::SetKeepNames(long keepNames)
{
    // The names run parallel to the ids from the first entry on.
    if (m_aIDs.GetSize() > 0)
        return 6;
    m_fKeepNames = keepNames ? 1 : 0;
    return 0;
}

gCString gCStringTable::ErrorText()
{
    return gCString(u"%%String Table Error");
}

gCString gCStringTable::SelectField(const gCString& text, long field)
{
    const long n = text.GetLength();
    if (n == 0 || field < 0)
        return ErrorText();
    long start = 0;
    for (long separators = 0; separators < field; ++separators)
    {
        long k = start;
        while (k < n && text[k] != u'|')
            ++k;
        if (k >= n)
            return ErrorText();
        start = k + 1;
    }
    if (field > 0 && start >= n)
        return ErrorText();
    long end = start;
    while (end < n && text[end] != u'|')
        ++end;
    return text.GetMid(start, end - start);
}

// ---------------------------------------------------------------------------
// Loading

gCStringTable* gCStringTable::CreateFromRes(gCFile* file, long keepNames)
{
    gCStringTable* table = new gCStringTable;
    if (!table)
        return nullptr;
    // A new table holds no entries yet, so this cannot be refused.
    (void)table->SetKeepNames(keepNames);
    if (table->AppendFromRes(file, 1))
    {
        delete table;
        return nullptr;
    }
    return table;
}

long gCStringTable::GetFromRes(gCFile* file)
{
    // Emptying the table never fails.
    (void)ClearContents();
    return AppendFromRes(file, 1);
}

long gCStringTable::GetFromRes(const gCString& relativeName)
{
    gCFile file;
    if (long r = gCFileIO::InitLoadFile(file, relativeName, 1, 0))
        return r;
    if (!file.IsOpen())
        return 0;
    (void)ClearContents();
    const long r = AppendFromRes(&file, 1);
    // The file was only read: closing it cannot lose data.
    (void)file.Close();
    return r;
}

long gCStringTable::AppendFromRes(gCFile* file, long replace)
{
    if (!file || !file->IsOpen())
        return 6;
    if (long r = file->Rewind())
        return r;
    gCMemFile memory;
    if (long r = gCFileIO::LoadMemFile(memory, file))
        return r;
    const int64_t limit = int64_t(memory.GetSize()) - 8;
    // The ids the table may hold: an id not among them is new, and needs no
    // search of the whole table, which made reading a file of n records
    // take n * n / 2 comparisons. One among them is looked for as before.
    std::unordered_set<uint32_t> held(m_aIDs.GetData(), m_aIDs.GetData() + m_aIDs.GetSize());
    while (memory.GetFilePos() < limit)
    {
        uint32_t id = 0;
        gCString name;
        gCString text;
        if (long r = stringtable::ReadRecord(
                memory, [&](gCString& line) { return memory.ReadString2(line); }, id, name, text))
            return r;
        // Only the id makes two records one entry: matching names as well
        // would merge records of different ids (every record without a name,
        // for one) and lose all but one of them.
        const long existing = held.insert(id).second ? -1 : FindID(id);
        if (existing >= 0)
        {
            if (!replace)
                continue;
            RemoveEntryAt(existing);
        }
        if (long r = AppendEntry(id, text, name))
            return r;
    }
    return 0;
}

long gCStringTable::AppendFromRes(const gCString& relativeName, long replace)
{
    gCFile file;
    if (long r = gCFileIO::InitLoadFile(file, relativeName, 1, 0))
        return r;
    if (!file.IsOpen())
        return 0;
    const long r = AppendFromRes(&file, replace);
    // The file was only read: closing it cannot lose data.
    (void)file.Close();
    return r;
}

long gCStringTable::ClearContents()
{
    m_aIDs.RemoveAll();
    m_aTexts.RemoveAll();
    m_aNames.RemoveAll();
    return 0;
}

// ---------------------------------------------------------------------------
// Editing

long gCStringTable::AddEntry(uint32_t id, const gCString& text, const gCString& name)
{
    if (FindID(id) >= 0)
        return 2;
    return AppendEntry(id, text, name);
}

long gCStringTable::ChangeEntry(uint32_t id, const gCString& text)
{
    const long k = FindID(id);
    if (k < 0)
        return 6;
    return m_aTexts.SetAt(k, text);
}

long gCStringTable::ChangeEntry(const gCString& name, gCString text)
{
    const long k = FindName(name);
    if (k < 0)
        return 6;
    return m_aTexts.SetAt(k, text);
}

long gCStringTable::RemoveEntry(uint32_t id)
{
    const long k = FindID(id);
    if (k < 0)
        return 6;
    RemoveEntryAt(k);
    return 0;
}

long gCStringTable::RemoveEntry(const gCString& name)
{
    const long k = FindName(name);
    if (k < 0)
        return 6;
    RemoveEntryAt(k);
    return 0;
}

// ---------------------------------------------------------------------------
// Lookup

gCString gCStringTable::GetString(uint32_t id, long field) const
{
    const long k = FindID(id);
    return k < 0 ? ErrorText() : SelectField(m_aTexts[k], field);
}

gCString gCStringTable::GetString(const gCString& name, long field) const
{
    const long k = FindName(name);
    return k < 0 ? ErrorText() : SelectField(m_aTexts[k], field);
}

gCString gCStringTable::GetStringAndID(uint32_t& id, const gCString& name, long field) const
{
    const long k = FindName(name);
    if (k < 0)
        return ErrorText();
    id = m_aIDs[k];
    return SelectField(m_aTexts[k], field);
}

gCString gCStringTable::GetEntry(uint32_t id) const
{
    const long k = FindID(id);
    return k < 0 ? ErrorText() : m_aTexts[k];
}

gCString gCStringTable::GetEntry(const gCString& name) const
{
    const long k = FindName(name);
    return k < 0 ? ErrorText() : m_aTexts[k];
}

gCString gCStringTable::GetStringByIndex(long index) const
{
    return index >= 0 && index < m_aTexts.GetSize() ? m_aTexts[index] : gCString();
}

gCString gCStringTable::GetStringNameByIndex(long index) const
{
    return index >= 0 && index < m_aNames.GetSize() ? m_aNames[index] : gCString();
}

uint32_t gCStringTable::GetIDByIndex(long index) const
{
    return index >= 0 && index < m_aIDs.GetSize() ? m_aIDs[index] : 0;
}

long gCStringTable::GetIDByName(const gCString& name, uint32_t& id) const
{
    const long k = FindName(name);
    if (k < 0)
        return 2;
    id = m_aIDs[k];
    return 0;
}

// ---------------------------------------------------------------------------
// One entry straight from a file

namespace stringtable
{
template <class Matches> gCString FindInFile(gCFile* file, long field, Matches matches)
{
    if (!file || !file->IsOpen() || file->Rewind() != 0)
        return gCStringTable::ErrorText();
    for (;;)
    {
        uint32_t id = 0;
        gCString name;
        gCString text;
        if (ReadRecord(
                *file, [&](gCString& line) { return file->ReadString(line); }, id, name, text))
            return gCStringTable::ErrorText();
        if (matches(id, name))
            return gCStringTable::SelectField(text, field);
    }
}
} // namespace stringtable

gCString gCStringTable::FindFromFile(gCFile* file, uint32_t id, long field)
{
    return stringtable::FindInFile(file, field,
                      [id](uint32_t recordID, const gCString&) { return recordID == id; });
}

gCString gCStringTable::FindFromFile(gCFile* file, const gCString& name, long field)
{
    return stringtable::FindInFile(file, field,
                      [&name](uint32_t, const gCString& recordName) { return recordName == name; });
}

// ---------------------------------------------------------------------------

long gCStringTable::FindID(uint32_t id) const
{
    for (long k = 0; k < m_aIDs.GetSize(); ++k)
        if (m_aIDs[k] == id)
            return k;
    return -1;
}

long gCStringTable::FindName(const gCString& name) const
{
    if (!m_fKeepNames)
        return -1;
    for (long k = 0; k < m_aNames.GetSize(); ++k)
        if (m_aNames[k] == name)
            return k;
    return -1;
}

void gCStringTable::RemoveEntryAt(long index)
{
    m_aIDs.RemoveAt(index, 1);
    m_aTexts.RemoveAt(index, 1);
    if (m_fKeepNames)
        m_aNames.RemoveAt(index, 1);
}

long gCStringTable::AppendEntry(uint32_t id, const gCString& text, const gCString& name)
{
    if (long r = m_aIDs.Add(id))
        return r;
    if (long r = m_aTexts.Add(text))
    {
        m_aIDs.RemoveAt(m_aIDs.GetSize() - 1, 1);
        return r;
    }
    if (m_fKeepNames)
        if (long r = m_aNames.Add(name))
        {
            m_aIDs.RemoveAt(m_aIDs.GetSize() - 1, 1);
            m_aTexts.RemoveAt(m_aTexts.GetSize() - 1, 1);
            return r;
        }
    return 0;
}
