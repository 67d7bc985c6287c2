// Toolbox files: the input recognised by its header and read as the
// Load Toolbox command reads it, every block replacing the content, the
// objects read by their kinds' own records. What was read is written again
// as a toolbox file by the toolbox's writer and read back: the second
// reading must give what the first gave. Any thumbnail decodes to a small
// picture, so the picture paths run to the end.
#include <cstring>
#include <memory>
#include <vector>

#include "CImage.h"
#include "CTracingImageDef.h"
#include "FuzzSupport.h"
#include "ToolboxFile.h"
#include "gCFTypeList.h"
#include "gCFile.h"
#include "gCImageIO.h"
#include "gCMemFile.h"

namespace
{
// The kinds a toolbox file holds, and those that belong to one painting.
constexpr int32_t kPreset = 0, kLayer = 2, kStencil = 3, kReference = 4, kTracing = 5, kPicker = 6;
// The tags of the picker's two names; ReadNames and WriteNames must be given the same pair, or the
// names written would not be found again.
constexpr int32_t kPickerCategory = 1000, kPickerItem = 1001;

// One object as read. Fields that its kind has no record for keep their defaults, so SameContent
// can compare every field whatever the kind.
struct SObject
{
    int32_t m_nKind = -1;
    gCString m_csName;
    int32_t m_nSlot = -1;
    int32_t m_nTool = -1;
    gCString m_csCategory;
    gCString m_csItem;
    std::unique_ptr<CImage> m_pThumbnail;
    // TakeObject makes this for tracing objects before their records are read; WriteOwn
    // dereferences it for that kind without a check.
    std::unique_ptr<CTracingImageDef> m_pDefinition;
};

struct SSwatch
{
    uint32_t m_nColour;
    gCString m_csName;
    // Ties a swatch to the tray, which lists these numbers and not places in m_aSwatches.
    int32_t m_nUID;
};

// Everything one reading gives, and all that WriteToolboxFile needs to write the file again.
struct SContent
{
    std::vector<SObject> m_aObjects;
    std::vector<SSwatch> m_aSwatches;
    long m_nTraySlot = -1;
    gCArray<long> m_aTray;
};

// Takes what a block gives as the toolbox does, without a painting: the
// objects of a painting's layers, stencils and references are read and
// left out, as a toolbox file never holds them.
class CTaker : public toolboxfile::CBlockTaker
{
public:
    explicit CTaker(SContent& content) : m_Content(content) {}

