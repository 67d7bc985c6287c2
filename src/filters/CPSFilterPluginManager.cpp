/*
 * Keeps the registry of plug-in filters: a scan walks the plug-in folders, turns each usable
 * bundle into a path entry and a filter filed under its category, then flags the filters named in
 * a text list. SetupManager fills the folders and the list's path before it scans, because the
 * scan reads them as they stand. Requests arrive through ProcessData, which scans first for the
 * menu questions if no scan has completed. A run goes on to ApplyFilter, which finds the filter by
 * id and remembers it for a repeat. Filters refer to their bundle by its index in m_aDLLs, so an
 * entry must keep its place.
 */
#include "CPSFilterPluginManager.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <sys/stat.h>

#include "BackbonePayload.h"
#include "CAppBase.h"
#include "CNativePath.h"
#include "CPSFilter.h"
#include "CPluginFilterStartInfo.h"
#include "CQK3FileLocationManager.h"
#include "CQK3PersistencyManager.h"
#include "CStartupUIManager.h"
#include "CVTLApp.h"
#include "CShowSystemCursor.h"
#include "MessageIds.h"
#include "PluginFilterLayerRun.h"
#include "gCArray.h"
#include "gCFRef.h"
#include "gCFileIO.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"
#include "gCProgress.h"
#include "gCStringTable.h"
#include "gCStream.h"

