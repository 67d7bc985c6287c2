/*
 * Turns the update service's reply bodies into messages for the interface and the backbone.
 * Version replies end in a CQK3NewsBundle, refusals in status texts and a refusal type, and file
 * lists in m_aNewFileDefs, m_fdUpdater and a list of notes. File lists go line by line through
 * ParseFileDefLine and then FileMatches, which compares with m_aCurrentFileDefs, so the installed
 * list has to be loaded first. Methods answer 0 for success; FileMatches is the exception and
 * answers 1 for a match.
 */
#include <cstring>
#include <string>
#include <vector>

#include "CNetText.h"
#include "CQK3NewsBundle.h"
#include "CQKUHTTPSession.h"
#include "CQKUTransferManager.h"
#include "MessageIds.h"
#include "UpdateMessageIds.h"
#include "gCCmdTarget.h"

namespace
{
constexpr long kQKUBodyReadPastEnd = 16;

gCString QKUBodyWhiteSpace()
{
    return gCString(u" \t\n\r");
}

// The body's bytes, rewound; 0 or the stream's error.
long QKUBodyBytes(gCMemFile* body, std::string& bytes)
{
    if (long r = body->Rewind())
        return r;
    // The size is fixed before reading, since ReadBlock fills the string's own storage; an empty
    // body skips the read and gives an empty string.
    bytes.assign(size_t(body->GetSize()), '\0');
    if (!bytes.empty())
        if (long r = body->ReadBlock(bytes.data(), int64_t(bytes.size())))
            return r;
    return body->Rewind();
}

// One news item from `at`: a UTF-16 item after a byte-order mark, ending
// at the unit "%%", or 8-bit text ending in "%%". 0, or 16 when there is
// not even one unit to read.
long QKUReadNewsItem(const std::string& bytes, size_t& at, gCString& item)
{
    // `at` is moved past whatever is consumed, so the caller can go on with the next item from the
    // same variable.
    if (at + 2 > bytes.size())
        return kQKUBodyReadPastEnd;
    const auto byte = [&](size_t k) { return uint16_t(uint8_t(bytes[k])); };
    // The first two bytes are read low byte first, so 0xFEFF means little-endian text and 0xFFFE
    // means that every unit has to be swapped.
    const uint16_t first = uint16_t(byte(at) | (byte(at + 1) << 8));
    item = gCString();
    if (first == 0xFEFF || first == 0xFFFE)
    {
        const bool swap = first == 0xFFFE;
        at += 2;
        while (at + 2 <= bytes.size())
        {
            uint16_t unit = uint16_t(byte(at) | (byte(at + 1) << 8));
            at += 2;
            if (swap)
                unit = uint16_t((unit >> 8) | (unit << 8));
            // Both bytes of this unit are 0x25, so the test holds in either byte order. The
            // terminator is consumed but not added to the item.
            if (unit == 0x2525)
                break;
            item += char16_t(unit);
        }
        return 0;
    }
    size_t end = bytes.find("%%", at);
    const bool terminated = end != std::string::npos;
    if (!terminated)
        end = bytes.size();
    item = CNetText::Text(bytes.data() + at, end - at);
    // Without a terminator the item takes the rest of the body and `at` lands on its end, which
    // the caller reports as a read past the end.
    at = terminated ? end + 2 : end;
    return 0;
}
} // namespace