    // Picks the reader for the kind's own records, then lets ReadObjectData read the name and slot
    // and call it for the rest. An unknown kind or a failed read gives 24 and adds nothing to the
    // content.
    long TakeObject(int32_t kind, gCStream& data) override
    {
        SObject object;
        object.m_nKind = kind;
        std::function<long(long, int64_t, gCStream*)> own;
        switch (kind)
        {
        case kPreset:
            own = [&object](long tag, int64_t size, gCStream* stream)
            {
                return toolboxfile::ReadPresetRecord(tag, size, stream, object.m_nTool, object.m_csCategory,
                                                     object.m_csItem, object.m_pThumbnail);
            };
            break;
        case kPicker:
            own = [&object](long tag, int64_t size, gCStream* stream)
            {
                // The value ReadNames returns is dropped; the code it sets is passed on, and that
                // is 0 if it sets none.
                long code = 0;
                (void)toolboxfile::ReadNames(tag, size, stream, kPickerCategory, kPickerItem, object.m_csCategory,
                                             object.m_csItem, code);
                return code;
            };
            break;
        case kTracing:
            object.m_pDefinition = std::make_unique<CTracingImageDef>();
            own = [&object](long tag, int64_t size, gCStream* stream)
            {
                bool replaced = false;
                return toolboxfile::ReadTracingRecord(tag, size, stream, object.m_pDefinition, object.m_pThumbnail,
                                                      replaced);
            };
            break;
        case kLayer:
        case kStencil:
        case kReference:
            // Accepts each record without reading it. ReadObjectData still runs for these kinds,
            // so a malformed one fails like any other.
            own = [](long, int64_t, gCStream*) { return 0L; };
            break;
        default:
            return 24;
        }
        // The callback holds a reference to the local object, so this call has to come before the
        // object is moved into the content.
        if (toolboxfile::ReadObjectData(&data, object.m_csName, object.m_nSlot, own))
            return 24;
        if (kind != kLayer && kind != kStencil && kind != kReference)
            m_Content.m_aObjects.push_back(std::move(object));
        return 0;
    }
    bool TakesSwatches() override { return true; }
    long TakeSwatch(uint32_t colour, const gCString& name, int32_t& uid) override
    {
        // Numbers start at 1 with each taker. Every block gets a new taker and an emptied swatch
        // list, so they stay unique within one content.
        uid = m_nNextUID++;
        m_Content.m_aSwatches.push_back({colour, name, uid});
        return 0;
    }

private:
    // Not owned; the content has to outlive the taker, which lives only for one block's callback.
    SContent& m_Content;
    int32_t m_nNextUID = 1;
};

// Reads a toolbox file as the load command does: each block replaces what
// the one before gave. False when the stream is no toolbox file.
bool ReadToolboxFile(gCStream& stream, SContent& content, long& failed)
{
    if (!toolboxfile::IsToolboxFile(&stream))
        return false;
    // The header check works on the same stream, so reading starts over from the beginning.
    if (stream.Rewind())
        return false;
    // The result goes out through `failed` and not the return value: true only means that the
    // header was recognised. Blocks may have been taken before a failure, and the caller can still
    // use them.
    failed = toolboxfile::ReadFile(&stream,
                                   [&content](gCMemFile& block)
                                   {
                                       // All four parts are reset together. After a block of two
                                       // swatches and one of three, the content holds three, and
                                       // no tray number refers to a swatch that is gone.
                                       content.m_aObjects.clear();
                                       content.m_aSwatches.clear();
                                       content.m_nTraySlot = -1;
                                       content.m_aTray.RemoveAll();
                                       CTaker taker(content);
                                       return toolboxfile::ReadBlock(&block, taker, content.m_nTraySlot,
                                                                     content.m_aTray);
                                   });
    return true;
}

// The counterpart of the readers chosen in TakeObject; a kind's records must be written here as
// they are read there.
long WriteOwn(const SObject& object, gCStream* stream)
{
    switch (object.m_nKind)
    {
    case kPreset:
        return toolboxfile::WritePresetRecords(stream, object.m_nTool, object.m_csCategory, object.m_csItem,
                                               object.m_pThumbnail.get());
    case kPicker:
        return toolboxfile::WriteNames(stream, kPickerCategory, kPickerItem, object.m_csCategory, object.m_csItem);
    case kTracing:
        return toolboxfile::WriteTracingRecords(stream, *object.m_pDefinition, object.m_pThumbnail.get());
    default:
        return 0;
    }
}

long WriteToolboxFile(const SContent& content, gCStream& stream)
{
    std::vector<toolboxfile::SObjectOut> objects;
    // `object` is a reference to an element of the content, so each callback stays bound to its
    // own element after the loop moves on. The content must not change until WriteBlock returns.
    for (const SObject& object : content.m_aObjects)
        objects.push_back({object.m_nKind,
                           [&object](gCStream* record)
                           {
                               return toolboxfile::WriteObjectData(record, object.m_csName, object.m_nSlot,
                                                                   [&object](gCStream* data)
                                                                   { return WriteOwn(object, data); });
                           }});
    std::vector<toolboxfile::SSwatchOut> swatches;
    for (const SSwatch& swatch : content.m_aSwatches)
    {
        // Turns the tray's list of numbers into a position for each swatch, -1 for one outside the
        // tray. With swatches 1, 2, 3 and the tray {3, 1}, the positions are 1, -1, 0. If a number
        // is repeated, its last position counts.
        long position = -1;
        for (long k = 0; k < content.m_aTray.GetSize(); ++k)
            if (content.m_aTray[k] == swatch.m_nUID)
                position = k;
        swatches.push_back({swatch.m_nColour, swatch.m_csName, position});
    }
    // The header goes first, since ReadToolboxFile refuses a stream without it.
    if (const long r = toolboxfile::WriteHeader(&stream))
        return r;
    return toolboxfile::WriteBlock(&stream, objects, &swatches, int32_t(content.m_nTraySlot));
}

bool SameBytes(const void* a, const void* b, size_t n)
{
    // With no bytes the pointers may be null, which memcmp must not be given even for a length of
    // 0.
    return n == 0 || std::memcmp(a, b, n) == 0;
}

bool SamePicture(CImage* a, CImage* b)
{
    // Two missing pictures are the same; one missing is a difference.
    if (!a || !b)
        return !a && !b;
    // Equal sizes and SW() are settled first, because one byte count, taken from `a`, is used for
    // both pictures below.
    if (a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() || a->SW() != b->SW())
        return false;
    void* pixelsA = nullptr;
    void* pixelsB = nullptr;
    // A picture that cannot be locked counts as different, which ends in the trap.
    const bool locked = a->Lock(pixelsA) == 0 && b->Lock(pixelsB) == 0 && pixelsA && pixelsB;
    const bool same = locked && SameBytes(pixelsA, pixelsB, size_t(a->SW()) * size_t(a->GetHeight()));
    (void)a->Unlock();
    (void)b->Unlock();
    return same;
}

// Compares the definitions by the bytes they persist as; one that cannot be written counts as
// different.
bool SameDefinition(const CTracingImageDef* a, const CTracingImageDef* b)
{
    if (!a || !b)
        return !a && !b;
    gCMemFile bytesA, bytesB;
    if (a->PersistTracingDef(&bytesA) || b->PersistTracingDef(&bytesB))
        return false;
    return bytesA.Length() == bytesB.Length() &&
           (bytesA.Length() == 0 ||
            SameBytes(bytesA.GetBlock()->m_pData, bytesB.GetBlock()->m_pData, size_t(bytesA.Length())));
}

// The tray as the swatches' places in the content's order.
std::vector<long> TrayPlaces(const SContent& content)
{
    std::vector<long> places;
    // Follows the tray's order, so a changed order shows up as a difference. Swatches 1, 2, 3 with
    // the tray {3, 1} give {2, 0}; a number that matches no swatch is left out.
    for (long k = 0; k < content.m_aTray.GetSize(); ++k)
        for (size_t s = 0; s < content.m_aSwatches.size(); ++s)
            if (content.m_aSwatches[s].m_nUID == content.m_aTray[k])
                places.push_back(long(s));
    return places;
}

bool SameContent(const SContent& a, const SContent& b)
{
    // Equal counts come first, since the loops below index `b` by the length of `a`.
    if (a.m_aObjects.size() != b.m_aObjects.size() || a.m_aSwatches.size() != b.m_aSwatches.size())
        return false;
    for (size_t k = 0; k < a.m_aObjects.size(); ++k)
    {
        const SObject& x = a.m_aObjects[k];
        const SObject& y = b.m_aObjects[k];
        if (x.m_nKind != y.m_nKind || x.m_csName != y.m_csName || x.m_nSlot != y.m_nSlot || x.m_nTool != y.m_nTool ||
            x.m_csCategory != y.m_csCategory || x.m_csItem != y.m_csItem ||
            !SamePicture(x.m_pThumbnail.get(), y.m_pThumbnail.get()) ||
            !SameDefinition(x.m_pDefinition.get(), y.m_pDefinition.get()))
            return false;
    }
    // The numbers in m_nUID are not compared, as they are handed out anew at each reading;
    // TrayPlaces covers what they link.
    for (size_t k = 0; k < a.m_aSwatches.size(); ++k)
        if (a.m_aSwatches[k].m_nColour != b.m_aSwatches[k].m_nColour ||
            a.m_aSwatches[k].m_csName != b.m_aSwatches[k].m_csName)
            return false;
    // Without swatches the tray's slot is not written.
    if (!a.m_aSwatches.empty() && a.m_nTraySlot != b.m_nTraySlot)
        return false;
    return TrayPlaces(a) == TrayPlaces(b);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Made once and never deleted, so it stays valid for every input until the process ends.
    static CFuzzApp* app = new CFuzzApp;
    (void)app;
    static CHeadlessImageCodecService* codec = []
    {
        CHeadlessImageCodecService* made = InstallPngPictureCodec();
        // Thumbnails are also written back, so encoders are needed besides the decoding codec.
        gCImageIO::InstallEncoders();
        return made;
    }();
    codec->Clear();
    static CFuzzFile input;
    gCFile file;
    if (input.Open(file, data, size) != 0)
        return 0;
    SContent read;
    long failed = 0;
    // `failed` is not checked for this first reading: what was taken before a failure is still
    // written and compared.
    const bool isToolbox = ReadToolboxFile(file, read, failed);
    (void)file.Close();
    if (!isToolbox)
        return 0;
    gCMemFile written;
    // Whatever the reader accepted must be writable, so a refusal here is a finding and not a bad
    // input.
    if (WriteToolboxFile(read, written) != 0)
        __builtin_trap();
    SContent again;
    long againFailed = 0;
    // The second reading is held to more than the first: it must recognise the header, finish
    // without failure and give the same content.
    if (!ReadToolboxFile(written, again, againFailed) || againFailed || !SameContent(read, again))
        __builtin_trap();
    return 0;
}
