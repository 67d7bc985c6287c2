/*
 * Calls an undo manager's recorders for stencils, stickers, symmetry and coloured paper, and
 * compares the header and payload of what they wrote with bytes built by hand. The fixture gives
 * each case a new manager over fake modules and a scratch folder; LastRecord then steps back
 * through the log as an undo would and reads the payload whole. Because that step moves the log's
 * position, CanUndo answering 0 afterwards proves that there was a single record. The later tests
 * cover calls that must write nothing, sticker items that join an open record, and the side files
 * that coloured paper needs.
 */
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CColouredPaperInfo.h"
#include "CFakeBackbone.h"
#include "CFakeFrisketWidget.h"
#include "CFakePaintSymmetryManager.h"
#include "CImage.h"
#include "CNativePath.h"
#include "CRawImageCodec.h"
#include "CRecordingModule.h"
#include "CStickerInstanceVariationParam.h"
#include "CTempFolder.h"
#include "CVTLUndoManager.h"
#include "MessageIds.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"
#include "gCMemFile.h"
#include "gCStream.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace vtlundomanagereventrecordstest
{
using Header = CVTLUndoManager::CUndoBlockHeader;
namespace fs = std::filesystem;

// Little-endian bytes, built field by field as a record's reader expects
// them.
class CBytes
{
public:
    // The sign is dropped before widening, and Put then takes the low four bytes: -1 becomes FF FF
    // FF FF.
    CBytes& I32(int32_t v) { return Put(uint32_t(v), 4); }
    CBytes& U32(uint32_t v) { return Put(v, 4); }
    CBytes& U64(uint64_t v) { return Put(v, 8); }
    CBytes& I64(int64_t v) { return Put(uint64_t(v), 8); }
    CBytes& Raw(const std::vector<uint8_t>& bytes)
    {
        m_aBytes.insert(m_aBytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    CBytes& Raw(const uint8_t* bytes, size_t n)
    {
        m_aBytes.insert(m_aBytes.end(), bytes, bytes + n);
        return *this;
    }
    // UTF-16 units, then CR LF.
    CBytes& Line(const gCString& text)
    {
        // Each unit takes two bytes, so "AB" gives 41 00 42 00 and then 0D 00 0A 00.
        for (long k = 0; k < text.GetLength(); ++k)
            Put(uint16_t(text[k]), 2);
        return Put(uint16_t(13), 2).Put(uint16_t(10), 2);
    }
    // A sticker item: the instance index and the variation, field by field,
    // which on this little-endian machine are the record's bytes as they lie
    // in memory.
    CBytes& Sticker(int32_t index, const CStickerInstanceVariationParam& param)
    {
        // The sheet pointer is written as a 64-bit number and the rest copied from byte 8 on. This
        // holds while m_pSheet is the first member and 8 bytes wide; a member put before it would
        // break the expected bytes.
        I32(index).U64(uint64_t(reinterpret_cast<uintptr_t>(param.m_pSheet)));
        return Raw(reinterpret_cast<const uint8_t*>(&param) + 8, sizeof(param) - 8);
    }
    std::vector<uint8_t> Take() const { return m_aBytes; }

private:
    // Appends the low bytes of v, least significant first, whatever the machine's own order:
    // Put(0x1234, 2) adds 34 and then 12.
    CBytes& Put(uint64_t v, int bytes)
    {
        for (int k = 0; k < bytes; ++k)
            m_aBytes.push_back(uint8_t(v >> (8 * k)));
        return *this;
    }
    std::vector<uint8_t> m_aBytes;
};

// A sheet reference beyond 32 bits, so that a truncated one shows.
CStickerInstanceVariationParam MakeInstance(int seed)
{
    // Most fields depend on the seed, so that instances can be told apart and a swapped field
    // shows. Seed 3 gives sticker 111, scale 4.5, angle 0.375, a vertical mirror and no horizontal
    // one. The sheet pointer is a mere number and must not be followed.
    CStickerInstanceVariationParam param;
    param.m_pSheet = reinterpret_cast<CStickerSheet*>(uintptr_t(0x1122334455667700ull + uint64_t(seed)));
    param.m_ptOrigin = gCRPoint(float(seed), float(-seed));
    param.m_nSticker = seed * 37;
    param.m_rScale = 1.5f + float(seed);
    param.m_rAngle = 0.125f * float(seed);
    param.m_rHueShift = -0.25f;
    param.m_rLightnessShift = 0.5f;
    param.m_rSaturationShift = 0.75f / float(seed + 1);
    param.m_rOpacity = 0.5f;
    param.m_rSize = 100.0f + float(seed);
    param.m_fMirrorVert = seed & 1;
    param.m_fMirrorHoriz = 1 - (seed & 1);
    param.m_pxShadowColour = 0x80112233u + uint32_t(seed);
    param.m_rShadowBlur = 2.5f;
    param.m_ptShadowOffset = gCPoint(-seed, seed * 3);
    return param;
}

std::string Native(const gCString& text)
{
    return CNativePath::FromString(text);
}

// A record as read back. The result starts at -1, so that it cannot pass for a success before
// GetBuffer has answered.
struct CRecord
{
    long m_nResult = -1;
    Header m_Header;
    std::vector<uint8_t> m_aPayload;
};

class EventRecordsTest : public ::testing::Test
{
protected:
    // The scratch folder has to be known to the backbone before Fresh initialises a manager. The
    // static folder choice was saved by a member initialiser, which ran before this body
    // overwrites it.
    EventRecordsTest()
    {
        gCFolderRef folder;
        EXPECT_EQ(folder.SetReference(CTempFolder::Text(m_Folder.Native("scratch"))), 0);
        m_Backbone.m_ScratchDirectory = folder;
        m_Backbone.m_pSymmetry = &m_Symmetry;
        // Names come from this test's own scratch folder, whatever an
        // earlier test of the run made of the folder choice.
        CVTLUndoManager::m_fUseTemp = false;
        Fresh();
    }
    ~EventRecordsTest() override
    {
        // The manager goes first, while the backbone, the modules and the folder it works with
        // still exist. The folder choice is static and outlives the test, so it is put back.
        m_pUndo.reset();
        CVTLUndoManager::m_fUseTemp = m_fSavedUseTemp;
    }

    // A new manager with its buffers for a small document, and the stencils
    // and symmetry as every case starts from.
    void Fresh()
    {
        // The old manager is destroyed before the new one is built, so that two never share the
        // scratch folder. The stencils are assigned in place, which keeps the addresses in
        // m_aFriskets valid. Whatever a case spoiled, such as a missing symmetry manager or a
        // failing codec, is restored here.
        m_pUndo.reset();
        m_pUndo = std::make_unique<CVTLUndoManager>();
        ASSERT_EQ(m_pUndo->Initialise(64, 64, nullptr), 0);
        ASSERT_NE(m_pUndo->m_pStrokeFile, nullptr);
        m_W7 = CFakeFrisketWidget(7, 0.25f, {1, 2, 3, 4, 5});
        m_W9 = CFakeFrisketWidget(9, 2.0f, {9, 8});
        m_UI.m_aFriskets = {&m_W7, &m_W9};
        m_Symmetry = CFakePaintSymmetryManager();
        m_Symmetry.m_fActive = 1;
        m_Symmetry.m_nSegments = 11;
        m_Backbone.m_pSymmetry = &m_Symmetry;
        m_Codec.m_nFailWith = 0;
    }

    // The record the next undo would replay, its payload read whole.
    CRecord LastRecord()
    {
        // GetBuffer with 1 steps one record back and fills m_Header. The count is in units of the
        // record's type, so it is multiplied by CountUnit for the byte length: one sticker item
        // has a count of 1 but a payload of a whole item. A second call would read the record
        // before.
        CRecord record;
        gCStream* stream = nullptr;
        record.m_nResult = m_pUndo->GetBuffer(stream, 1);
        if (record.m_nResult != 0 || !stream)
            return record;
        record.m_Header = m_pUndo->m_Header;
        const int64_t n =
            record.m_Header.m_nCount * CVTLUndoManager::CountUnit(record.m_Header.m_nType);
        record.m_aPayload.resize(size_t(n));
        if (n > 0)
        {
            EXPECT_EQ(stream->ReadBlock(record.m_aPayload.data(), n), 0);
        }
        return record;
    }

    std::string Scratch() const { return m_Folder.Native("scratch"); }

    // Members are destroyed in reverse order: the folder is declared first and so outlasts
    // whatever may still have files in it, and the manager is last and goes before the modules.
    CTempFolder m_Folder;
    CFakeFrisketManager m_UI;
    CFakeBackbone m_Backbone;
    CScopedBackboneModule m_BackboneScope{&m_Backbone};
    CScopedUIModule m_UIScope{&m_UI};
    CRawImageCodec m_Codec;
    CFakePaintSymmetryManager m_Symmetry;
    CFakeFrisketWidget m_W7{7};
    CFakeFrisketWidget m_W9{9};
    // Read while the members are initialised, before the constructor's body changes the static.
    bool m_fSavedUseTemp = CVTLUndoManager::m_fUseTemp;
    std::unique_ptr<CVTLUndoManager> m_pUndo;
};

TEST_F(EventRecordsTest, EachRecordTypeWritesItsHeaderAndPayload)
{
    const CStickerInstanceVariationParam sticker = MakeInstance(3);
    CColouredPaperInfo paper;
    paper.m_rScale = 0.75f;
    // Two items of 16 bytes each: a 4-byte tag, an 8-byte length of 4 and a 4-byte value. The case
    // whose save fails expects the first 16 bytes, which is the first item alone.
    const std::vector<uint8_t> symmetryItems = CBytes()
                                                   .U32(CFakePaintSymmetryManager::kActiveTag)
                                                   .I64(4)
                                                   .I32(1)
                                                   .U32(CFakePaintSymmetryManager::kSegmentsTag)
                                                   .I64(4)
                                                   .I32(11)
                                                   .Take();
    // An item count of -1 stands for a byte-counted record, whose count is
    // its payload's length.
    const struct
    {
        const char* name;
        // Returns 0 when the call behaved as the case wants. The cases with a save error turn the
        // expected 16 into 0, so that one check in the loop serves them all.
        std::function<long()> make;
        int32_t type, value, extra;
        int64_t items;
        // A function rather than a ready list of bytes, because it must run after the call: the
        // name of a side file is not known before.
        std::function<std::vector<uint8_t>()> payload;
    } cases[] = {
        {"one stencil transformed, its placement alone",
         [&] { return m_pUndo->ProtectFrisketTransform(&m_W9, 0); }, 19, 0, 0, -1,
         [&] { return CBytes().I32(1).U32(9).Raw(m_W9.Block(0)).Take(); }},
        {"all stencils transformed",
         [&] { return m_pUndo->ProtectFrisketTransform(nullptr, 0); }, 19, 0, 0, -1,
         [&] {
             // With no stencil named, the value 0xFFFFFFFF follows the count, and then each
             // stencil's number and block. The single-stencil cases go straight from the count to
             // the number.
             return CBytes().I32(2).U32(0xFFFFFFFF).U32(7).Raw(m_W7.Block(0)).U32(9).Raw(m_W9.Block(0)).Take();
         }},
        {"one stencil deleted, kept whole",
         [&] { return m_pUndo->ProtectFrisketTransform(&m_W7, 1); }, 20, 0, 0, -1,
         [&] { return CBytes().I32(1).U32(7).Raw(m_W7.Block(1)).Take(); }},
        {"all stencils deleted",
         [&] { return m_pUndo->ProtectFrisketTransform(nullptr, 1); }, 20, 0, 0, -1,
         [&] {
             return CBytes().I32(2).U32(0xFFFFFFFF).U32(7).Raw(m_W7.Block(1)).U32(9).Raw(m_W9.Block(1)).Take();
         }},
        {"a stencil the interface names no widget for is left out of the count",
         [&] {
             // Two of three entries are null, so the count is 1 and not 3.
             m_UI.m_aFriskets = {nullptr, &m_W9, nullptr};
             return m_pUndo->ProtectFrisketTransform(nullptr, 0);
         },
         19, 0, 0, -1, [&] { return CBytes().I32(1).U32(0xFFFFFFFF).U32(9).Raw(m_W9.Block(0)).Take(); }},
        {"all of no stencils",
         [&] {
             // An empty list still writes a record of 8 bytes: a count of 0 and the marker for all
             // stencils.
             m_UI.m_aFriskets.clear();
             return m_pUndo->ProtectFrisketTransform(nullptr, 1);
         },
         20, 0, 0, -1, [&] { return CBytes().I32(0).U32(0xFFFFFFFF).Take(); }},
        {"a stencil that fails to save stops the payload",
         [&] {
             // The error reaches the caller, yet the record stays in the log with its count of 1
             // and the stencil's number, and no block after them.
             m_W7.m_nSaveError = 16;
             return m_pUndo->ProtectFrisketTransform(&m_W7, 0) == 16 ? 0 : -1;
         },
         19, 0, 0, -1, [&] { return CBytes().I32(1).U32(7).Take(); }},
        {"stencil loaded", [&] { return m_pUndo->ProtectFrisketLoaded(&m_W7); }, 21, 0, 0, -1,
         [&] { return CBytes().I32(1).U32(7).Raw(m_W7.Block(1)).Take(); }},
        {"stencil made from a layer", [&] { return m_pUndo->ProtectFrisketCreatedFromLayer(&m_W9, 4); },
         22, 4, 0, -1, [&] { return CBytes().U32(9).Take(); }},
        {"sticker added", [&] { return m_pUndo->ProtectStickerAdded(3, 5, &sticker); }, 27, 3, 0, 1,
         [&] { return CBytes().Sticker(5, sticker).Take(); }},
        {"sticker deleted", [&] { return m_pUndo->ProtectStickerDeleted(2, 0, &sticker); }, 28, 2, 0, 1,
         [&] { return CBytes().Sticker(0, sticker).Take(); }},
        {"sticker changed", [&] { return m_pUndo->ProtectStickerChanged(6, 12, &sticker); }, 29, 6, 0, 1,
         [&] { return CBytes().Sticker(12, sticker).Take(); }},
        {"sticker moved in the stacking order",
         [&] { return m_pUndo->ProtectStickerZOrderChanged(2, 1, 4, &sticker); }, 30, 2, 0, 1,
         [&] { return CBytes().Sticker(1, sticker).I32(4).Take(); }},
        {"symmetry, its items alone", [&] { return m_pUndo->ProtectSymmetryChange(); }, 32, 0, 0, -1,
         [&] { return symmetryItems; }},
        {"symmetry that fails to save stops the payload",
         [&] {
             m_Symmetry.m_nSaveError = 16;
             return m_pUndo->ProtectSymmetryChange() == 16 ? 0 : -1;
         },
         32, 0, 0, -1,
         [&] { return std::vector<uint8_t>(symmetryItems.begin(), symmetryItems.begin() + 16); }},
        {"coloured paper", [&] { return m_pUndo->ProtectColouredPaperChange(&paper, 1); }, 34, 0, 0, -1,
         [&] {
             // ASSERT cannot be used in a lambda that returns a value, so a wrong number of names
             // is reported here and an empty payload returned, which then fails the comparison
             // instead of indexing an empty array.
             EXPECT_EQ(m_pUndo->m_aSideFileNames.GetSize(), 1);
             if (m_pUndo->m_aSideFileNames.GetSize() != 1)
                 return std::vector<uint8_t>();
             return CBytes().I32(1).Line(m_pUndo->m_aSideFileNames[0]).Take();
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts on an empty log; without this the check for a single record would count
        // those of earlier cases.
        Fresh();
        const long notices = m_UI.CountOf(msgUndoStateChanged);
        ASSERT_EQ(c.make(), 0);
        EXPECT_EQ(m_UI.CountOf(msgUndoStateChanged), notices + 1);
        EXPECT_EQ(m_pUndo->m_nLastRecordType, c.type);
        const CRecord record = LastRecord();
        ASSERT_EQ(record.m_nResult, 0);
        const std::vector<uint8_t> payload = c.payload();
        EXPECT_EQ(record.m_Header.m_nType, c.type);
        EXPECT_EQ(record.m_Header.m_nValue, c.value);
        EXPECT_EQ(record.m_Header.m_nExtra, c.extra);
        // Byte-counted records carry their payload's length here, the sticker records their number
        // of items.
        EXPECT_EQ(record.m_Header.m_nCount, c.items < 0 ? int64_t(payload.size()) : c.items);
        EXPECT_EQ(record.m_aPayload, payload);
        // One record and no more.
        EXPECT_EQ(m_pUndo->CanUndo(), 0);
    }
}

// Ties the unit used to turn counts into bytes to what the writer lays down. A restacked item,
// type 30, is 4 bytes longer, for the new index at its end.
TEST(EventRecords, StickerItemUnitsFollowTheirFields)
{
    EXPECT_EQ(CVTLUndoManager::CountUnit(27), int64_t(CBytes().Sticker(0, MakeInstance(1)).Take().size()));
    EXPECT_EQ(CVTLUndoManager::CountUnit(28), CVTLUndoManager::kStickerItemBytes);
    EXPECT_EQ(CVTLUndoManager::CountUnit(29), CVTLUndoManager::kStickerItemBytes);
    EXPECT_EQ(CVTLUndoManager::CountUnit(30), CVTLUndoManager::kStickerItemBytes + 4);
}

TEST_F(EventRecordsTest, CallsThatHaveNothingToRecordWriteNothing)
{
    const CStickerInstanceVariationParam sticker = MakeInstance(4);
    const struct
    {
        const char* name;
        std::function<long()> make;
        // 0 where there is simply nothing to do, and 6 where the call lacks an argument it needs
        // or does not fit the open record.
        long result;
    } cases[] = {
        {"no stencil loaded", [&] { return m_pUndo->ProtectFrisketLoaded(nullptr); }, 0},
        {"no stencil made from a layer", [&] { return m_pUndo->ProtectFrisketCreatedFromLayer(nullptr, 2); }, 0},
        {"no symmetry manager",
         [&] {
             m_Backbone.m_pSymmetry = nullptr;
             return m_pUndo->ProtectSymmetryChange();
         },
         0},
        {"no sticker instance", [&] { return m_pUndo->ProtectStickerAdded(1, 0, nullptr); }, 6},
        {"no instance to restack", [&] { return m_pUndo->ProtectStickerZOrderChanged(1, 0, 2, nullptr); }, 6},
        {"no coloured paper", [&] { return m_pUndo->ProtectColouredPaperChange(nullptr, 1); }, 6},
        {"no stroke scratch file for a sticker",
         [&] {
             // The reset leaves no stroke file to put the item in, and the call then answers 0
             // without a record.
             m_pUndo->ResetManager();
             return m_pUndo->ProtectStickerDeleted(1, 0, &sticker);
         },
         0},
        // Items of another unit would make the stroke's record unreadable;
        // the stroke protected nothing, so it leaves no record either.
        {"sticker item while a stroke record is open",
         [&] {
             (void)m_pUndo->StartProtect(0, 1, 0); // m_fRecordOpen tells
             // The open record is of type 0 and the item of type 29, so the item is refused. The
             // byte and item counts must not have moved, or the record would claim contents it
             // lacks.
             const long r = m_pUndo->ProtectStickerChanged(1, 0, &sticker);
             EXPECT_EQ(m_pUndo->m_nStrokeBytes, 0);
             EXPECT_EQ(m_pUndo->m_Header.m_nCount, 0);
             const long closed = m_pUndo->EndProtect();
             // The refusal takes precedence over the result of closing; the expected 6 is
             // therefore the item's own answer.
             return r ? r : closed;
         },
         6},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fresh();
        const long notices = m_UI.CountOf(msgUndoStateChanged);
        EXPECT_EQ(c.make(), c.result);
        EXPECT_EQ(m_pUndo->CanUndo(), 0);
        // GetBuffer answers 2 when there is no record to step back to.
        EXPECT_EQ(LastRecord().m_nResult, 2);
        EXPECT_EQ(m_UI.CountOf(msgUndoStateChanged), notices);
        EXPECT_EQ(m_pUndo->m_aSideFileNames.GetSize(), 0);
    }
}

// Clearing a sticker layer: one record of every instance, all at index 0 so
// that undo, restoring in reverse, rebuilds the order.
TEST_F(EventRecordsTest, StickerItemsJoinTheOpenStickerRecord)
{
    const CStickerInstanceVariationParam instances[] = {MakeInstance(1), MakeInstance(2), MakeInstance(3)};
    (void)m_pUndo->StartProtect(28, 2, 0); // m_fRecordOpen tells
    // StartProtect's result is not looked at; the flag shows whether the record is open. Its type
    // 28 and layer 2 match the deletions below, which is what lets them join it.
    ASSERT_EQ(m_pUndo->m_fRecordOpen, 1);
    for (const CStickerInstanceVariationParam& each : instances)
        ASSERT_EQ(m_pUndo->ProtectStickerDeleted(2, 0, &each), 0);
    // Nothing closed a record of its own meanwhile.
    EXPECT_EQ(m_UI.CountOf(msgUndoStateChanged), 0);
    EXPECT_EQ(m_pUndo->CanUndo(), 0);
    ASSERT_EQ(m_pUndo->EndProtect(), 0);

    const CRecord record = LastRecord();
    ASSERT_EQ(record.m_nResult, 0);
    EXPECT_EQ(record.m_Header.m_nType, 28);
    EXPECT_EQ(record.m_Header.m_nValue, 2);
    // Three items in one record, so the header counts 3 while the payload is three item units
    // long.
    EXPECT_EQ(record.m_Header.m_nCount, 3);
    CBytes want;
    for (const CStickerInstanceVariationParam& each : instances)
        want.Sticker(0, each);
    EXPECT_EQ(record.m_aPayload, want.Take());
    EXPECT_EQ(m_pUndo->CanUndo(), 0);
}

TEST_F(EventRecordsTest, ColouredPaperSideFileHoldsThePaperAndTheRecordItsPath)
{
    // The image stays owned by this pointer; the paper refers to it with a plain one.
    std::unique_ptr<CImage> image(new CImage(5, 3));
    ASSERT_TRUE(image->HasPixels());
    CColouredPaperInfo paper;
    paper.m_imImage = image.get();
    paper.m_rScale = 0.3f;
    paper.m_ptOffset = gCRPoint(12.5f, -4.0f);
    paper.m_rOpacity = 0.6f;
    ASSERT_EQ(m_pUndo->ProtectColouredPaperChange(&paper, 1), 0);
    EXPECT_EQ(m_Codec.m_nWrites, 1);

    ASSERT_EQ(m_pUndo->m_aSideFileNames.GetSize(), 1);
    const gCString listed = m_pUndo->m_aSideFileNames[0];
    EXPECT_EQ(fs::path(Native(listed)).parent_path(), fs::path(Scratch()));

    // A reader of lines takes the path back with its line end, which the
    // replay trims.
    gCStream* stream = nullptr;
    ASSERT_EQ(m_pUndo->GetBuffer(stream, 1), 0);
    int32_t value = -1;
    // The payload is a 32-bit number, here the 1 passed to the call, followed by the path as a
    // line.
    ASSERT_EQ(stream->ReadInt32(value), 0);
    EXPECT_EQ(value, 1);
    gCString path;
    ASSERT_EQ(stream->ReadString(path), 0);
    // The line was written with CR LF, and the string read back ends in the line feed alone.
    EXPECT_EQ(Native(path), Native(listed) + "\n");

    gCFRef ref;
    ASSERT_EQ(ref.SetFileReference(listed), 0);
    gCFile side;
    ASSERT_EQ(side.Open(&ref, 1), 0);
    uint32_t tag = 0;
    int64_t size = 0;
    // The side file starts with a 4-byte tag and an 8-byte length, which LoadData needs to know
    // how much to read.
    ASSERT_EQ(side.ReadUint32(tag), 0);
    ASSERT_EQ(side.ReadInt64(size), 0);
    EXPECT_EQ(tag, CColouredPaperInfo::kBlockTag);
    CColouredPaperInfo loaded;
    ASSERT_EQ(loaded.LoadData(&side, size), 0);
    // Takes over the image that LoadData made before the next check can leave the test, so that it
    // is freed either way.
    std::unique_ptr<CImage> owned(loaded.m_imImage);
    ASSERT_NE(loaded.m_imImage, nullptr);
    EXPECT_EQ(loaded.m_imImage->GetWidth(), 5);
    EXPECT_EQ(loaded.m_imImage->GetHeight(), 3);
    EXPECT_EQ(loaded.m_rScale, 0.3f);
    EXPECT_EQ(loaded.m_ptOffset, gCRPoint(12.5f, -4.0f));
    EXPECT_EQ(loaded.m_rOpacity, 0.6f);
}

TEST_F(EventRecordsTest, ColouredPaperWhoseSideFileCannotBeWrittenOmitsThePath)
{
    std::unique_ptr<CImage> image(new CImage(4, 4));
    const struct
    {
        const char* name;
        // Brings about the failure. It runs after Fresh, which would otherwise clear the codec's
        // error again.
        std::function<void()> spoil;
    } cases[] = {
        {"the paper's image cannot be encoded", [&] { m_Codec.m_nFailWith = 16; }},
        {"no side-file name can be had",
         [&] {
             // Every name the next hundred attempts would take is there.
             const uint32_t counter = m_pUndo->m_nNameCounter;
             for (uint32_t k = 0; k < 100; ++k)
             {
                 // The alphabet has 32 characters, so each takes 5 bits of the counter, lowest
                 // first: a counter of 33 gives QKU_BBAAAA. The scheme has to stay the same as the
                 // manager's, or the planted files would block nothing.
                 const std::string alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
                 std::string name = "QKU_";
                 for (int c = 0; c < 6; ++c)
                     name += alphabet[((counter + k) >> (5 * c)) & 31];
                 const gCString path = CTempFolder::Text(Scratch() + "/" + name + ".tmp");
                 (void)gCFileIO::FileCreateNew(path); // a name taken already is as good
             }
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fresh();
        // The record is opened (its undo file named) before the side file.
        gCStream* opened = m_pUndo->StartCustomBlockProtect(12, 0, 0);
        ASSERT_NE(opened, nullptr);
        ASSERT_EQ(m_pUndo->EndCustomBlockProtect(), 0);
        CColouredPaperInfo paper;
        paper.m_imImage = image.get();
        c.spoil();
        std::error_code error;
        // Counted after the spoiling, so that the planted files are in both counts and a
        // difference can come only from the call.
        size_t before = 0;
        for (const auto& entry : fs::directory_iterator(Scratch(), error))
            before += entry.is_regular_file() ? 1 : 0;

        ASSERT_EQ(m_pUndo->ProtectColouredPaperChange(&paper, 1), 0);
        const CRecord record = LastRecord();
        ASSERT_EQ(record.m_nResult, 0);
        EXPECT_EQ(record.m_Header.m_nType, 34);
        // The call succeeds and the record holds its number alone, 4 bytes without a path.
        EXPECT_EQ(record.m_aPayload, CBytes().I32(1).Take());
        EXPECT_EQ(m_pUndo->m_aSideFileNames.GetSize(), 0);
        // Nothing is left behind for the reset to miss.
        size_t after = 0;
        for (const auto& entry : fs::directory_iterator(Scratch(), error))
            after += entry.is_regular_file() ? 1 : 0;
        EXPECT_EQ(after, before);
        for (const auto& entry : fs::directory_iterator(Scratch(), error))
            fs::remove(entry.path(), error);
    }
}

TEST_F(EventRecordsTest, ResetManagerDeletesTheSideFiles)
{
    CColouredPaperInfo paper;
    ASSERT_EQ(m_pUndo->ProtectColouredPaperChange(&paper, 0), 0);
    ASSERT_EQ(m_pUndo->ProtectColouredPaperChange(&paper, 1), 0);
    ASSERT_EQ(m_pUndo->m_aSideFileNames.GetSize(), 2);
    // The names are copied out, since the reset empties the list they come from.
    const std::string first = Native(m_pUndo->m_aSideFileNames[0]);
    const std::string second = Native(m_pUndo->m_aSideFileNames[1]);
    EXPECT_NE(first, second);
    EXPECT_TRUE(fs::exists(first));
    EXPECT_TRUE(fs::exists(second));

    m_pUndo->ResetManager();
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
    EXPECT_EQ(m_pUndo->m_aSideFileNames.GetSize(), 0);
}
} // namespace vtlundomanagereventrecordstest
