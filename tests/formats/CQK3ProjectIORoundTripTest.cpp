/*
 * Saves a painting, reads it back into a second world and checks that the two agree. The
 * PaintingRoundTrip fixture fills one CPaintingWorld in SetUp and keeps a snapshot of its layers;
 * its tests send that world through a memory stream or a file on disk and compare with ExpectSame.
 * Another test loads a four-layer painting under a stepping clock and records the progress
 * positions reported on the way. The last tests install a toolbox double that writes a block of
 * its own and records what the reader hands back. That installation is one shared pointer, so
 * toolbox doubles must not overlap in time.
 */
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AppDouble.h"
#include "CHeadlessClockService.h"
#include "CImNav.h"
#include "CQK3ProjectIOFace.h"
#include "CQK4ToolboxFace.h"
#include "CScopedService.h"
#include "CImage.h"
#include "ImagePixels.h"
#include "ProjectIOTestSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"
#include "gCProgress.h"

namespace
{
// The fields are held by value, so a snapshot taken before a save stays valid whatever happens to
// the layers afterwards, and the layers of two worlds can be compared with a single EXPECT_EQ.
struct SLayerSummary
{
    long m_nType;
    std::u16string m_sName;
    float m_rOpacity;
    long m_fVisible;
    long m_nBlend;
    std::vector<uint64_t> m_aCells;