namespace
{
constexpr uint32_t kPluginMgrFolderCount = 0xFF0010CE;
constexpr uint32_t kPluginMgrFolderAt = 0xFF0010CF;
constexpr uint32_t kPluginMgrAddFolder = 0xFF0010D0;
constexpr uint32_t kPluginMgrRemoveFolder = 0xFF0010D1;
constexpr uint32_t kPluginMgrRescan = 0xFF0010D2;
constexpr uint32_t kPluginMgrCategoryCount = 0xFF0010D3;
constexpr uint32_t kPluginMgrCategoryAt = 0xFF0010D4;
constexpr uint32_t kPluginMgrFilterAt = 0xFF0010D5;
constexpr uint32_t kPluginMgrRunFilter = 0xFF0010D6;
constexpr uint32_t kPluginMgrEndTransform = 0xFF001136;

// The preferences page's folder request; the index is read from its low
// 32 bits, whatever width the page gives it.
struct SPluginMgrFolderAt
{
    long m_nIndex;
    gCFolderRef m_Folder;
};

std::string PluginMgrUtf8(const gCString& s)
{
    return CNativePath::FromString(s);
}

gCString PluginMgrString(const std::string& bytes)
{
    gCString text;
    (void)CNativePath::ToString(bytes.data(), bytes.size(), text);
    return text;
}

gCString PluginMgrAppText(uint32_t id)
{
    // With no application or no string table the text is empty, so a scan can run without either.
    if (CAppBase* app = CAppBase::m_pApp)
        if (gCStringTable* table = app->GetStringTable())
            return table->GetString(id, 0);
    return gCString();
}

gCString PluginMgrTrim(const gCString& s)
{
    // Narrows the half-open range [first, last) from both ends. For " ab\r" it goes from 0..4 to
    // 1..3, and GetMid takes two characters from 1; a text of blanks ends with first == last and
    // gives an empty one.
    long first = 0, last = s.GetLength();
    const auto blank = [](char16_t c) { return c == u'\t' || c == u' ' || c == u'\r' || c == u'\n'; };
    while (first < last && blank(s[first]))
        ++first;
    while (last > first && blank(s[last - 1]))
        --last;
    return s.GetMid(first, last - first);
}

// Upper case by the letters' own rule, whatever the machine's locale.
std::u16string PluginMgrUpper(const gCString& s)
{
    std::u16string out(s.c_str(), size_t(s.GetLength()));
    for (char16_t& c : out)
        if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
            c = char16_t(c - 0x20);
    return out;
}

bool PluginMgrEndsWithNoCase(const std::string& text, const std::string& tail)
{
    // Must come first: the index below subtracts unsigned sizes and would wrap for a text shorter
    // than the tail.
    if (text.size() < tail.size())
        return false;
    for (size_t i = 0; i < tail.size(); ++i)
    {
        const char a = text[text.size() - tail.size() + i], b = tail[i];
        // The casts matter for UTF-8 bytes above 0x7F: a negative char is outside what tolower
        // accepts.
        if (std::tolower(static_cast<unsigned char>(a)) != std::tolower(static_cast<unsigned char>(b)))
            return false;
    }
    return true;
}

// The real path of a folder or bundle (links resolved); empty when it
// cannot be reached.
std::string PluginMgrCanonical(const std::string& path)
{
    // realpath writes up to PATH_MAX bytes into a buffer given by the caller.
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

std::string PluginMgrFolderPath(const gCFolderRef& folder)
{
    std::string path = PluginMgrUtf8(folder.Reference());
    // A final slash would hide the ".plugin" ending from the suffix test and make lstat follow a
    // link instead of describing it. A lone "/" stays, since an empty path no longer names the
    // root.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool PluginMgrReadFile(const std::string& path, std::string& bytes)
{
    // True means only that the file could be opened. An empty file also gives true, so a caller
    // that needs content must test the bytes as well.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// A category text as shown: angle brackets become square ones.
gCString PluginMgrCategoryName(const gCString& text)
{
    // The result is also the name under which categories are merged, so "<A>" and "[A]" end up as
    // one category.
    gCString out;
    for (long i = 0; i < text.GetLength(); ++i)
    {
        const char16_t c = text[i];
        out += c == u'<' ? u'[' : c == u'>' ? u']' : c;
    }
    return out;
}
} // namespace

CPSFilterPluginManager::CPSFilterCategory::~CPSFilterCategory() = default;

CPSFilter* CPSFilterPluginManager::CPSFilterCategory::GetFilter(long index) const
{
    // The sign is tested before the cast, because a negative index would turn into a huge unsigned
    // one. Callers must expect nullptr for an index out of range.
    return index >= 0 && size_t(index) < m_aFilters.size() ? m_aFilters[size_t(index)].get() : nullptr;
}

CPSFilterPluginManager::CPSFilterPluginManager() = default;

CPSFilterPluginManager::~CPSFilterPluginManager()
{
    // This body runs before the members are destroyed, so the filters still exist while their
    // shared buffers are cleaned.
    CPSFilter::CleanGlobalBuffers();
}

long CPSFilterPluginManager::SetupManager()
{
    // Failed folder lookups do not stop the setup; the scan passes over a folder whose reference
    // is empty. Without an application the scan works with whatever is already set.
    if (CAppBase::m_pApp)
    {
        (void)CQK3FileLocationManager::GetAppFolderForID(kPluginFolderKind, &m_AppFolder, 0);
        (void)CQK3FileLocationManager::GetUserFolderForID(kPluginFolderKind, &m_UserFolder, 1);
        gCFolderRef resources;
        if (resources.SetRelativeReference(gCString("Resources"), 0) == 0)
        {
            m_csIncompatibleList = resources.Reference();
            // The reference may come with or without a final slash, and the file name needs one
            // before it. The length test also keeps the last-character lookup from running on an
            // empty text.
            if (!m_csIncompatibleList.GetLength() || m_csIncompatibleList[m_csIncompatibleList.GetLength() - 1] != u'/')
                m_csIncompatibleList += u'/';
            m_csIncompatibleList += u"IncompatibleFilterList.txt";
        }
        // The extra folders the user added, from the settings store.
        const auto* vtl = dynamic_cast<const CVTLApp*>(CAppBase::m_pApp);
        CStartupUIManager* ui = vtl ? vtl->UIManager() : nullptr;
        if (CQK3PersistencyManager* store = ui && ui->HasSettingsStore() ? ui->PersistencyManager() : nullptr)
        {
            gCMemFile record;
            // The destination travels as a plain number, so the conversion to gCStream* has to
            // happen before the cast: the base part may lie at another address than the whole
            // object.
            const int64_t destination = int64_t(reinterpret_cast<intptr_t>(static_cast<gCStream*>(&record)));
            // The record is rewound so that reading begins at its count. If either step fails, the
            // extra folders are left out and the setup goes on.
            if (store->GetPersistedData(long(kFoldersRecord), destination) == 0 && record.Rewind() == 0)
                ReadPersistencyData(&record, record.Length());
        }
    }
    auto* app = dynamic_cast<CVTLApp*>(CAppBase::m_pApp);
    if (app)
        (void)app->SetSplashString(long(kScanTitle));
    (void)ScanDirectories();
    if (app)
        (void)app->SetSplashString(-1);
    // The scan's result is not passed on. After a failed first scan m_fScanned is still 0, so the
    // next menu request tries again.
    return 0;
}

gCString CPSFilterPluginManager::GetDLLBundlePath(long index) const
{
    const CPSFilterPluginDLL* dll = GetDLL(index);
    // An unknown index gives an empty path, which the run of a filter takes as a reason to stop
    // with 6.
    return dll ? dll->m_csPath : gCString();
}

CPSFilterPluginManager::CPSFilterPluginDLL* CPSFilterPluginManager::GetDLL(long index) const
{
    return index >= 0 && size_t(index) < m_aDLLs.size() ? m_aDLLs[size_t(index)].get() : nullptr;
}

// The sign is the reverse of the usual one: positive means that a comes first. "A" against "C"
// gives 67 - 65 = 2, and an empty a against any other text gives 1.
long CPSFilterPluginManager::StringCompareProc(const gCString& a, const gCString& b, void*)
{
    if (b.GetLength() == 0)
        return a.GetLength() == 0 ? 0 : -1;
    if (a.GetLength() == 0)
        return 1;
    for (long i = 0;; ++i)
    {
        // Past its end a text counts as 0, so "A" against "AB" is decided at the second unit as 66
        // - 0 = 66. Two equal texts stop when both reach 0.
        const long ca = i < a.GetLength() ? long(a[i]) : 0, cb = i < b.GetLength() ? long(b[i]) : 0;
        if (ca != cb || ca == 0)
            return cb - ca;
    }
}

std::set<std::u16string> CPSFilterPluginManager::ReadIncompatibleList(const gCString& path)
{
    std::set<std::u16string> keys;
    std::string bytes;
    // A missing or unreadable list is no error: the set stays empty and the scan marks nothing as
    // incompatible.
    if (path.GetLength() == 0 || !PluginMgrReadFile(PluginMgrUtf8(path), bytes))
        return keys;
    std::u16string text;
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF)))
    {
        const bool little = byte(0) == 0xFF;
        // Units are put together byte by byte, so the machine's own byte order plays no part:
        // after FF FE, the bytes 41 00 give 0x0041. An odd last byte is dropped by the i + 1 test.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += char16_t(little ? byte(i) | byte(i + 1) << 8 : byte(i) << 8 | byte(i + 1));
    }
    else
    {
        // The three bytes are the UTF-8 byte-order mark. Left in place, it would stick to the
        // first field and keep the first line from matching.
        size_t start = bytes.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF ? 3 : 0;
        const gCString decoded = PluginMgrString(bytes.substr(start));
        text.assign(decoded.c_str(), size_t(decoded.GetLength()));
    }
    size_t begin = 0;
    // After the last line begin becomes size + 1, which ends the loop. When begin equals size, one
    // more empty line is taken, as happens between \r and \n, and the length test below drops it.
    while (begin <= text.size())
    {
        size_t end = text.find_first_of(u"\r\n", begin);
        if (end == std::u16string::npos)
            end = text.size();
        const gCString line = PluginMgrTrim(gCString(text.substr(begin, end - begin).c_str()));
        begin = end + 1;
        if (line.GetLength() < 2 || (line[0] == u'/' && line[1] == u'/'))
            continue;
        // Starts with one field, and each '|' opens the next, so empty fields are kept and
        // counted. "Linux | Blur | Soft" gives three fields and, once trimmed and in capitals, the
        // key "BLUR|SOFT".
        std::vector<gCString> fields(1);
        for (long i = 0; i < line.GetLength(); ++i)
            if (line[i] == u'|')
                fields.emplace_back();
            else
                fields.back() += line[i];
        if (fields.size() != 3 || PluginMgrUpper(PluginMgrTrim(fields[0])) != u"LINUX")
            continue;
        const std::u16string category = PluginMgrUpper(PluginMgrTrim(fields[1]));
        const std::u16string filter = PluginMgrUpper(PluginMgrTrim(fields[2]));
        if (!category.empty() && !filter.empty())
            keys.insert(category + u"|" + filter);
    }
    return keys;
}

