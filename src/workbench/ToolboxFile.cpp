/*
 * Reads and writes toolbox data as nested records, each a tag, a 64-bit size and a payload. On
 * reading, ReadFile hands out the payload of each block, ReadBlock splits a block into objects and
 * swatches for a CBlockTaker, and ReadObjectData takes an object's data apart, leaving tags it
 * does not know to a callback. The writers mirror this from the inside out: a nested payload is
 * gathered in a memory file first, then wrapped with its tag. The reading loops seek to each
 * record's computed end, so unknown records and unread bytes are skipped.
 */
#include "ToolboxFile.h"

#include <algorithm>
#include <map>

#include "CImage.h"
#include "CTracingImageDef.h"
#include "ToolCommandTable.h"
#include "ToolboxRecords.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"
#include "gCStream.h"

namespace toolboxfile
{
using toolboxrecords::CopyPayload;
using toolboxrecords::WriteBody;

// Damage ends the reading but is not reported: the result is 0 and whatever the taker got before
// stays with it. Only a missing stream gives 6.
long ReadBlock(gCStream* stream, CBlockTaker& taker, long& traySlot, gCArray<long>& traySwatches)
{
    if (!stream)
        return 6;
    if (stream->Rewind())
        return 0;
    gCMemFile body;
    while (!stream->FileEnd())
    {
        int32_t tag = 0;
        int64_t size = 0;
        if (gCPersistencyUtils::ReadPersistencyHeader(stream, tag, size))
            break;
        // Taken before the payload is touched, so that the seek at the loop's end lands on the
        // next header however much was read.
        const int64_t end = stream->GetFilePos() + size;
        if (tag == kTagObject || tag == kTagSwatches)
        {
            if (CopyPayload(stream, size, body))
                break;
            // The results are dropped on purpose of the loop: the payload is already copied, so a
            // bad object or swatch record does not disturb the position for the next one.
            if (tag == kTagObject)
                (void)ReadObjectRecord(&body, taker);
            else
                (void)ReadSwatchRecord(&body, taker, traySlot, traySwatches);
        }
        else if (tag == kTagVersion)
        {
            int32_t version = 0;
            if (size >= 4 && stream->ReadInt32(version))
                break;
        }
        if (stream->SetFilePos(end))
            break;
    }
    return 0;
}

// Expects the kind record first and the data record right after it. A record that starts with some
// other tag is passed over with 0; a broken one gives 6.
long ReadObjectRecord(gCStream* stream, CBlockTaker& taker)
{
    if (!stream || stream->Rewind())
        return 6;
    int32_t tag = 0;
    int64_t size = 0;
    if (gCPersistencyUtils::ReadPersistencyHeader(stream, tag, size))
        return 6;
    if (tag != kTagKind)
        return 0;
    int32_t kind = -1;
    // Four bytes of the payload are already read, so the seek covers the rest: with a size of 10
    // it skips 6 more to reach the data record.
    if (size < 4 || stream->ReadInt32(kind) || stream->SetFilePos(stream->GetFilePos() + size - 4))
        return 6;
    if (gCPersistencyUtils::ReadPersistencyHeader(stream, tag, size) || tag != kTagData)
        return 6;
    gCMemFile data;
    // Code 5 is kept apart for the caller; the other failures of the copy all become 6.
    if (const long r = CopyPayload(stream, size, data))
        return r == 5 ? 5 : 6;
    return taker.TakeObject(kind, data);
}

// Merges the swatches of one record into the tray list. They are gathered in a map sorted by
// position and written back without gaps, so positions 0, 5 and 9 end up at indexes 0, 1 and 2.
// Damage stops the reading, yet what was read until then is still put in the list, and the result
// is 0.
long ReadSwatchRecord(gCStream* stream, CBlockTaker& taker, long& traySlot, gCArray<long>& traySwatches)
{
    if (!stream || !taker.TakesSwatches())
        return 0;
    // What the list holds already stands at its positions.
    std::map<int32_t, long> byPosition;
    // An index in the list counts as a position and -1 as a gap: {7, -1, 9} gives 0 to 7 and 2 to
    // 9. A swatch read later for position 2 would replace the 9.
    for (long k = 0; k < traySwatches.GetSize(); ++k)
        if (traySwatches[k] != -1 && k <= INT32_MAX)
            byPosition[int32_t(k)] = traySwatches[k];
    traySwatches.RemoveAll();
    gCMemFile entry;
    // A failed rewind must not return here: the list has just been emptied and is only refilled
    // from the map at the end.
    bool going = !stream->Rewind();
    while (going && !stream->FileEnd())
    {
        int32_t tag = 0;
        int64_t size = 0;
        if (gCPersistencyUtils::ReadPersistencyHeader(stream, tag, size))
            break;
        const int64_t end = stream->GetFilePos() + size;
        if (tag == kTagTraySlot)
        {
            int32_t slot = -1;
            if (size < 4 || stream->ReadInt32(slot))
                break;
            // Every negative slot is brought down to the one value -1.
            traySlot = slot < 0 ? -1 : slot;
        }
        else if (tag == kTagSwatch)
        {
            if (CopyPayload(stream, size, entry))
                break;
            uint32_t colour = 0;
            gCString name;
            int32_t position = -1;
            bool failed = false;
            // The inner records may come in any order and any may be missing; the values set above
            // then stand. An error leaves this loop but keeps the fields read so far.
            while (!entry.FileEnd())
            {
                int32_t inner = 0;
                int64_t length = 0;
                if (gCPersistencyUtils::ReadPersistencyHeader(&entry, inner, length))
                {
                    failed = true;
                    break;
                }
                const int64_t innerEnd = entry.GetFilePos() + length;
                long r = 0;
                // 16 marks a field too short for its four bytes. It only serves to set the failure
                // flag below and does not leave the method.
                if (inner == kTagColour)
                    r = length < 4 ? 16 : entry.ReadUint32(colour);
                else if (inner == kTagSwatchName)
                    r = toolboxrecords::ReadText(&entry, length, name);
                else if (inner == kTagTrayPosition)
                    r = length < 4 ? 16 : entry.ReadInt32(position);
                if (r || entry.SetFilePos(innerEnd))
                {
                    failed = true;
                    break;
                }
            }
            int32_t uid = -1;
            // A colour of 0 means that no swatch was read. An entry that broke off after its
            // colour is still offered to the taker, with the name and position it has by then.
            const bool added = colour != 0 && taker.TakeSwatch(colour, name, uid) == 0;
            if (!added)
            {
                // A failure that no swatch makes up for ends the swatches.
                if (failed || colour != 0)
                    break;
            }
            else if (position >= 0)
                // Kept by position, the last of one position winning; only
                // swatches read take room, so a crafted position cannot
                // make the list grow.
                byPosition[position] = uid;
        }
        if (stream->SetFilePos(end))
            break;
    }
    // The list by position, the gaps closed.
    for (const auto& [position, uid] : byPosition)
        if (traySwatches.Add(uid))
            break;
    return 0;
}

// Gives 1 when one of the first five records is the header with the expected text, otherwise 0.
// The stream is rewound afterwards, so a reader can start at the beginning.
long IsToolboxFile(gCStream* stream)
{
    if (!stream || stream->Rewind())
        return 0;
    long found = 0;
    for (int k = 0; k < 5 && !found && !stream->FileEnd(); ++k)
    {
        const int64_t at = stream->GetFilePos();
        const int64_t left = stream->Length() - at;
        int32_t tag = 0;
        int64_t size = 0;
        // The bytes left are checked before each read: 4 for the tag, 12 for tag and size
        // together.
        if (left < 4 || stream->ReadInt32(tag) || left < 12 || stream->ReadInt64(size))
            break;
        // A size past the end still lets the header be seen; only what is
        // there is read.
        if (size < 0)
            break;
        // With a size of 100 and 30 bytes left, 12 go to the header and only 18 are read as text.
        const int64_t payload = std::min<int64_t>(size, left - 12);
        if (tag == kHeaderTag)
        {
            gCString text;
            if (toolboxrecords::ReadText(stream, payload, text))
                break;
            // Letter case does not matter. Other text leaves found at 0, and the search goes on
            // with the next record.
            found = gCString::CompareStringsNoCase(text, gCString(kHeaderText)) == 0 ? 1 : 0;
        }
        // The size is compared with what is left before it is added, so a huge size never reaches
        // the sum and cannot overflow it. A match found above survives the break.
        if (size > left - 12 || stream->SetFilePos(at + 12 + size))
            break;
    }
    (void)stream->Rewind();
    return found;
}

// Reads from the stream's current position, without rewinding. Unlike ReadBlock it is strict: a
// bad header, a failed copy or seek, or a nonzero result from the callback ends it with 1. The
// callback gets the same buffer for every block, so it must take what it needs before it returns.
long ReadFile(gCStream* stream, const std::function<long(gCMemFile& block)>& block)
{
    if (!stream)
        return 1;
    gCMemFile payload;
    while (!stream->FileEnd())
    {
        int32_t tag = 0;
        int64_t size = 0;
        if (gCPersistencyUtils::ReadPersistencyHeader(stream, tag, size))
            return 1;
        const int64_t end = stream->GetFilePos() + size;
        if (tag == kBlockTag)
            if (CopyPayload(stream, size, payload) || block(payload))
                return 1;
        if (stream->SetFilePos(end))
            return 1;
    }
    return 0;
}

// Handles the slot and the name itself and gives other tags to own. The name and slot keep the
// caller's values when their records are missing, so the caller sets the defaults. The first error
// ends the reading, with what was read before it already stored.
long ReadObjectData(gCStream* stream, gCString& name, int32_t& slot,
                    const std::function<long(long tag, int64_t size, gCStream* stream)>& own)
{
    if (!stream)
        return 6;
    while (!stream->FileEnd())
    {
        int32_t tag = 0;
        int64_t size = 0;
        if (gCPersistencyUtils::ReadPersistencyHeader(stream, tag, size))
            return 2;
        const int64_t end = stream->GetFilePos() + size;
        long r = 0;
        if (tag == kTagSlot)
        {
            int32_t read = -1;
            r = size < 4 ? 2 : stream->ReadInt32(read);
            // The slot is changed only after a successful read, with negative values brought to
            // -1.
            if (!r)
                slot = read < 0 ? -1 : read;
        }
        else if (tag == kTagName)
            r = toolboxrecords::ReadText(stream, size, name);
        else
            r = own(tag, size, stream);
        if (r)
            return r;
        // Moves past the record even if own read just part of it or nothing, so own can return 0
        // for a tag it does not know.
        if (const long moved = stream->SetFilePos(end))
            return moved;
    }
    return 0;
}

// Writes the data record that ReadObjectRecord expects after the kind. An empty name gets no
// record, while the slot is always written. All goes into a buffer first, so an error in own
// leaves the stream untouched.
long WriteObjectData(gCStream* stream, const gCString& name, int32_t slot,
                     const std::function<long(gCStream* stream)>& own)
{
    if (!stream)
        return 6;
    gCMemFile data;
    if (!name.IsEmpty())
        if (const long r = gCPersistencyUtils::WritePersistencyData(&data, kTagName, name))
            return r;
    if (const long r = gCPersistencyUtils::WritePersistencyData(&data, kTagSlot, slot))
        return r;
    if (const long r = own(&data))
        return r;
    return WriteBody(stream, kTagData, data);
}

// The return value says whether the tag was one of the two; how the reading went is in code, which
// is left alone on false.
bool ReadNames(long tag, int64_t size, gCStream* stream, int32_t categoryTag, int32_t itemTag, gCString& category,
               gCString& item, long& code)
{
    if (tag != categoryTag && tag != itemTag)
        return false;
    code = toolboxrecords::ReadText(stream, size, tag == categoryTag ? category : item);
    return true;
}

long WriteNames(gCStream* stream, int32_t categoryTag, int32_t itemTag, const gCString& category,
                const gCString& item)
{
    if (const long r = gCPersistencyUtils::WritePersistencyData(stream, categoryTag, category))
        return r;
    return gCPersistencyUtils::WritePersistencyData(stream, itemTag, item);
}

// Takes one record per call and returns 0 for tags it does not know, which fits the callback of
// ReadObjectData.
long ReadPresetRecord(long tag, int64_t size, gCStream* stream, int32_t& tool, gCString& category, gCString& item,
                      std::unique_ptr<CImage>& thumbnail)
{
    long r = 0;
    if (ReadNames(tag, size, stream, kTagPresetCategory, kTagPresetItem, category, item, r))
        return r;
    if (tag == kTagPresetTool)
    {
        int32_t read = -1;
        // Checks both the size the record claims and the bytes really left, since either can be
        // too small for the number.
        if (size < 4 || stream->Length() - stream->GetFilePos() < 4)
            return 6;
        if ((r = stream->ReadInt32(read)) != 0)
            return r;
        // A click on the object runs this command to choose the preset's
        // tool: any other command a file names there is refused (-1 is a
        // preset of no known tool, as an object made without one keeps).
        if (read != -1 && toolcommands::ToolTypeForCommand(uint32_t(read)) == -1)
            return 6;
        tool = read;
        return 0;
    }
    if (tag == kTagPresetThumbnail)
    {
        // The picture is handed over whatever the result, so a record that fails also replaces the
        // thumbnail the caller had.
        std::unique_ptr<CImage> picture;
        r = toolboxrecords::ReadPicture(stream, size, picture);
        thumbnail = std::move(picture);
        return r;
    }
    return 0;
}

// The thumbnail is optional: without one, or when it cannot be encoded, the preset still counts as
// written. Errors in the tool or the names are passed on.
long WritePresetRecords(gCStream* stream, int32_t tool, const gCString& category, const gCString& item,
                        CImage* thumbnail)
{
    if (const long r = gCPersistencyUtils::WritePersistencyData(stream, kTagPresetTool, tool))
        return r;
    if (const long r = WriteNames(stream, kTagPresetCategory, kTagPresetItem, category, item))
        return r;
    gCMemFile encoded;
    if (!thumbnail || toolboxrecords::EncodePng(thumbnail, encoded))
        return 0;
    return WriteBody(stream, kTagPresetThumbnail, encoded);
}

// replaced is cleared on every call and set only when a new definition was taken over, so the
// caller must look at it after each record.
long ReadTracingRecord(long tag, int64_t size, gCStream* stream, std::unique_ptr<CTracingImageDef>& definition,
                       std::unique_ptr<CImage>& thumbnail, bool& replaced)
{
    replaced = false;
    if (tag == kTagTracingDefinition)
    {
        gCMemFile settings;
        if (const long r = CopyPayload(stream, size, settings))
            return r;
        // Reads into a fresh object and swaps it in only on success. A broken record thus leaves
        // the caller's definition as it was.
        auto read = std::make_unique<CTracingImageDef>();
        if (const long r = read->InitialiseFromStream(&settings))
            return r;
        definition = std::move(read);
        replaced = true;
        return 0;
    }
    if (tag == kTagTracingThumbnail)
    {
        // A thumbnail that does not read is left out: the object works
        // without it.
        std::unique_ptr<CImage> picture;
        (void)toolboxrecords::ReadPicture(stream, size, picture);
        thumbnail = std::move(picture);
    }
    return 0;
}

long WriteTracingRecords(gCStream* stream, const CTracingImageDef& definition, CImage* thumbnail)
{
    if (!stream)
        return 0;
    gCMemFile settings;
    // The settings are completed in memory before the stream is touched, so a definition that
    // fails leaves no half record behind.
    if (const long r = definition.PersistTracingDef(&settings))
        return r;
    if (const long r = WriteBody(stream, kTagTracingDefinition, settings))
        return r;
    gCMemFile encoded;
    if (!thumbnail || toolboxrecords::EncodePng(thumbnail, encoded))
        return 0;
    return WriteBody(stream, kTagTracingThumbnail, encoded);
}

namespace
{
// One swatch entry (records 8, 9, 10) into `entry`.
long WriteSwatchEntry(gCMemFile& entry, const SSwatchOut& swatch)
{
    if (const long r = gCPersistencyUtils::WritePersistencyData(&entry, kTagColour, swatch.m_nColour))
        return r;
    if (const long r = gCPersistencyUtils::WritePersistencyData(&entry, kTagSwatchName, swatch.m_csName))
        return r;
    // The position may be wider than the 32 bits stored. One out of range is written as -1, which
    // ReadSwatchRecord takes as a swatch without a place in the tray.
    const long position = swatch.m_nTrayPosition;
    return gCPersistencyUtils::WritePersistencyData(&entry, kTagTrayPosition,
                                                    int32_t(position >= 0 && position <= INT32_MAX ? position : -1));
}
} // namespace

// Builds one block in memory, with the version first, then the objects, then the swatches, and
// writes it as a single record. The file header is not part of it; WriteHeader writes that.
long WriteBlock(gCStream* stream, const std::vector<SObjectOut>& objects, const std::vector<SSwatchOut>* swatches,
                int32_t traySlot)
{
    if (!stream)
        return 6;
    gCMemFile block;
    if (const long r = gCPersistencyUtils::WritePersistencyData(&block, kTagVersion, kBlockVersion))
        return r;
    gCMemFile record;
    // One buffer serves all objects, so it has to be emptied and rewound each time, or an object
    // would carry the bytes of the one before.
    for (const SObjectOut& object : objects)
    {
        (void)record.SetLength(0);
        (void)record.Rewind();
        // An object whose data fails (a layer that has gone) is left out.
        if (gCPersistencyUtils::WritePersistencyData(&record, kTagKind, object.m_nKind) || object.m_fnWrite(&record))
            continue;
        (void)WriteBody(&block, kTagObject, record);
    }
    if (swatches && !swatches->empty())
    {
        gCMemFile swatchRecord;
        // The tray slot goes in ahead of the swatches, and only a block with swatches stores it. A
        // swatch that cannot be encoded is skipped alone, but a failure to append to the record
        // drops the swatches as a whole while the objects stay.
        bool complete = gCPersistencyUtils::WritePersistencyData(&swatchRecord, kTagTraySlot, traySlot) == 0;
        gCMemFile entry;
        for (size_t k = 0; complete && k < swatches->size(); ++k)
        {
            (void)entry.SetLength(0);
            (void)entry.Rewind();
            if (WriteSwatchEntry(entry, (*swatches)[k]))
                continue;
            complete = WriteBody(&swatchRecord, kTagSwatch, entry) == 0;
        }
        if (complete)
            if (const long r = WriteBody(&block, kTagSwatches, swatchRecord))
                return r;
    }
    return WriteBody(stream, kBlockTag, block);
}

// IsToolboxFile looks only at the first five records, so the header has to be written near the
// start of the file.
long WriteHeader(gCStream* stream)
{
    return gCPersistencyUtils::WritePersistencyData(stream, kHeaderTag, gCString(kHeaderText));
}
} // namespace toolboxfile