    // The opacity is compared exactly, without a tolerance, so it has to come back as the very
    // same float. SetUp uses 0.5f, which is an exact binary fraction.
    bool operator==(const SLayerSummary&) const = default;
};

// Walks the layers by index from 0, so the order is part of the result: two differing layers that
// change places make the vectors unequal even if their contents survive.
std::vector<SLayerSummary> Summary(CLayerManager& layers)
{
    std::vector<SLayerSummary> summary;
    for (long i = 0; i < layers.m_aLayers.GetSize(); ++i)
    {
        CLayerBase* layer = layers.Layer(i);
        const gCString name = layer->LayerName();
        // The length is passed along with the pointer, so the copied name does not depend on a
        // terminating zero and outlives the local gCString.
        summary.push_back({layer->LayerType(), std::u16string(name.c_str(), size_t(name.GetLength())),
                           layer->LayerOpacity(), layer->LayerVisible(), layer->LayerBlendMode(),
                           CPaintingWorld::Cells(layer)});
    }
    return summary;
}

// A painting with every kind of layer there is, paint across tile edges, and
// every setting the file carries away from its default.
class PaintingRoundTrip : public testing::Test
{
protected:
    void SetUp() override
    {
        CPaintingWorld& a = *m_pA;
        ASSERT_EQ(a.MakeDocument(150, 90), 0);
        CLayerBase* bottom = a.m_Layers.Layer(0);
        bottom->SetLayerName(gCString(u"Bottom"));
        CPaintingWorld::Paint(bottom, gCRect(0, 0, 150, 90), CPaintingWorld::Cell(0xFF204060, 300, 0x21, 7));
        // This strip lies inside the area just filled, so the order of the two calls decides which
        // cells the layer ends up with there.
        CPaintingWorld::Paint(bottom, gCRect(120, 10, 140, 80), CPaintingWorld::Cell(0x80FF0000, 9, 0, 200));
        // The group is added from its end marker upwards: the marker, then the member, then the
        // group layer itself. The group information is rebuilt once the last layer is in place.
        a.AddLayer(CLayerBase::kLayerGroupEnd);
        CLayerBase* member = a.AddLayer(CLayerBase::kLayerPaint);
        member->SetLayerName(gCString(u"Member"));
        member->SetLayerOpacity(0.5f);
        ASSERT_EQ(member->SetLayerVisible(0), 0);
        member->SetLayerBlendMode(5);
        CPaintingWorld::Paint(member, gCRect(127, 0, 130, 90), CPaintingWorld::Cell(0x40010203, 1, 0x01, 0));
        CLayerBase* group = a.AddLayer(CLayerBase::kLayerGroupClosed);
        group->SetLayerName(gCString(u"Group"));
        CLayerBase* top = a.AddLayer(CLayerBase::kLayerPaint);
        top->SetLayerName(gCString(u"Top"));
        top->SetLayerBlendMode(2);
        CPaintingWorld::Paint(top, gCRect(3, 4, 5, 6), CPaintingWorld::Cell(0xFFFFFFFF, 65535, 0xFE, 255));
        a.m_Layers.RebuildLayerGroupInfo();
        // Set after the last AddLayer, so that no later addition can disturb the index ExpectSame
        // looks for.
        a.m_Layers.SetActiveLayer(2);
        a.m_Layers.m_pxPaperColour = CPixel(0xFF102030u);
        a.m_Layers.m_rPaperOpacity = 0.7f;

        // The alpha is 0x80 here, yet ExpectSame looks for 0xFFAABBCC: the colour channels survive
        // the trip while the alpha comes back full.
        a.m_Backbone.m_pxColour = CPixel(0x80AABBCCu);
        a.m_Backbone.m_rMetallicity = 0.25f;
        a.m_Backbone.StoreSetting(msgMainColourHLS, SHls{0.1f, 0.2f, 0.3f});
        a.m_Backbone.StoreSetting(msgSecondaryColourHLS, SHls{0.4f, 0.5f, 0.6f});
        a.m_Backbone.StoreSetting(msgRealBlending, int32_t(1));
        a.m_Oil.m_rSize = 0.7f;
        a.m_Oil.m_rSetting = 3.5f;
        // Differs from the oil's 3.5 so that two tools whose settings were swapped on the way
        // would be noticed.
        a.m_Pencil.m_rSetting = 1.25f;
        a.m_Pencil.m_nStrokes = 12;
        a.m_Backbone.StoreSetting(msgResolution, 300.0f);
        a.m_Backbone.StoreSetting(msgUnits, int32_t(2));
        a.m_Backbone.m_fTracingShown = 1;
        a.m_Backbone.StoreSetting(msgTracingAutoTrace, int32_t(1));
        a.m_Backbone.StoreSetting(msgTracingTransformMode, int32_t(3));
        a.m_Backbone.StoreSetting(msgTracingOpacity, 0.6f);
        a.m_Backbone.StoreSetting(msgTracingScale, 2.0f);
        a.m_Backbone.StoreSetting(msgTracingExtra, 0.125f);
        a.m_Backbone.StoreSetting(msgTracingOffset, gCPoint(5, -7));
        a.m_Backbone.m_csTracingPath = gCString(u"/pictures/trace.png");
        m_Tracing.reset(new CImage(3, 2));
        // Gives the six pixels six different values, so swapped axes or a shifted row would show.
        // At x = 2, y = 1 the sum is 2 * 40 + 1 = 81, which makes 0xFF000051.
        Paint(*m_Tracing, [](int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x * 40 + y); });
        // The backbone gets a plain pointer while the fixture keeps the image, because ExpectSame
        // still needs its pixels after the save.
        a.m_Backbone.m_pTracingImage = m_Tracing.get();
        // Taken once the layers have their final state and before any test saves, so it is the
        // reference for the comparison.
        m_aBefore = Summary(a.m_Layers);
    }