void CPSFilterPluginManager::RecurseDirectories(std::vector<gCString>& bundles, const std::vector<gCString>& folders,
                                                long depth)
{
    // The scan passes -1 for the plug-in folder itself, so its direct sub-folders are level 0 and
    // those at level 8 are the last to be listed.
    if (depth > kMaxDepth)
        return;
    for (const gCString& path : folders)
    {
        // Each real folder once: a link back up the tree ends there.
        const std::string real = PluginMgrCanonical(PluginMgrUtf8(path));
        // An unreachable folder gives an empty path and is passed over without stopping the
        // others. The set lasts for the whole scan, so a plug-in folder lying inside another one
        // is not walked twice.
        if (real.empty() || !m_aVisited.insert(real).second)
            continue;
        gCFolderRef folder;
        if (folder.SetReference(path))
            continue;
        gCArray<gCFRef*> files;
        gCArray<gCFolderRef*> subs;
        if (gCFileIO::GetDirectoryContents(folder, &files, &subs) == 0)
        {
            // Plain sub-folders wait until the loop is done, so the bundles lying directly in a
            // folder are found before those further down.
            std::vector<gCString> deeper;
            for (long i = 0; i < subs.GetSize(); ++i)
            {
                const std::string sub = PluginMgrFolderPath(*subs[i]);
                struct stat info;
                // The name is tested before anything else, so a bundle is not searched for further
                // bundles, and a link to one is accepted here and resolved later in AddDLLFile.
                if (PluginMgrEndsWithNoCase(sub, ".plugin"))
                    bundles.push_back(PluginMgrString(sub));
                // A link to a plain folder may lead anywhere ('/', a folder
                // above this one): only the links to bundles are followed.
                else if (::lstat(sub.c_str(), &info) == 0 && !S_ISLNK(info.st_mode))
                    deeper.push_back(PluginMgrString(sub));
            }
            if (!deeper.empty())
                RecurseDirectories(bundles, deeper, depth + 1);
        }
        // The lists hold objects owned by this function. They are freed outside the success
        // branch, so entries added before a failed listing are released too.
        for (long i = 0; i < files.GetSize(); ++i)
            delete files[i];
        for (long i = 0; i < subs.GetSize(); ++i)
            delete subs[i];
    }
}

