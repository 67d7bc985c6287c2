#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "gCArray.h"
#include "gCString.h"

class CImage;
class CTracingImageDef;
class gCMemFile;
class gCStream;

// The toolbox block and the toolbox file, read and written with nothing of
// the interface: the toolbox, its objects and the checks that take files
// from outside share this code. Reading hands what it finds to a taker in
// the file's order; writing takes the objects as writers of their data and
// the swatches as values.
namespace toolboxfile
{
inline constexpr int32_t kBlockTag = int32_t(0xFF004580);
inline constexpr int32_t kHeaderTag = 4;
inline constexpr const char16_t* kHeaderText = u"PIGMORA 4 TOOLBOX FILE";
// The block's records.
inline constexpr int32_t kTagObject = 0;
inline constexpr int32_t kTagKind = 1;
inline constexpr int32_t kTagVersion = 3;
inline constexpr int32_t kTagSwatches = 5;
inline constexpr int32_t kTagTraySlot = 6;
inline constexpr int32_t kTagSwatch = 7;
inline constexpr int32_t kTagColour = 8;
inline constexpr int32_t kTagSwatchName = 9;
inline constexpr int32_t kTagTrayPosition = 10;
inline constexpr int32_t kBlockVersion = 1;
// The object data's records; the kinds' own start at 1000.
inline constexpr int32_t kTagData = 2;
inline constexpr int32_t kTagName = 0;
inline constexpr int32_t kTagSlot = 1;
// The own records of preset objects and of tracing objects.
inline constexpr int32_t kTagPresetTool = 1000;
inline constexpr int32_t kTagPresetCategory = 1001;
inline constexpr int32_t kTagPresetItem = 1002;
inline constexpr int32_t kTagPresetThumbnail = 1003;
inline constexpr int32_t kTagTracingDefinition = 1000;
inline constexpr int32_t kTagTracingThumbnail = 1001;

// What a block's reading hands over.
class CBlockTaker
{
public:
    virtual ~CBlockTaker() = default;
    // An object record's kind and its object data, at its start: 0, or 24
    // when no object comes of it.
    virtual long TakeObject(int32_t kind, gCStream& data) = 0;
    // Whether there is anywhere to put swatches; without, swatch records
    // are passed over.
    virtual bool TakesSwatches() = 0;
    // A swatch entry of a colour that is not 0: 0 with the new swatch's id
    // when it was taken.
    virtual long TakeSwatch(uint32_t colour, const gCString& name, int32_t& uid) = 0;
};

// A block's payload from the stream's start: objects and swatches to the
// taker, the tool-tray swatch slot (kept as it is without a swatch record)
// and the swatch ids by tray position, gaps closed. A cut-off or
// overrunning record ends the reading; what was read stays. 0; 6 for a
// null stream.
long ReadBlock(gCStream* stream, CBlockTaker& taker, long& traySlot, gCArray<long>& traySwatches);
// One object record's payload: 0; 6 when the records do not fit or the
// second is not the data; 5 without memory; the taker's 24.
long ReadObjectRecord(gCStream* stream, CBlockTaker& taker);
// One swatch record's payload, as ReadBlock reads it. 0.
long ReadSwatchRecord(gCStream* stream, CBlockTaker& taker, long& traySlot, gCArray<long>& traySwatches);
// 1 when one of the stream's first five records is the toolbox header
// (case and surrounding blanks ignored); else 0. The stream is rewound.
long IsToolboxFile(gCStream* stream);
// The records of a toolbox file from the stream's position: every block
// record's payload to `block`. 0, or 1 when a record is cut off or a block
// does not copy or is refused by `block` (a non-zero answer).
long ReadFile(gCStream* stream, const std::function<long(gCMemFile& block)>& block);

// Object data up to the stream's end: the name, the pin slot (-1 for
// none) and the kind's own records to `own` (tag, size, stream at the
// payload). 0; 2 when a record header is cut off or its payload runs past
// the end; else the first failing read's or own record's code.
long ReadObjectData(gCStream* stream, gCString& name, int32_t& slot,
                    const std::function<long(long tag, int64_t size, gCStream* stream)>& own);
// The object data as one record (tag 2): the name when it is not empty,
// the pin slot, then what `own` writes. 6 for a null stream, else the
// first failing write's code; a failure writes no record.
long WriteObjectData(gCStream* stream, const gCString& name, int32_t slot,
                     const std::function<long(gCStream* stream)>& own);

// The two names of a collection object: true when the tag is one of
// theirs (`code` then tells how the read went).
bool ReadNames(long tag, int64_t size, gCStream* stream, int32_t categoryTag, int32_t itemTag, gCString& category,
               gCString& item, long& code);
long WriteNames(gCStream* stream, int32_t categoryTag, int32_t itemTag, const gCString& category,
                const gCString& item);
// A preset object's own record into its fields: 0 or the record's failure
// (6 for a tool record that does not fit or names no tool's command, the
// picture's 16 or 24).
long ReadPresetRecord(long tag, int64_t size, gCStream* stream, int32_t& tool, gCString& category, gCString& item,
                      std::unique_ptr<CImage>& thumbnail);
long WritePresetRecords(gCStream* stream, int32_t tool, const gCString& category, const gCString& item,
                        CImage* thumbnail);
// A tracing object's own record: a definition that reads replaces
// `definition` (and sets `replaced`); a thumbnail that does not read is
// left out. 0 or the definition's failure.
long ReadTracingRecord(long tag, int64_t size, gCStream* stream, std::unique_ptr<CTracingImageDef>& definition,
                       std::unique_ptr<CImage>& thumbnail, bool& replaced);
long WriteTracingRecords(gCStream* stream, const CTracingImageDef& definition, CImage* thumbnail);

// The objects and swatches a block is written from.
struct SObjectOut
{
    int32_t m_nKind;
    // Writes the object data record (WriteObjectData).
    std::function<long(gCStream* stream)> m_fnWrite;
};
struct SSwatchOut
{
    uint32_t m_nColour;
    gCString m_csName;
    // Its place in the workbench's swatch tray; -1 when not there.
    long m_nTrayPosition;
};
// One block record: the version, the objects (one whose record fails is
// left out) and, with `swatches` not null and not empty, the swatch record
// (an entry that fails is left out; a failing entry write leaves out the
// record). 6 for a null stream, else the code of the write that ended it.
long WriteBlock(gCStream* stream, const std::vector<SObjectOut>& objects, const std::vector<SSwatchOut>* swatches,
                int32_t traySlot);
// The toolbox file's header record.
long WriteHeader(gCStream* stream);
} // namespace toolboxfile