    // Everything the painting carried arrived in the world that read it.
    void ExpectSame(CPaintingWorld& b)
    {
        CPaintingWorld& a = *m_pA;
        EXPECT_EQ(b.m_Project.m_nWidth, 150);
        EXPECT_EQ(b.m_Project.m_nHeight, 90);
        // Compares with the snapshot and not with the writing world as it is now, so a save that
        // altered its own layers could not hide a difference.
        EXPECT_EQ(Summary(b.m_Layers), m_aBefore);
        EXPECT_EQ(b.m_Layers.m_nActiveLayer, 2);
        EXPECT_EQ(b.m_Layers.m_pxPaperColour.Value(), 0xFF102030u);
        EXPECT_FLOAT_EQ(b.m_Layers.m_rPaperOpacity, 0.7f);
        EXPECT_EQ(b.m_Backbone.m_pxColour.Value(), 0xFFAABBCCu);
        // The writer holds this value in the field m_rMetallicity, but in the reading world it
        // shows up as a setting stored under a message, so that is where the check looks.
        EXPECT_FLOAT_EQ(b.m_Backbone.Setting<float>(msgSetCurrentMetallicity), 0.25f);
        EXPECT_EQ(b.m_Backbone.Setting<int32_t>(msgRealBlending), 1);
        const SHls main = b.m_Backbone.Setting<SHls>(msgMainColourHLS);
        const SHls second = b.m_Backbone.Setting<SHls>(msgSecondaryColourHLS);
        EXPECT_EQ(std::vector<float>({main.h, main.l, main.s, second.h, second.l, second.s}),
                  std::vector<float>({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}));
        const auto selected = b.m_Backbone.RequestsOf(msgSelectTool);
        // Guards the index below. A failing ASSERT leaves this helper and not the test that called
        // it, so checks a test makes after ExpectSame still run.
        ASSERT_EQ(selected.size(), 1u);
        EXPECT_EQ(selected[0].m_nValue, 4901);
        EXPECT_FLOAT_EQ(b.m_Oil.m_rSize, 0.7f);
        EXPECT_FLOAT_EQ(b.m_Oil.m_rSetting, 3.5f);
        EXPECT_FLOAT_EQ(b.m_Pencil.m_rSetting, 1.25f);
        EXPECT_EQ(b.m_Pencil.m_nStrokes, 12);
        EXPECT_FLOAT_EQ(b.m_Backbone.Setting<float>(msgResolution), 300.0f);
        EXPECT_EQ(b.m_Backbone.Setting<int32_t>(msgUnits), 2);
        EXPECT_EQ(b.m_Backbone.m_fTracingShown, 1);
        EXPECT_EQ(b.m_Backbone.Setting<int32_t>(msgTracingAutoTrace), 1);
        EXPECT_EQ(b.m_Backbone.Setting<int32_t>(msgTracingTransformMode), 3);
        EXPECT_FLOAT_EQ(b.m_Backbone.Setting<float>(msgTracingOpacity), 0.6f);
        EXPECT_FLOAT_EQ(b.m_Backbone.Setting<float>(msgTracingScale), 2.0f);
        EXPECT_FLOAT_EQ(b.m_Backbone.Setting<float>(msgTracingExtra), 0.125f);
        EXPECT_EQ(b.m_Backbone.Setting<gCPoint>(msgTracingOffset), gCPoint(5, -7));
        EXPECT_TRUE(b.m_Backbone.m_csTracingPath == gCString(u"/pictures/trace.png"));
        // The loaded image arrives in a slot of its own, not in m_pTracingImage, and must be there
        // before its pixels can be read.
        ASSERT_TRUE(b.m_Backbone.m_pNewTracingImage);
        EXPECT_EQ(Pixels(*b.m_Backbone.m_pNewTracingImage), Pixels(*m_Tracing));
        (void)a;
    }

    std::unique_ptr<CPaintingWorld> m_pA = std::make_unique<CPaintingWorld>();
    std::unique_ptr<CImage> m_Tracing;
    std::vector<SLayerSummary> m_aBefore;
};

TEST_F(PaintingRoundTrip, ThroughAMemoryStream)
{
    gCMemFile file;
    ASSERT_EQ(m_pA->Save(file), 0);
    CPaintingWorld b;
    ASSERT_EQ(b.Load(file), 0);
    ExpectSame(b);
}

TEST_F(PaintingRoundTrip, ThroughAFile)
{
    const std::string path = TestFolder() + "/round-trip.ptg";
    // Clears a leftover of an earlier run, so that the import below cannot succeed on an old file.
    std::remove(path.c_str());
    CProjectInfo request;
    request.m_csName = gCString(u"Trip");
    request.m_refFile = gCFRef(gCString(path.c_str()));
    ASSERT_EQ(CQK3ProjectIO::SaveProject(&request), 0);
    EXPECT_TRUE(m_pA->m_Project.m_csName == gCString(u"Trip"));
    EXPECT_TRUE(m_pA->m_Project.m_refFile == request.m_refFile);

    // Must exist before the import, which takes no world as an argument: the painting lands in b,
    // the world made last, and not in the one that was saved.
    CPaintingWorld b;
    ASSERT_EQ(CQK3ProjectIO::ImportV1Project(&request), 0);
    ExpectSame(b);
    EXPECT_TRUE(b.m_Project.m_csName == gCString(u"Trip"));
    EXPECT_TRUE(b.m_Project.m_refFile == request.m_refFile);
    EXPECT_EQ(b.m_Script.m_nPrepared, 1);
    EXPECT_EQ(b.m_Script.m_nApplied, 1);
    std::remove(path.c_str());
}
} // namespace