// The path entry goes in first, because the filter stores its index, and comes off again if no
// filter is kept. The scan goes on after 0 and 2 and stops at any other result.
long CPSFilterPluginManager::AddDLLFile(const gCString& bundle)
{
    const std::string real = PluginMgrCanonical(PluginMgrUtf8(bundle));
    if (real.empty())
        return 2;
    const gCString path = PluginMgrString(real);
    // Paths differing only in case count as the same bundle. This check is also what keeps a
    // rescan from registering a known bundle again.
    for (const auto& dll : m_aDLLs)
        if (gCString::CompareStringsNoCase(dll->m_csPath, path) == 0)
            return 2;
    std::string pipl;
    // A folder named like a bundle counts as one only if it holds a resource file with some
    // content.
    if (!PluginMgrReadFile(real + "/PiPL.bin", pipl) || pipl.empty())
        return 2;
    std::unique_ptr<CPSFilterPluginDLL> dll(m_fFailAllocation ? nullptr : new (std::nothrow) CPSFilterPluginDLL(path));
    if (!dll)
        return 5;
    // The size before the push is the place the new entry will take: with three entries present,
    // the new one gets index 3.
    const long index = long(m_aDLLs.size());
    m_aDLLs.push_back(std::move(dll));

    const auto* data = reinterpret_cast<const unsigned char*>(pipl.data());
    bool kept = false;
    std::unique_ptr<CPSFilter> filter(m_fFailAllocation ? nullptr : new CPSFilter);
    if (!filter)
    {
        m_aDLLs.pop_back();
        return 5;
    }
    filter->m_nDLL = int32_t(index);
    const gCString category = CPSFilter::GetResource(data, pipl.size(), PICategoryProperty);
    filter->m_csName = CPSFilter::GetResource(data, pipl.size(), PINameProperty);
    filter->m_csEntryPoint = CPSFilter::GetResource(data, pipl.size(), PIEntryPointProperty);
    // All three texts are needed later: the category to file the filter, the name to show it, and
    // the entry point to look up the function in the loaded module.
    if (filter->FindResources(data, pipl.size()) == 0 && category.GetLength() && filter->m_csName.GetLength() &&
        filter->m_csEntryPoint.GetLength())
    {
        const gCString shown = PluginMgrCategoryName(category);
        CPSFilterCategory* home = nullptr;
        for (const auto& c : m_aCategories)
            if (c->m_csName == shown)
                home = c.get();
        if (!home)
        {
            m_aCategories.push_back(std::make_unique<CPSFilterCategory>(shown));
            home = m_aCategories.back().get();
        }
        home->m_aFilters.push_back(std::move(filter));
        kept = true;
    }
    // Without a filter nothing refers to the path entry. It is still the last one, so removing it
    // shifts no other index. The result is 0 even so.
    if (!kept)
        m_aDLLs.pop_back();
    return 0;
}

