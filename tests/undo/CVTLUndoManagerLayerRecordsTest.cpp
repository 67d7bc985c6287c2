/*
 * Checks the undo records that layer operations leave in the log, comparing header and payload
 * with bytes built from plain values and from the layers' own saved data. The fixture stacks seven
 * layers with one group among them; Block and Params turn a layer into the bytes a record should
 * carry, and Records reads the log backwards until it is exhausted. A visibility change is held
 * back as pending, and several tests follow when it is written, cancelled or renumbered. The rest
 * cover calls that record nothing or are refused, the selection mask in a resize record, and a
 * disk that runs full.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <csignal>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "CDynamicTransformInfo.h"
#include "CFakeBackbone.h"
#include "CFakeCanvas.h"
#include "CImNav16.h"
#include "CImage16.h"
#include "CLayer.h"
#include "CLayerBase.h"
#include "CLayerGroupProperties.h"
#include "CLayerManager.h"
#include "CNativePath.h"
#include "CRecordingModule.h"
#include "CTempFolder.h"
#include "CVTLUndoManager.h"
#include "MessageIds.h"
#include "SDocResize.h"
#include "SLayerProp.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFolderRef.h"
#include "gCStream.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace vtlundomanagerlayerrecordstest
{
using Bytes = std::vector<uint8_t>;
using Header = CVTLUndoManager::CUndoBlockHeader;

// Neither side is a multiple of 16, so that the selection mask's 16 by 16 blocks overhang the
// document on the right and at the bottom.
constexpr int32_t kWidth = 40;
constexpr int32_t kHeight = 24;

// The payload as the records should hold it, built from plain values.
class CPayload
{
public:
    // Appends the value's bytes in the machine's own order. They are copied because the place in
    // the vector need not be aligned for T.
    template <class T> CPayload& Put(T value)
    {
        const size_t at = m_aBytes.size();
        m_aBytes.resize(at + sizeof value);
        std::memcpy(&m_aBytes[at], &value, sizeof value);
        return *this;
    }
    CPayload& I32(int32_t v) { return Put(v); }
    CPayload& U32(uint32_t v) { return Put(v); }
    CPayload& I64(int64_t v) { return Put(v); }
    CPayload& F32(float v) { return Put(v); }
    CPayload& Append(const Bytes& bytes)
    {
        m_aBytes.insert(m_aBytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // A layer prop record: layer, UID, 64-bit value.
    CPayload& Prop(int32_t layer, uint32_t uid, int64_t value)
    {
        // 16 bytes in all: 4 for the layer, 4 for the UID and 8 for the value.
        return I32(layer).U32(uid).I64(value);
    }
    const Bytes& Get() const { return m_aBytes; }

private:
    Bytes m_aBytes;
};

// Nearly every field gets a value of its own, so that two fields written in the wrong order show
// up in the comparison.
CDynamicTransformInfo Transform()
{
    CDynamicTransformInfo t;
    t.m_rRotation = 0.125f;
    t.m_rScaleX = 1.5f;
    t.m_rScaleY = 0.75f;
    t.m_rOffsetX = -3.0f;
    t.m_rOffsetY = 7.5f;
    t.m_fMirrorH = 1;
    t.m_fMirrorV = 0;
    t.m_fRasterise = 1;
    t.m_nMode = 2;
    for (int k = 0; k < 4; ++k)
        t.m_aCorners[k] = gCRPoint(float(k), float(10 + k));
    t.m_rcSource = gCRRect(1.0f, 2.0f, 30.0f, 20.0f);
    return t;
}

// The transform in the order of its fields, each 4 bytes.
Bytes TransformBytes(const CDynamicTransformInfo& t)
{
    // Written field by field, 21 values and so 84 bytes: five floats, four integers, four corners
    // of two floats and the source rectangle.
    CPayload p;
    p.F32(t.m_rRotation).F32(t.m_rScaleX).F32(t.m_rScaleY).F32(t.m_rOffsetX).F32(t.m_rOffsetY);
    p.I32(t.m_fMirrorH).I32(t.m_fMirrorV).I32(t.m_fRasterise).I32(t.m_nMode);
    for (const gCRPoint& c : t.m_aCorners)
        p.F32(c.x).F32(c.y);
    p.F32(t.m_rcSource.left).F32(t.m_rcSource.top).F32(t.m_rcSource.right).F32(t.m_rcSource.bottom);
    return p.Get();
}

// A file that cannot be opened gives an empty vector, which then fails the caller's comparison.
Bytes FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

class LayerRecordsTest : public ::testing::Test
{
protected:
    // Bottom first: paint, the group's end marker, paint, text, the open
    // group's header, sticker, paint.
    enum : long
    {
        kGround = 0,
        kMarker = 1,
        kInside = 2,
        kWords = 3,
        kGroup = 4,
        kStickers = 5,
        kTop = 6,
        kCount = 7
    };

    // The order of the additions gives each layer the index its constant names, so the two have to
    // be changed together. The manager is initialised last, when the scratch folder and the stack
    // are in place.
    LayerRecordsTest()
    {
        gCFolderRef folder;
        EXPECT_EQ(folder.SetReference(CTempFolder::Text(m_Folder.Native("scratch"))), 0);
        m_Backbone.m_ScratchDirectory = folder;
        m_Canvas.m_nWidth = kWidth;
        m_Canvas.m_nHeight = kHeight;
        m_Canvas.m_pLayerManager = &m_Manager;
        AddPaint(u"Ground", CLayerBase::kLayerPaint, 0.9f);
        // The end marker names its group's header, index 4, as its parent. The header itself has
        // -1, as it lies in no group.
        AddPlain(u"", CLayerBase::kLayerGroupEnd, kGroup);
        AddPaint(u"Inside", CLayerBase::kLayerPaint, 0.5f);
        AddPaint(u"Words", CLayerBase::kLayerText, 0.25f);
        AddPlain(u"Group", CLayerBase::kLayerGroupOpen, -1);
        AddPaint(u"Stickers", CLayerBase::kLayerSticker, 0.75f);
        AddPaint(u"Top", CLayerBase::kLayerPaint, 1.0f);
        EXPECT_EQ(m_Undo.Initialise(kWidth, kHeight, &m_Canvas), 0);
    }

    void AddPaint(const char16_t* name, long type, float opacity)
    {
        auto* layer = new CLayer;
        EXPECT_EQ(layer->SetSize(kWidth, kHeight), 0);
        layer->SetLayerType(type);
        layer->SetLayerName(gCString(name));
        layer->SetLayerOpacity(opacity);
        EXPECT_EQ(m_Manager.m_aLayers.Add(layer), 0);
    }

    // For group headers and end markers, which get no size and no pixels.
    void AddPlain(const char16_t* name, long type, int32_t parent)
    {
        auto* layer = new CLayerBase;
        layer->SetLayerType(type);
        layer->SetLayerName(gCString(name));
        CLayerGroupProperties group;
        group.m_nGroupParentIndex = parent;
        EXPECT_EQ(layer->SetLayerGroupProperties(group), 0);
        EXPECT_EQ(m_Manager.m_aLayers.Add(layer), 0);
    }

    CLayerBase* Layer(long index) { return m_Manager.m_aLayers[index]; }
    const gCArray<CLayerBase*>& Layers() const { return m_Manager.m_aLayers; }

    // The layer block as it lands in a file: marker, length, the block.
    Bytes Block(long index)
    {
        // Each block gets a file of its own by number, so that no leftover of a longer one can
        // stay behind it. The file is closed before it is read back, as written data might still
        // be buffered.
        const std::string path = m_Folder.Native("block" + std::to_string(m_nBlocks++));
        {
            gCFile file;
            gCFRef ref(CTempFolder::Text(path));
            EXPECT_EQ(file.Open(&ref, 0), 0);
            EXPECT_EQ(Layer(index)->SaveLayerData(&file, 1, 0, nullptr, nullptr), 0);
            EXPECT_EQ(file.Close(), 0);
        }
        const Bytes data = FileBytes(path);
        // The value 31 and the 8-byte length stand before the data, 12 bytes that the length does
        // not count.
        return CPayload().U32(31).I64(int64_t(data.size())).Append(data).Get();
    }

    // The parameter data of a layer as it is written into memory.
    Bytes Params(long index)
    {
        gCMemFile memory;
        EXPECT_EQ(Layer(index)->PersistLayerPropertyUndoData(&memory), 0);
        const uint8_t* data = memory.GetBlock()->m_pData;
        // The vector ends at the stream's length, as the memory block behind it may be larger.
        return Bytes(data, data + memory.Length());
    }

    // The number of layers and the index come first, and then the parameters of the layers from
    // first to last. The index is -1 when the record covers the whole stack.
    Bytes ParamsPayload(int32_t index, long first, long last)
    {
        CPayload p;
        p.I32(int32_t(kCount)).I32(index);
        for (long k = first; k <= last; ++k)
            p.Append(Params(k));
        return p.Get();
    }

    struct CRecord
    {
        Header m_Header;
        Bytes m_aPayload;
    };

    // Every record of the log, oldest first (read backwards by undo, which
    // leaves the log at its start).
    std::vector<CRecord> Records()
    {
        // Each GetBuffer steps one record back and overwrites m_Header, so the header is copied
        // before the next step; inserting at the front restores the order of writing. The count is
        // used as a byte length, which fits the layer records but would not fit sticker items. As
        // the log ends at its start, a case can read it once.
        std::vector<CRecord> records;
        gCStream* stream = nullptr;
        while (m_Undo.GetBuffer(stream, 1) == 0)
        {
            CRecord record{m_Undo.m_Header, {}};
            record.m_aPayload.resize(size_t(record.m_Header.m_nCount));
            if (!record.m_aPayload.empty())
            {
                EXPECT_EQ(
                    stream->ReadBlock(record.m_aPayload.data(), int64_t(record.m_aPayload.size())),
                    0);
            }
            records.insert(records.begin(), record);
        }
        return records;
    }

    static void ExpectHeader(const Header& got, int32_t type, int32_t value, int32_t extra,
                             int64_t count)
    {
        EXPECT_EQ(got.m_nType, type);
        EXPECT_EQ(got.m_nValue, value);
        EXPECT_EQ(got.m_nExtra, extra);
        EXPECT_EQ(got.m_nCount, count);
    }

    // The folder is declared first and the undo manager after the canvas, the layers and the
    // modules, so that the manager is destroyed before what it works with.
    CTempFolder m_Folder;
    CRecordingModule m_UI;
    CFakeBackbone m_Backbone;
    CScopedBackboneModule m_BackboneScope{&m_Backbone};
    CScopedUIModule m_UIScope{&m_UI};
    CFakeCanvas m_Canvas;
    CLayerManager m_Manager;
    CVTLUndoManager m_Undo;
    // Numbers the files that Block writes.
    int m_nBlocks = 0;
};

TEST_F(LayerRecordsTest, EveryRecordTypeWritesItsHeaderAndPayload)
{
    const CDynamicTransformInfo transform = Transform();
    const Bytes transformBytes = TransformBytes(transform);
    SDocResize resize;
    resize.m_nWidth = 80;
    resize.m_nHeight = 48;
    resize.m_rDPI = 150.0f;
    resize.m_nUnits = 2;
    resize.m_fStretch = 0;
    resize.m_ptOffset = gCPoint(-5, 9);
    resize.m_nStretchType = 1;
    // These six values close the layer part of the resize record. They are set before the table,
    // as the resize case reads them through the canvas's layer manager.
    m_Manager.m_ptPaperTextureOffset = gCRPoint(3.5f, -2.0f);
    m_Manager.m_rPaperTextureScale = 0.6f;
    m_Manager.m_cpColouredPaper.m_ptOffset = gCRPoint(-1.25f, 4.0f);
    m_Manager.m_cpColouredPaper.m_rScale = 0.3f;
    const uint8_t adjustment[5] = {9, 8, 7, 6, 5};
    // The fields are the layer, its UID and the value that goes with them, here the target index
    // 6.
    SLayerProp move{kInside, 77, kTop};
    SLayerProp merge{kTop, 0, kStickers};
    // The group merge's ends come in the wrong order, and past the top.
    SLayerProp group{kMarker, 5, 12};

    struct CCase
    {
        const char* m_sName;
        std::function<long()> m_Call;
        int32_t m_nType;
        int32_t m_nValue;
        int32_t m_nExtra;
        // Evaluated after the call, and only for the case at hand, since most payloads have to
        // save layers to files first.
        std::function<Bytes()> m_Payload;
    };
    // Many records carry a layer type as their extra value: 4 for the text layer, 5 for the
    // sticker layer, 1 for the open group. A document turn stores the opposite of the direction it
    // was given, so direction 0 gives a value of 1.
    const CCase cases[] = {
        {"paint layer added", [&] { return m_Undo.LayerAdded(3, 0); }, 1, 3, 0,
         [] { return Bytes(); }},
        {"untyped layer added", [&] { return m_Undo.LayerAdded(2, -1); }, 1, 2, -1,
         [] { return Bytes(); }},
        {"text layer added", [&] { return m_Undo.LayerAdded(1, 4); }, 1, 1, 4,
         [] { return Bytes(); }},
        {"group added", [&] { return m_Undo.LayerAdded(5, 2); }, 17, 5, 2,
         [] { return CPayload().I32(5).I32(0).I32(2).Get(); }},
        {"layer added with content",
         [&] { return m_Undo.LayerAddedComplex(Layer(kWords), kWords); }, 2, kWords, 4,
         [&] { return Block(kWords); }},
        {"layer added by itself", [&] { return m_Undo.LayerAutoAdded(6, 5); }, 3, 6, 5,
         [] { return Bytes(); }},
        {"layer deleted", [&] { return m_Undo.ProtectLayer(kInside, Layer(kInside), nullptr); }, 4,
         kInside, 0, [&] { return Block(kInside); }},
        {"layer moved", [&] { return m_Undo.ProtectMovedLayer(move, Layer(kInside), nullptr); }, 5,
         kInside, 0, [] { return CPayload().Prop(kInside, 77, kTop).Get(); }},
        {"layer merged down",
         [&] { return m_Undo.ProtectMergedLayer(merge, Layer(kStickers), Layer(kTop), nullptr); },
         6, kTop, 0,
         [&] {
             // The lower layer's block comes before the upper one's, in the order of the stack and
             // of the arguments.
             return CPayload()
                 .Prop(kTop, 0, kStickers)
                 .Append(Block(kStickers))
                 .Append(Block(kTop))
                 .Get();
         }},
        {"layer copied", [&] { return m_Undo.ProtectCopiedLayer(move, Layer(kWords), nullptr); }, 7,
         kInside, 4, [] { return CPayload().Prop(kInside, 77, kTop).Get(); }},
        {"sticker layer transformed",
         [&] { return m_Undo.ProtectTransformedLayer(kStickers, transform, nullptr); }, 8,
         kStickers, 5,
         [&] { return CPayload().Append(transformBytes).Append(Block(kStickers)).Get(); }},
        {"type fixed for a tool", [&] { return m_Undo.ProtectLayerExUndefined(kWords, 4); }, 9,
         kWords, 4, [] { return Bytes(); }},
        {"before a clear", [&] { return m_Undo.ProtectLayerNextOpIndeterminate(kStickers, 5); }, 10,
         kStickers, 5, [] { return Bytes(); }},
        {"document flattened", [&] { return m_Undo.ProtectMergedDocument(Layers(), nullptr); }, 11,
         0, 0,
         [&]
         {
             CPayload p;
             p.U32(kCount);
             for (long k = 0; k < kCount; ++k)
                 p.Append(Block(k));
             return p.Get();
         }},
        {"document resized",
         [&] { return m_Undo.ProtectResizedDocument(Layers(), resize, nullptr); }, 12, 0, 0,
         [&]
         {
             CPayload p;
             // The size before the change comes first, taken from the canvas, and the requested
             // settings follow it in eight 4-byte fields.
             p.I32(kWidth).I32(kHeight);
             p.I32(80).I32(48).F32(150.0f).I32(2).I32(0).I32(-5).I32(9).I32(1);
             p.U32(kCount);
             for (long k = 0; k < kCount; ++k)
                 p.Append(Block(k));
             // The texture's offset and scale, then those of the coloured paper.
             p.F32(3.5f).F32(-2.0f).F32(0.6f).F32(-1.25f).F32(4.0f).F32(0.3f);
             // No stencils, no selection.
             p.I32(0).I32(0);
             return p.Get();
         }},
        {"group merged", [&] { return m_Undo.ProtectMergedGroup(group, Layers(), nullptr); }, 13,
         kTop, 0,
         [&]
         {
             CPayload p;
             // The call named 1 and 12. Clamped to the stack and put in order they are 6 and 1, so
             // the record starts with the top, holds the bottom as its value and counts 6 layers.
             p.Prop(kTop, 5, kMarker).U32(kTop - kMarker + 1);
             for (long k = kMarker; k <= kTop; ++k)
                 p.Append(Block(k));
             return p.Get();
         }},
        {"group transformed",
         [&] { return m_Undo.ProtectTransformedGroup(Layers(), kGroup, transform, nullptr); }, 14,
         kGroup, 1,
         [&]
         {
             CPayload p;
             // A group is stored from its header down to its marker, indices 4 to 1, so 4 blocks.
             // The records of a merged group and of the whole document run upwards instead.
             p.Append(transformBytes).U32(kGroup - kMarker + 1);
             for (long k = kGroup; k >= kMarker; --k)
                 p.Append(Block(k));
             return p.Get();
         }},
        {"all layers transformed",
         [&] { return m_Undo.ProtectTransformedDocument(Layers(), transform, nullptr); }, 15, 0, 0,
         [&]
         {
             CPayload p;
             p.Append(transformBytes).U32(kCount);
             for (long k = 0; k < kCount; ++k)
                 p.Append(Block(k));
             return p.Get();
         }},
        {"parameters of one layer", [&] { return m_Undo.ProtectLayerData(kWords, Layers()); }, 16,
         kWords, 4, [&] { return ParamsPayload(kWords, kWords, kWords); }},
        {"parameters of every layer", [&] { return m_Undo.ProtectLayerData(-1, Layers()); }, 16, 0,
         0, [&] { return ParamsPayload(-1, 0, kCount - 1); }},
        {"group deleted",
         [&] { return m_Undo.ProtectDeletedGroup(kMarker, kGroup, Layers(), nullptr); }, 18, kGroup,
         1,
         [&]
         {
             CPayload p;
             // The marker's index opens the payload, the header's is in the record header. Two
             // numbers and the count of 4 follow, then the blocks from the top down.
             p.I32(kMarker).I32(0).I32(1).U32(kGroup - kMarker + 1);
             for (long k = kGroup; k >= kMarker; --k)
                 p.Append(Block(k));
             return p.Get();
         }},
        {"layer adjusted",
         [&] {
             return m_Undo.ProtectAdjustedLayer(kInside, Layer(kInside), 0xFF00ABCDu, adjustment,
                                                5);
         },
         23, kInside, 0,
         [&]
         {
             // The adjustment's length stands before its bytes, so that a reader can find where
             // the layer's block begins.
             return CPayload()
                 .U32(0xFF00ABCDu)
                 .I32(5)
                 .Append(Bytes(adjustment, adjustment + 5))
                 .Append(Block(kInside))
                 .Get();
         }},
        {"text layer converted", [&] { return m_Undo.ProtectConvertLayerToPaint(kWords); }, 24,
         kWords, 4, [&] { return Block(kWords); }},
        {"turned in direction 0", [&] { return m_Undo.ProtectRotatedDocument(0); }, 33, 1, 0,
         [] { return Bytes(); }},
        {"turned in direction 1", [&] { return m_Undo.ProtectRotatedDocument(1); }, 33, 0, 0,
         [] { return Bytes(); }},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.m_sName);
        // The reset empties the log, and the buffers must be set up again for the document's size
        // before the next recorder runs.
        m_Undo.ResetManager();
        ASSERT_EQ(m_Undo.ResizeBuffers(kWidth, kHeight), 0);
        const long notices = m_UI.CountOf(msgUndoStateChanged);
        ASSERT_EQ(c.m_Call(), 0);
        EXPECT_EQ(m_UI.CountOf(msgUndoStateChanged), notices + 1);
        EXPECT_EQ(m_Undo.m_nLastRecordType, c.m_nType);
        // Built before the log is read, as nothing here writes to it.
        const Bytes expected = c.m_Payload();
        const std::vector<CRecord> records = Records();
        // A recorder that split its work over two records would need two undo steps.
        ASSERT_EQ(records.size(), 1u);
        ExpectHeader(records[0].m_Header, c.m_nType, c.m_nValue, c.m_nExtra,
                     int64_t(expected.size()));
        EXPECT_TRUE(records[0].m_aPayload == expected);
    }
}

// These calls succeed without a trace: no undo step, and a file index still at -1 because no undo
// file was begun. The cases share one manager without a reset, so a record written by one of them
// would also fail those after it.
TEST_F(LayerRecordsTest, RecordersThatHaveNothingToRecordWriteNothing)
{
    const CDynamicTransformInfo transform = Transform();
    // An empty stack, which the recorders must accept without looking up a layer.
    gCArray<CLayerBase*> none;
    struct CCase
    {
        const char* m_sName;
        std::function<long()> m_Call;
    };
    const CCase cases[] = {
        {"converting a paint layer", [&] { return m_Undo.ProtectConvertLayerToPaint(kInside); }},
        {"converting a group", [&] { return m_Undo.ProtectConvertLayerToPaint(kGroup); }},
        {"converting past the stack", [&] { return m_Undo.ProtectConvertLayerToPaint(kCount); }},
        {"a group transform of a paint layer",
         [&] { return m_Undo.ProtectTransformedGroup(Layers(), kTop, transform, nullptr); }},
        {"a group transform of an end marker",
         [&] { return m_Undo.ProtectTransformedGroup(Layers(), kMarker, transform, nullptr); }},
        {"a group transform of no layers",
         [&] { return m_Undo.ProtectTransformedGroup(none, 0, transform, nullptr); }},
        {"an end marker added", [&] { return m_Undo.LayerAdded(2, 3); }},
        {"a group added by itself", [&] { return m_Undo.LayerAutoAdded(2, 1); }},
        {"a flatten of no layers", [&] { return m_Undo.ProtectMergedDocument(none, nullptr); }},
        {"a resize of no layers",
         [&] { return m_Undo.ProtectResizedDocument(none, SDocResize(), nullptr); }},
        {"parameters of no layers", [&] { return m_Undo.ProtectLayerData(3, none); }},
        {"visibility of no layers", [&] { return m_Undo.ProtectHideLayer(3, none); }},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.m_sName);
        EXPECT_EQ(c.m_Call(), 0);
        EXPECT_EQ(m_Undo.CanUndo(), 0);
        EXPECT_EQ(m_Undo.m_nFileIndex, -1);
    }
}

TEST_F(LayerRecordsTest, AGroupWhoseEndMarkerIsMissingIsNotTransformed)
{
    // The marker names another header: the group has no end below it.
    CLayerGroupProperties group;
    // The marker now points at layer 6, so the search below header 4 finds no end that belongs to
    // it. The call answers 0 and writes nothing, rather than guessing how far the group reaches.
    group.m_nGroupParentIndex = kTop;
    ASSERT_EQ(Layer(kMarker)->SetLayerGroupProperties(group), 0);
    EXPECT_EQ(m_Undo.ProtectTransformedGroup(Layers(), kGroup, Transform(), nullptr), 0);
    EXPECT_EQ(m_Undo.CanUndo(), 0);
}

// Hiding and showing the same layer again leaves nothing to undo. The first call is held in memory
// for this reason, and the second drops it.
TEST_F(LayerRecordsTest, ASecondVisibilityChangeOfTheSameLayerCancelsTheFirst)
{
    ASSERT_EQ(m_Undo.ProtectHideLayer(3, Layers()), 0);
    EXPECT_EQ(m_Undo.m_nPendingHideLayer, 3);
    // Pending is undoable, though nothing is written yet.
    EXPECT_EQ(m_Undo.CanUndo(), 1);
    EXPECT_EQ(m_Undo.m_nFileIndex, -1);
    const long notices = m_UI.CountOf(msgUndoStateChanged);
    ASSERT_EQ(m_Undo.ProtectHideLayer(3, Layers()), 0);
    EXPECT_EQ(m_UI.CountOf(msgUndoStateChanged), notices + 1);
    // -2 means that nothing is pending. -1 could not serve, as it stands for a change of every
    // layer.
    EXPECT_EQ(m_Undo.m_nPendingHideLayer, -2);
    EXPECT_EQ(m_Undo.m_PendingHideData.Length(), 0);
    EXPECT_EQ(m_Undo.CanUndo(), 0);
    // Committing with nothing pending succeeds and leaves the log empty.
    EXPECT_EQ(m_Undo.CommitHideOperation(), 0);
    EXPECT_TRUE(Records().empty());
}

TEST_F(LayerRecordsTest, AVisibilityChangeOfAnotherLayerWritesThePendingOne)
{
    // The change of layer 3 waits until the next call, which names layer 5, writes it and takes
    // its place.
    ASSERT_EQ(m_Undo.ProtectHideLayer(kWords, Layers()), 0);
    ASSERT_EQ(m_Undo.ProtectHideLayer(kStickers, Layers()), 0);
    EXPECT_EQ(m_Undo.m_nPendingHideLayer, kStickers);
    // The pending change of layer 5 goes out with the next record.
    const Bytes pending = ParamsPayload(kStickers, kStickers, kStickers);
    EXPECT_EQ(m_Undo.m_PendingHideData.Length(), int64_t(pending.size()));
    EXPECT_EQ(m_Undo.CanRedo(), 0);
    // Stepping back through the log does not write the change that is still pending, so one record
    // is found.
    std::vector<CRecord> records = Records();
    ASSERT_EQ(records.size(), 1u);
    // A visibility record has 0 as its value; the layer's index is in the payload.
    // ProtectLayerData writes the same type 16 with the index as the value.
    ExpectHeader(records[0].m_Header, 16, 0, 4,
                 int64_t(ParamsPayload(kWords, kWords, kWords).size()));
    EXPECT_TRUE(records[0].m_aPayload == ParamsPayload(kWords, kWords, kWords));
}

// A stroke record opened after a visibility change is written after it, so
// undo takes the stroke back first.
TEST_F(LayerRecordsTest, AStrokeRecordWritesThePendingVisibilityChangeFirst)
{
    ASSERT_EQ(m_Undo.ProtectHideLayer(kWords, Layers()), 0);
    // The stroke protects nothing, but it gets its own record of type 1 all the same, behind the
    // visibility change.
    m_Undo.StartProtect(1, 2, 0);
    ASSERT_EQ(m_Undo.EndProtect(), 0);
    const std::vector<CRecord> records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].m_Header.m_nType, 16);
    EXPECT_EQ(records[1].m_Header.m_nType, 1);
    EXPECT_EQ(m_Undo.m_nPendingHideLayer, -2);
}

TEST_F(LayerRecordsTest, EveryRecordWritesThePendingVisibilityChangeFirst)
{
    struct CCase
    {
        const char* m_sName;
        // The layer whose visibility changes: -1 for every layer, and 9 for an index the stack of
        // seven does not hold.
        long m_nHidden;
        std::function<long()> m_Call;
        int32_t m_nType;
        // The extra value of the visibility record, which is the type of the hidden layer where
        // one layer is named.
        int32_t m_nExtra;
    };
    const CCase cases[] = {
        {"a turn after one layer", kStickers, [&] { return m_Undo.ProtectRotatedDocument(0); }, 33,
         5},
        {"a move after every layer", -1,
         [&] {
             return m_Undo.ProtectMovedLayer(SLayerProp{0, 0, 2}, Layer(0), nullptr);
         },
         5, 0},
        // An index the stack does not hold records no layer type.
        {"a clear after a layer past the top", 9,
         [&] { return m_Undo.ProtectLayerNextOpIndeterminate(0, 0); }, 10, 0},
        {"the parameters after the same layer", kWords,
         [&] { return m_Undo.ProtectLayerData(kWords, Layers()); }, 16, 4},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.m_sName);
        m_Undo.ResetManager();
        ASSERT_EQ(m_Undo.ResizeBuffers(kWidth, kHeight), 0);
        // An index past the top is stored as it was given, while the parameters are those of the
        // top layer: for 9 the payload names 9 and carries layer 6.
        const Bytes hidden = c.m_nHidden == -1 ? ParamsPayload(-1, 0, kCount - 1)
                                               : ParamsPayload(int32_t(c.m_nHidden),
                                                               std::min<long>(c.m_nHidden, kTop),
                                                               std::min<long>(c.m_nHidden, kTop));
        ASSERT_EQ(m_Undo.ProtectHideLayer(c.m_nHidden, Layers()), 0);
        ASSERT_EQ(c.m_Call(), 0);
        EXPECT_EQ(m_Undo.m_nPendingHideLayer, -2);
        // Two records even in the last case, where both are of type 16 and concern the same layer;
        // the second does not replace the first.
        const std::vector<CRecord> records = Records();
        ASSERT_EQ(records.size(), 2u);
        ExpectHeader(records[0].m_Header, 16, 0, c.m_nExtra, int64_t(hidden.size()));
        EXPECT_TRUE(records[0].m_aPayload == hidden);
        EXPECT_EQ(records[1].m_Header.m_nType, c.m_nType);
    }
}

TEST_F(LayerRecordsTest, APendingVisibilityChangeFollowsTheLayersAnAdditionMoves)
{
    // The pending change names layer 4 of the stack before the addition;
    // the layer after the addition tells the record's type, while the
    // payload keeps the index that holds again once the addition is undone.
    struct CCase
    {
        const char* m_sName;
        long m_nPending;
        long m_nAddedAt;
        long m_nAddedType;
        bool m_fAuto;
        // Where the pending layer lies after the addition. One layer added at or below it moves it
        // from 4 to 5, a group moves it to 6 because its end marker is added too, and an addition
        // above leaves it alone.
        long m_nMovedTo;
    };
    const CCase cases[] = {
        {"a paint layer below", 4, 2, 0, false, 5},
        {"a group below", 4, 2, 1, false, 6},
        {"a layer added by itself below", 4, 2, 4, true, 5},
        {"a paint layer at the same index", 4, 4, 0, false, 5},
        {"a paint layer above", 2, 4, 0, false, 2},
        {"a layer of no kind below", 4, 2, 3, false, 4},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.m_sName);
        m_Undo.ResetManager();
        ASSERT_EQ(m_Undo.ResizeBuffers(kWidth, kHeight), 0);
        // Built with the index before the addition, which is what the payload must keep.
        const Bytes hidden = ParamsPayload(int32_t(c.m_nPending), c.m_nPending, c.m_nPending);
        ASSERT_EQ(m_Undo.ProtectHideLayer(c.m_nPending, Layers()), 0);
        const long r = c.m_fAuto ? m_Undo.LayerAutoAdded(c.m_nAddedAt, c.m_nAddedType)
                                 : m_Undo.LayerAdded(c.m_nAddedAt, c.m_nAddedType);
        ASSERT_EQ(r, 0);
        // Type 3 writes no record, so the change stays pending under its old index and there is no
        // log to check.
        if (c.m_nAddedType == 3)
        {
            EXPECT_EQ(m_Undo.m_nPendingHideLayer, c.m_nMovedTo);
            continue;
        }
        EXPECT_EQ(m_Undo.m_nPendingHideLayer, -2);
        const std::vector<CRecord> records = Records();
        ASSERT_EQ(records.size(), 2u);
        // The fixture's stack does not really grow, so the type is that of the layer now at the
        // new index: for a move from 4 to 5 the sticker layer, and so 5.
        ExpectHeader(records[0].m_Header, 16, 0, int32_t(Layer(c.m_nMovedTo)->LayerType()),
                     int64_t(hidden.size()));
        EXPECT_TRUE(records[0].m_aPayload == hidden);
        // Groups are recorded as 17, layers added by themselves as 3 and other additions as 1.
        EXPECT_EQ(records[1].m_Header.m_nType, c.m_nAddedType == 1 ? 17 : c.m_fAuto ? 3 : 1);
    }
}

// The ends of the range may come in either order and lie outside the stack. From 3 and -4 come
// layers 0 to 3, four blocks; 20 and 15 both become 6, which leaves one.
TEST_F(LayerRecordsTest, MergedGroupIndicesAreOrderedAndClamped)
{
    struct CCase
    {
        const char* m_sName;
        SLayerProp m_Prop;
        int32_t m_nTop;
        int32_t m_nBottom;
    };
    const CCase cases[] = {
        {"in order", SLayerProp{kGroup, 3, kMarker}, kGroup, kMarker},
        {"swapped", SLayerProp{kMarker, 3, kGroup}, kGroup, kMarker},
        {"below the stack", SLayerProp{kWords, 3, -4}, kWords, 0},
        {"above the stack", SLayerProp{20, 3, 15}, kTop, kTop},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.m_sName);
        m_Undo.ResetManager();
        ASSERT_EQ(m_Undo.ResizeBuffers(kWidth, kHeight), 0);
        ASSERT_EQ(m_Undo.ProtectMergedGroup(c.m_Prop, Layers(), nullptr), 0);
        CPayload p;
        p.Prop(c.m_nTop, 3, c.m_nBottom).U32(uint32_t(c.m_nTop - c.m_nBottom + 1));
        for (long k = c.m_nBottom; k <= c.m_nTop; ++k)
            p.Append(Block(k));
        const std::vector<CRecord> records = Records();
        ASSERT_EQ(records.size(), 1u);
        ExpectHeader(records[0].m_Header, 13, c.m_nTop, 0, int64_t(p.Get().size()));
        EXPECT_TRUE(records[0].m_aPayload == p.Get());
    }
}

TEST_F(LayerRecordsTest, ResizeRecordCarriesTheSelectionMaskBlocks)
{
    // 40 × 24 cells: 3 × 2 blocks, the last column and row partly outside.
    CImage16 mask(kWidth, kHeight);
    ASSERT_TRUE(mask.HasPixels());
    {
        CImNav16 nav(&mask);
        // The cell's pattern is in the high byte and a constant in the low one. The record keeps
        // the high byte: cell 3, 2 holds 0x2F5A and is stored as 2F.
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                nav.Row(y)[x] = uint16_t(((x * 7 + y * 13) & 255) << 8 | 0x5A);
    }
    m_Canvas.m_pSelectionMask = &mask;
    m_Canvas.m_fHasSelectionMask = 1;
    ASSERT_EQ(m_Undo.ProtectResizedDocument(Layers(), SDocResize(), nullptr), 0);
    const std::vector<CRecord> records = Records();
    ASSERT_EQ(records.size(), 1u);
    const Bytes& payload = records[0].m_aPayload;
    // Each block takes 264 bytes: two 4-byte indices and 256 cells. Six of them are 1584 bytes.
    const size_t items = 6 * 264;
    ASSERT_GT(payload.size(), items + 4);
    // The mask is the last part of the payload, so its place is found from the end, without
    // knowing how long the layers' blocks are.
    size_t at = payload.size() - items - 4;
    int32_t k = 0;
    std::memcpy(&k, &payload[at], 4);
    EXPECT_EQ(k, 6);
    at += 4;
    // Blocks run row by row, with the column changing fastest.
    for (int32_t r = 0; r < 2; ++r)
        for (int32_t c = 0; c < 3; ++c, at += 264)
        {
            SCOPED_TRACE("block " + std::to_string(c) + ", " + std::to_string(r));
            int32_t stored[2];
            std::memcpy(stored, &payload[at], 8);
            EXPECT_EQ(stored[0], c);
            EXPECT_EQ(stored[1], r);
            for (int32_t y = 0; y < 16; ++y)
                for (int32_t x = 0; x < 16; ++x)
                {
                    const int32_t dx = 16 * c + x;
                    const int32_t dy = 16 * r + y;
                    // Cells of a block that lie beyond the document are stored as 0. The third
                    // column covers x from 32 to 47, so its cells from 40 on are 0.
                    const uint8_t want =
                        dx < kWidth && dy < kHeight ? uint8_t((dx * 7 + dy * 13) & 255) : 0;
                    ASSERT_EQ(payload[at + 8 + 16 * y + x], want) << "cell " << x << ", " << y;
                }
        }
}

TEST_F(LayerRecordsTest, LayerBlockLengthCoversWhatTheLayerWrote)
{
    gCMemFile memory;
    // Something stands before the block, so that a length taken from the start of the stream
    // instead of the block would come out too long.
    ASSERT_EQ(memory.WriteInt32(-7), 0);
    ASSERT_EQ(CVTLUndoManager::BlockProtectLayer(&memory, Layer(kInside), nullptr), 0);
    ASSERT_EQ(memory.WriteInt32(0x1234), 0);
    const uint8_t* data = memory.GetBlock()->m_pData;
    uint32_t marker = 0;
    int64_t length = 0;
    // The stream holds 4 bytes of the first number, the marker at 4, the length at 8 and the
    // layer's data from 16.
    std::memcpy(&marker, data + 4, 4);
    std::memcpy(&length, data + 8, 8);
    EXPECT_EQ(marker, 31u);
    EXPECT_EQ(int64_t(memory.Length()), 4 + 4 + 8 + length + 4);
    int32_t after = 0;
    // The second number must follow directly on the data, where a reader that skips by the length
    // would look for it.
    std::memcpy(&after, data + 16 + length, 4);
    EXPECT_EQ(after, 0x1234);
    // A missing layer and a missing stream are both refused with 6.
    EXPECT_EQ(CVTLUndoManager::BlockProtectLayer(&memory, nullptr, nullptr), 6);
    EXPECT_EQ(CVTLUndoManager::BlockProtectLayer(nullptr, Layer(kInside), nullptr), 6);
}

TEST_F(LayerRecordsTest, APayloadTheDiskRefusesIsAnsweredAndNotCounted)
{
    ASSERT_EQ(m_Undo.ProtectRotatedDocument(0), 0);
    // The end of a good first record. The failed one has to bring the log back to exactly this
    // place.
    const int64_t boundary = m_Undo.m_nFilePos;
    // Room for the headers but not for the layers: the write fails, and
    // the signal that would end the process is ignored meanwhile.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved;
    // Lowers the soft limit alone, which the process may raise again up to the unchanged hard one.
    // The limit counts for each file the process writes, so it is in force for the one call and
    // lifted before any result is reported.
    limit.rlim_cur = rlim_t(boundary + 200);
    setrlimit(RLIMIT_FSIZE, &limit);
    const long r = m_Undo.ProtectMergedDocument(Layers(), nullptr);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_NE(r, 0);
    EXPECT_EQ(m_Undo.m_nFilePos, boundary);
    // The file's recorded end must go back too, or stepping through the log would start from bytes
    // that belong to no record.
    EXPECT_EQ(m_Undo.m_aFileEnds[m_Undo.m_nFileIndex], boundary);
    // The first record's type was 33; after the failure the last type is -1.
    EXPECT_EQ(m_Undo.m_nLastRecordType, -1);
    // The log goes on from where it stood.
    ASSERT_EQ(m_Undo.ProtectLayerNextOpIndeterminate(2, 0), 0);
    const std::vector<CRecord> records = Records();
    // The new record is written at the boundary, and the log reads as if the failed one had never
    // been tried.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].m_Header.m_nType, 33);
    EXPECT_EQ(records[1].m_Header.m_nType, 10);
}

// These calls answer 6 and leave no undo step, unlike those with nothing to record, which answer
// 0. A negative length and a length without data are refused before anything is copied.
TEST_F(LayerRecordsTest, RecordersRefuseWhatTheyCannotDescribe)
{
    const uint8_t data[4] = {};
    struct CCase
    {
        const char* m_sName;
        std::function<long()> m_Call;
    };
    const CCase cases[] = {
        {"no layer added", [&] { return m_Undo.LayerAddedComplex(nullptr, 2); }},
        {"no layer deleted", [&] { return m_Undo.ProtectLayer(2, nullptr, nullptr); }},
        {"no upper layer",
         [&] { return m_Undo.ProtectMergedLayer(SLayerProp{}, Layer(0), nullptr, nullptr); }},
        {"a transform of a layer past the top",
         [&] { return m_Undo.ProtectTransformedLayer(kCount, Transform(), nullptr); }},
        {"an adjustment of a negative length",
         [&] { return m_Undo.ProtectAdjustedLayer(2, Layer(2), 1, data, -1); }},
        {"an adjustment without its data",
         [&] { return m_Undo.ProtectAdjustedLayer(2, Layer(2), 1, nullptr, 4); }},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.m_sName);
        EXPECT_EQ(c.m_Call(), 6);
        EXPECT_EQ(m_Undo.CanUndo(), 0);
    }
}
} // namespace vtlundomanagerlayerrecordstest