namespace
{
// A clock that moves on past the reporting interval each time it is read,
// so that every position a reading gives is reported.
class CSteppingClock : public CHeadlessClockService
{
public:
    // Steps before reading, so two readings in a row lie at least 60 ms apart.
    uint64_t MicroSeconds() override
    {
        AdvanceMilliSeconds(60);
        return CHeadlessClockService::MicroSeconds();
    }
};

// The positions reported of the painting's reading, in order, each with
// the index of the layer being read then.
class CPositionRecorder : public gCCmdTarget
{
public:
    long Message(uint32_t id, void* data, uint64_t value) override
    {
        // The message id is tested first because data is taken for a gCProgress under this id
        // alone; progress in any other mode is skipped.
        if (id == gCProgress::kPosition && static_cast<gCProgress*>(data)->GetMode() == 0)
            m_aPositions.push_back({CQK3ProjectIOFace::m_nLoadingLayer, value});
        return 0;
    }
    std::vector<std::pair<long, uint64_t>> m_aPositions;
};

// Each layer reports its reading in its own terms: the bar goes on growing
// over the layers after the first, and reaches its end only at the last.
TEST(PaintingReadingProgress, GrowsOverEveryLayerAndEndsOnlyWithTheLast)
{
    CSteppingClock clock;
    // Declared after the clock and therefore destroyed before it, so the clock outlives its
    // installation.
    CScopedService<CClockService> installClock(&clock);
    CAppDouble app;
    constexpr long kLayers = 4;
    gCMemFile file;
    {
        // The writing world lives in a block of its own and is gone before the recorder and the
        // reading world are made.
        CPaintingWorld a;
        ASSERT_EQ(a.MakeDocument(300, 200), 0);
        // Starts at 1 because the new document already has its layer 0; three additions bring the
        // count to kLayers.
        for (long k = 1; k < kLayers; ++k)
            ASSERT_NE(a.AddLayer(CLayerBase::kLayerPaint), nullptr);
        for (long k = 0; k < kLayers; ++k)
            CPaintingWorld::Paint(a.m_Layers.Layer(k), gCRect(0, 0, 300, 200),
                                  CPaintingWorld::Cell(0xFF102030u + uint32_t(k), uint16_t(10 * k), 0, 0));
        ASSERT_EQ(a.Save(file), 0);
    }
    CPositionRecorder recorder;
    ASSERT_EQ(app.AddMessageTarget(&recorder), 0);
    CPaintingWorld b;
    ASSERT_EQ(b.Load(file), 0);
    // Detached before the results are read, so the list is final, and before the recorder goes out
    // of scope, which happens earlier than the end of app.
    app.RemoveMessageTarget(&recorder);
    std::vector<uint64_t> seen;
    for (const auto& [layer, position] : recorder.m_aPositions)
    {
        // Stored ahead of the check so that a failure prints this position too. The bound for
        // layer 0 is 1/4 + 0.1 = 0.35 of 0xFFFFFF and for layer 2 it is 0.85, so a bar that fills
        // up during the first layer fails. For layer 3 it is 1.1, which lets the bar reach its
        // end.
        seen.push_back(position);
        // The layers are alike: reading one is a quarter of the painting,
        // and the blocks around them a little more.
        EXPECT_LE(double(position) / double(0xFFFFFF), double(layer + 1) / kLayers + 0.1)
            << "layer " << layer << " of " << ::testing::PrintToString(seen);
    }
    // Without this an empty list would count as sorted, and back() below would have no element to
    // return.
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << ::testing::PrintToString(seen);
    EXPECT_GT(recorder.m_aPositions.back().first, 0) << "the last layers' reading was heard";
}
} // namespace