long CPSFilterPluginManager::ScanDirectories()
{
    // Forgets the last filter, so a repeat does nothing until another run succeeds. Bundles and
    // categories already registered stay, which means a rescan only adds to them.
    m_nLastFilterID = -1;
    m_aVisited.clear();
    std::vector<gCString> tops;
    for (const gCFolderRef& f : m_aFolders)
        tops.push_back(f.Reference());
    tops.push_back(m_AppFolder.Reference());
    tops.push_back(m_UserFolder.Reference());
    m_nProgressTotal = 100 * long(tops.size());
    gCProgress progress(m_nProgressTotal, PluginMgrAppText(kScanTitle), 0);
    for (size_t f = 0; f < tops.size(); ++f)
    {
        if (tops[f].GetLength() == 0)
            continue;
        std::vector<gCString> bundles;
        RecurseDirectories(bundles, {tops[f]}, -1);
        // Each top folder has 100 steps of the progress, shared among its bundles. With three
        // folders, the third of four bundles in the second one sets 100 + 200 / 4 = 150 of 300.
        for (size_t i = 0; i < bundles.size(); ++i)
        {
            const long r = AddDLLFile(bundles[i]);
            // 2 is an ordinary answer for a folder that is no new bundle. A real failure leaves
            // before the list is applied and before m_fScanned is set.
            if (r != 0 && r != 2)
                return r;
            (void)progress.SetPos(long(100 * f + 100 * i / bundles.size()), m_nProgressTotal);
        }
    }
    // Read anew at each scan, and the loop below writes both 1 and 0, so a filter taken off the
    // list loses its mark at the next rescan.
    const std::set<std::u16string> keys = ReadIncompatibleList(m_csIncompatibleList);
    for (const auto& category : m_aCategories)
        for (const auto& filter : category->m_aFilters)
        {
            // Built in the same way as the list's keys, or nothing would match. The category is in
            // its shown form, so a line in the list has to use square brackets.
            const std::u16string key =
                PluginMgrUpper(PluginMgrTrim(category->m_csName)) + u"|" + PluginMgrUpper(PluginMgrTrim(filter->m_csName));
            filter->m_fIncompatible = keys.count(key) ? 1 : 0;
        }
    m_fScanned = 1;
    return 0;
}

long CPSFilterPluginManager::ApplyFilter(const CPluginFilterStartInfo& start, long repeat)
{
    for (const auto& category : m_aCategories)
        for (const auto& filter : category->m_aFilters)
            if (filter->m_nID == start.m_nFilterID)
            {
                // A layer the layer side refuses never reaches the filter,
                // which then has no target: that is no run to repeat.
                filter->m_pTarget = nullptr;
                const long r = RunPluginFilterOnLayer(*filter, start, repeat, *this);
                const bool ran = filter->m_pTarget != nullptr;
                filter->m_pTarget = nullptr;
                // A run that failed, was aborted or had no target leaves the earlier filter as the
                // one to repeat.
                if (r == 0 && ran && !filter->m_fAbort)
                    m_nLastFilterID = start.m_nFilterID;
                return r;
            }
    return 6;
}

long CPSFilterPluginManager::WritePersistencyData(gCStream* stream)
{
    // An empty folder list writes no record at all and still counts as success.
    if (!stream || m_aFolders.empty())
        return 0;
    gCMemFile payload;
    if (long r = payload.WriteInt32(int32_t(m_aFolders.size())))
        return r;
    for (const gCFolderRef& folder : m_aFolders)
        if (long r = payload.WriteString(folder.Reference(), 0))
            return r;
    // The position after the last write is the payload's length, so it has to be taken before the
    // rewind.
    const int64_t size = payload.GetFilePos();
    std::string bytes(size_t(size), '\0');
    if (payload.Rewind() || payload.ReadBlock(bytes.data(), size))
        return 24;
    return gCPersistencyUtils::WritePersistencyBlock(stream, int32_t(kFoldersRecord), bytes.data(), size);
}

void CPSFilterPluginManager::ReadPersistencyData(gCStream* payload, int64_t size)
{
    // Four bytes are the least that can hold the count. Folders are appended to those already
    // there, so the list is not cleared first.
    if (!payload || size < 4)
        return;
    int32_t count = 0;
    if (payload->ReadInt32(count))
        return;
    // The count is not relied on alone: a too large one ends with the stream, a negative one reads
    // nothing, and the folders read before a failure are kept.
    for (int32_t i = 0; i < count; ++i)
    {
        gCString path;
        if (payload->FileEnd() || payload->ReadString(path))
            return;
        gCFolderRef folder;
        if (folder.SetReference(PluginMgrTrim(path)) == 0)
            m_aFolders.push_back(folder);
    }
}