// Expects a body such as "Results:[UpToDate:no,LatestVer:2.1%%]News:[first%%second%%]". That gives
// flag 1, latest version "2.1" and news "second". A missing section or an empty UPTODATE value
// answers 16 and sends nothing.
long CQKUTransferManager::VersionAndNewsInfoReceived(gCMemFile* body)
{
    if (!body)
        return 6;
    if (long r = body->Rewind())
        return r;
    // Checked before the body is copied, so an oversized reply costs no second buffer.
    if (body->GetSize() > kMaxVersionReply)
        return 16;
    std::string bytes;
    if (long r = QKUBodyBytes(body, bytes))
        return r;
    // The markers are looked for in the text before the first zero byte.
    const std::string text = bytes.substr(0, std::min(bytes.find('\0'), bytes.size()));
    const size_t results = text.find("Results:[");
    if (results == std::string::npos)
        return 16;
    const size_t sectionStart = results + 9;
    const size_t sectionEnd = text.find("%%]", sectionStart);
    if (sectionEnd == std::string::npos)
        return 16;
    gCString upToDate;
    gCString latest;
    const std::string section = text.substr(sectionStart, sectionEnd - sectionStart);
    size_t from = 0;
    for (;;)
    {
        // Items are split at commas and then at their first colon, so a value may hold colons but
        // no comma. An item without a colon has an empty value, unknown keys are skipped, and a
        // repeated key keeps its last value.
        const size_t comma = section.find(',', from);
        const std::string item = section.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        const size_t colon = item.find(':');
        gCString key = CNetText::Text(item.substr(0, colon));
        const gCString value = colon == std::string::npos ? gCString() : CNetText::Text(item.substr(colon + 1));
        key.ToUpper();
        if (key == u"UPTODATE")
            upToDate = value;
        else if (key == u"LATESTVER")
            latest = value;
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    if (upToDate.IsEmpty())
        return 16;
    const size_t news = text.find("News:[");
    if (news == std::string::npos)
        return 16;
    // The offset was found in `text` but is used in `bytes`. That works because `text` is a prefix
    // of `bytes`, and it is needed because UTF-16 items may contain zero bytes, where `text`
    // stops.
    size_t at = news + 6;
    gCString last;
    for (;;)
    {
        gCString item;
        if (long r = QKUReadNewsItem(bytes, at, item))
            return r;
        // Each item replaces the one before, so only the final one reaches the bundle.
        last = item;
        if (at >= bytes.size())
            return kQKUBodyReadPastEnd;
        const char next = bytes[at];
        // A ']' straight after an item's terminator closes the list, and so does a single leftover
        // byte, which is too short to begin another item.
        if (next == ']' || at + 1 == bytes.size())
            break;
    }
    // The flag is 1 only when the value is "no" in any case; every other non-empty value gives 0.
    // The bundle is a local, so its address is good only until this method returns.
    CQK3NewsBundle bundle(gCString::CompareStringsNoCase(upToDate, gCString(u"no")) == 0 ? 1 : 0, latest, last);
    return gCCmdTarget::SetBackboneDataStatic(msgNewsResult, this, int64_t(intptr_t(&bundle)));
}

// Reports a refused download from the reply's headers. Type 2 shows only the reason, after a quiet
// notice; other types show a heading, the reason and a failure heading. If one of the checked
// messages fails, the method returns before msgUpdateRefused goes out.
long CQKUTransferManager::DownloadRefused()
{
    gCString reason;
    if (GetHeaderData(gCString(u"QKU-FailReason"), reason))
        reason = StringHeaderNotFound();
    gCString typeText;
    // A missing header becomes type -1, which takes the loud branch below.
    if (GetHeaderData(gCString(u"QKU-FailType"), typeText))
        typeText = gCString(u"-1");
    typeText.Trim(QKUBodyWhiteSpace());
    const long type = typeText.Int32();
    gCString ignored;
    (void)GetHeaderData(gCString(u"QKU-Protocol"), ignored);
    (void)GetHeaderData(gCString(u"QKU-ClientProtocol"), ignored);
    if (type == 2)
    {
        (void)gCCmdTarget::SetUIDataStatic(msgUpdateRefusedQuietly, this, 0);
        if (long r = gCCmdTarget::SetUIDataStatic(msgUpdateStatusText, &reason, int64_t(0xFF008000)))
            return r;
    }
    else
    {
        const gCString heading = StringDownloadStartError();
        if (long r = gCCmdTarget::SetUIDataStatic(msgUpdateStatusText, &heading, int64_t(0xFFFF0000)))
            return r;
        if (long r = gCCmdTarget::SetUIDataStatic(msgUpdateStatusText, &reason, int64_t(0xFFFF0000)))
            return r;
        const gCString fail = StringDownloadStartFail();
        if (long r = gCCmdTarget::SetUIDataStatic(msgUpdateFailureHeading, &fail, int64_t(0xFFFF0000)))
            return r;
    }
    (void)gCCmdTarget::SetBackboneDataStatic(msgUpdateRefused, this, type);
    return 0;
}

// Decodes the list, splits it into lines and sorts each into notes, version text or file entries.
// The state becomes 5 only after msgUpdateFileDefsRead has been accepted.
long CQKUTransferManager::FileDefsReceived(gCMemFile* body)
{
    if (!body)
        return 6;
    std::string bytes;
    if (long r = QKUBodyBytes(body, bytes))
        return r;
    m_mbFileDefs.assign(bytes.begin(), bytes.end());
    // ParseFileDefLine appends to the notes, so those of an earlier list have to go first.
    m_aVersionNotes.clear();
    // UTF-16 after a byte-order mark (in either order), else 8-bit text up
    // to each zero byte.
    std::vector<gCString> strings;
    const bool wide = bytes.size() >= 2 && ((uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) ||
                                            (uint8_t(bytes[0]) == 0xFE && uint8_t(bytes[1]) == 0xFF));
    if (wide)
    {
        const bool swap = uint8_t(bytes[0]) == 0xFE;
        gCString text;
        // Starts after the byte-order mark; an odd last byte is left out because it makes no whole
        // unit.
        for (size_t k = 2; k + 1 < bytes.size(); k += 2)
        {
            uint16_t unit = uint16_t(uint8_t(bytes[k]) | (uint8_t(bytes[k + 1]) << 8));
            if (swap)
                unit = uint16_t((unit >> 8) | (unit << 8));
            text += char16_t(unit);
        }
        strings.push_back(text);
    }
    else
    {
        size_t from = 0;
        while (from < bytes.size())
        {
            size_t end = bytes.find('\0', from);
            if (end == std::string::npos)
                end = bytes.size();
            strings.push_back(CNetText::Text(bytes.data() + from, end - from));
            from = end + 1;
        }
    }
    const gCString blanks = QKUBodyWhiteSpace();
    for (gCString& text : strings)
    {
        text.Trim(blanks);
        long from = 0;
        // `from` ends one past the length after the last line, which stops the loop. An empty text
        // gives one empty line, which is skipped.
        while (from <= text.GetLength())
        {
            long end = text.Find(gCString(u"\n"), from);
            if (end < 0)
                end = text.GetLength();
            gCString line = text.GetMid(from, end - from);
            from = end + 1;
            line.Trim(blanks);
            if (line.IsEmpty())
                continue;
            m_aNewFileDefs.emplace_back();
            CFileData& entry = m_aNewFileDefs.back();
            (void)ParseFileDefLine(line, &entry);
            // With no installed list loaded nothing matches, and every file is marked as needing
            // an update.
            entry.m_fNeedsUpdate = FileMatches(&entry) ? 0 : 1;
            entry.m_fUpdated = 0;
            gCString upper = entry.m_csName;
            upper.ToUpper();
            if (upper == u"PIGMORAUPDATER.EXE")
            {
                // The updater is kept apart from the ordinary files. It has to be copied before
                // pop_back, because `entry` refers to the element being removed.
                m_fdUpdater = entry;
                m_aNewFileDefs.pop_back();
            }
        }
    }
    // The first element is always the version text, even when empty, and the notes follow in the
    // order of the list. The array is a local and lives only for this call.
    gCArray<gCString> notes;
    (void)notes.Add(m_csVersionText);
    for (const gCString& note : m_aVersionNotes)
        (void)notes.Add(note);
    if (long r = gCCmdTarget::SetBackboneDataStatic(msgUpdateFileDefsRead, this, int64_t(intptr_t(&notes))))
        return r;
    m_nState = 5;
    return 0;
}

// Reads one trimmed line: '+' adds a version note, '*' sets the version text, and anything else is
// a file as folder|id and version%name. "bin|0712%tool.exe" gives folder "bin", id 7, version 12
// and name "tool.exe".
long CQKUTransferManager::ParseFileDefLine(gCString& line, CFileData* entry)
{
    if (line.IsEmpty() || !entry)
        return 0;
    const gCString rest = line.GetMid(1, line.GetLength() - 1);
    if (line[0] == u'+')
    {
        m_aVersionNotes.push_back(rest);
        return 0;
    }
    if (line[0] == u'*')
    {
        m_csVersionText = rest;
        return 0;
    }
    const gCString blanks = QKUBodyWhiteSpace();
    gCString left = line;
    gCString name;
    // Only the first '%' separates, so the name itself may contain more of them.
    const long percent = line.Find(gCString(u"%"), 0);
    if (percent >= 0)
    {
        left = line.GetLeft(percent);
        name = line.GetMid(percent + 1, line.GetLength() - percent - 1);
    }
    left.Trim(blanks);
    name.Trim(blanks);
    gCString folder;
    gCString idVersion;
    const long bar = left.Find(gCString(u"|"), 0);
    if (bar >= 0)
    {
        folder = left.GetLeft(bar);
        idVersion = left.GetMid(bar + 1, left.GetLength() - bar - 1);
    }
    else
        folder = left;
    folder.Trim(blanks);
    idVersion.Trim(blanks);
    entry->m_csName = name;
    entry->m_csFolder = folder;
    // Fewer than two characters: no id and no version.
    entry->m_nID = idVersion.GetLength() >= 2 ? idVersion.GetLeft(2).Int32() : 0;
    // Everything after the two id characters is the version, so "12105" is id 12 with version 105.
    entry->m_nVersion =
        idVersion.GetLength() > 2 ? idVersion.GetMid(2, idVersion.GetLength() - 2).Int32() : 0;
    return 0;
}

// Files are paired by id alone; name and folder play no part. The first installed entry with the
// id decides, and any difference in version, older or newer, counts as no match.
long CQKUTransferManager::FileMatches(const CFileData* entry) const
{
    if (!entry)
        return 0;
    for (const CFileData& current : m_aCurrentFileDefs)
        if (current.m_nID == entry->m_nID)
            return current.m_nVersion == entry->m_nVersion ? 1 : 0;
    return 0;
}