namespace
{
// The toolbox as the painting file meets it: it writes a block of its own
// and keeps what it is given back, with the number of layers there were
// then.
class CRecordingToolbox : public CQK4ToolboxFace
{
public:
    // Installs itself for as long as it lives, and the destructor clears the pointer whoever is
    // installed by then. A second toolbox may therefore be made only after the first is destroyed.
    explicit CRecordingToolbox(CPaintingWorld* reader) : m_pReader(reader) { m_pInstalled = this; }
    ~CRecordingToolbox() override { m_pInstalled = nullptr; }
    long HasContent() const override { return 1; }
    long AddLayer(long) override { return 0; }
    // The mode is recorded even when the call is set to fail; a nonzero m_nFailWith is returned
    // before anything is written.
    long WritePersistencyData(gCStream* stream, long toolboxFile) override
    {
        m_aModes.push_back(toolboxFile);
        if (m_nFailWith)
            return m_nFailWith;
        const uint8_t payload[] = {3, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
        return gCPersistencyUtils::WritePersistencyBlock(stream, int32_t(0xFF004580), payload, sizeof payload);
    }
    long ParsePersistencyData(gCStream* stream) override
    {
        // Sizes the buffer by the stream's length, which relies on the stream holding just this
        // block's payload. An empty stream skips the read, and a failing read returns 16 without
        // recording anything.
        std::vector<uint8_t> bytes(size_t(stream->Length()));
        if (!bytes.empty() && stream->ReadBlock(bytes.data(), int64_t(bytes.size())))
            return 16;
        m_aRead.push_back(bytes);
        m_nLayersThen = m_pReader ? m_pReader->m_Layers.m_aLayers.GetSize() : -1;
        return 0;
    }
    CPaintingWorld* m_pReader;
    long m_nFailWith = 0;
    std::vector<long> m_aModes;
    std::vector<std::vector<uint8_t>> m_aRead;
    // Stays at -1 until a block is parsed for a reader, which tells that case from a painting with
    // no layers.
    long m_nLayersThen = -1;
};

// A full save ends with the toolbox's block, written with every kind; the
// reader hands its payload back once the layers are there.
TEST_F(PaintingRoundTrip, TheToolboxBlockTravelsLastAndIsReadAfterTheLayers)
{
    gCMemFile file;
    {
        CRecordingToolbox writer(nullptr);
        ASSERT_EQ(m_pA->Save(file), 0);
        EXPECT_EQ(writer.m_aModes, std::vector<long>{0});
    }
    // Looks straight into the memory file's buffer, so the last 28 bytes are copied out before the
    // file is used again.
    const auto* data = static_cast<const uint8_t*>(file.GetBlock()->m_pData);
    const std::vector<uint8_t> tail(data + file.Length() - 28, data + file.Length());
    // Twelve bytes of header and 16 of payload: the block type 0xFF004580 with its low byte first,
    // then 16 for the payload size followed by seven zero bytes, then the payload as the toolbox
    // wrote it.
    EXPECT_EQ(tail, (std::vector<uint8_t>{0x80, 0x45, 0x00, 0xFF, 16, 0, 0, 0, 0, 0, 0, 0, 3, 0,
                                          0,    0,    4,    0,    0,  0, 0, 0, 0, 0, 1, 0, 0, 0}));
    CPaintingWorld b;
    CRecordingToolbox reader(&b);
    (void)file.Rewind();
    ASSERT_EQ(b.Load(file), 0);
    ASSERT_EQ(reader.m_aRead.size(), 1u);
    // Skips the twelve header bytes, since the toolbox is given the payload alone.
    EXPECT_EQ(reader.m_aRead[0], std::vector<uint8_t>(tail.begin() + 12, tail.end()));
    EXPECT_EQ(reader.m_nLayersThen, long(m_aBefore.size()));
}

TEST_F(PaintingRoundTrip, AToolboxThatFailsToWriteFailsTheSave)
{
    CRecordingToolbox writer(nullptr);
    // The toolbox's own code has to come out of Save unchanged, not turned into some general
    // failure.
    writer.m_nFailWith = 16;
    gCMemFile file;
    EXPECT_EQ(m_pA->Save(file), 16);
}
} // namespace