long CPSFilterPluginManager::ProcessData(uint32_t id, const void*, int64_t value, long flag)
{
    // Depending on the id, value is an address or a plain number such as the folder index to
    // remove, so payload may be used only in the cases that expect an address.
    void* payload = reinterpret_cast<void*>(static_cast<intptr_t>(value));
    if ((id == kPluginMgrCategoryCount || id == kPluginMgrCategoryAt || id == kPluginMgrFilterAt) && !m_fScanned)
        if (long r = ScanDirectories())
            return r;
    switch (id)
    {
    case kPluginMgrFolderCount:
        // Written as 32 bits: enough for any count, and safe for a page
        // that counts in 32 bits.
        if (payload)
            *static_cast<int32_t*>(payload) = int32_t(m_aFolders.size());
        return 0;
    case kPluginMgrFolderAt:
    {
        if (!payload)
            return 6;
        // A set flag asks for a change, and this request only reads, so the record is left alone.
        if (flag)
            return 0;
        auto* at = static_cast<SPluginMgrFolderAt*>(payload);
        int32_t index;
        std::memcpy(&index, &at->m_nIndex, sizeof index);
        if (index < 0 || size_t(index) >= m_aFolders.size())
            return 6;
        return at->m_Folder.SetReference(m_aFolders[size_t(index)].Reference());
    }
    case kPluginMgrAddFolder:
        if (payload)
            m_aFolders.push_back(*static_cast<gCFolderRef*>(payload));
        return 0;
    case kPluginMgrRemoveFolder:
        // -1 stands for all folders. Removing folders only changes the list; filters already found
        // in them stay registered.
        if (value == -1)
        {
            m_aFolders.clear();
            return 0;
        }
        if (value < 0 || uint64_t(value) >= m_aFolders.size())
            return 6;
        m_aFolders.erase(m_aFolders.begin() + value);
        return 0;
    case kPluginMgrRescan:
        return ScanDirectories();
    case kPluginMgrCategoryCount:
        if (payload)
            *static_cast<int32_t*>(payload) = int32_t(m_aCategories.size());
        return 0;
    case kPluginMgrCategoryAt:
        if (auto* at = static_cast<BackbonePayload::SFilterCategory*>(payload))
        {
            // Cleared first, so a category index out of range reads as a category without filters.
            at->m_nFilterCount = 0;
            if (at->m_nCategory >= 0 && size_t(at->m_nCategory) < m_aCategories.size())
            {
                const CPSFilterCategory& c = *m_aCategories[size_t(at->m_nCategory)];
                at->m_csName = c.m_csName;
                at->m_nFilterCount = int32_t(c.m_aFilters.size());
            }
        }
        return 0;
    case kPluginMgrFilterAt:
        // For an index out of range the record is left untouched, so the caller sees the values it
        // put there.
        if (auto* at = static_cast<BackbonePayload::SFilterEntry*>(payload))
            if (at->m_nCategory >= 0 && size_t(at->m_nCategory) < m_aCategories.size())
                if (CPSFilter* f = m_aCategories[size_t(at->m_nCategory)]->GetFilter(at->m_nFilter))
                {
                    at->m_csName = f->m_csName;
                    at->m_nFilterID = f->m_nID;
                    at->m_fHidden = f->m_fIncompatible;
                }
        return 0;
    case kPluginMgrRunFilter:
    {
        auto* start = static_cast<CPluginFilterStartInfo*>(payload);
        if (!start)
            return 0;
        // Without the flag the request only asks which filter a repeat would run; -1 means none.
        if (!flag)
        {
            start->m_nFilterID = int32_t(m_nLastFilterID);
            return 0;
        }
        // Works on a copy, so the caller's record keeps its -1 and can be sent again for another
        // repeat.
        CPluginFilterStartInfo run = *start;
        long repeat = 0;
        if (run.m_nFilterID == -1)
        {
            if (m_nLastFilterID == -1)
                return 0;
            run.m_nFilterID = int32_t(m_nLastFilterID);
            repeat = 1;
        }
        (void)SetBackboneData(kPluginMgrEndTransform, this, 1);
        // A named object rather than a temporary, so that it lives until the run has returned.
        const CShowSystemCursor cursor;
        return ApplyFilter(run, repeat);
    }
    case msgWritePersistentData:
        return WritePersistencyData(reinterpret_cast<gCStream*>(payload));
    default:
        return 0;
    }
}
