/*
 * Drives the channel port functions through the suite's own function table. In place of the layer
 * side stands a fake that fills each image request with a computable pattern and records gets and
 * sets, so a test can check both the samples that come back and the requests that were made. The
 * fixture ties target, filter and fake together, and the ports under test come from the document
 * description built for that filter. Start has to run before a port is taken from that
 * description. The suite and the filter keep static state that outlives a test, so the fixture
 * clears it on the way out.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "CPSChannelPortSuite.h"
#include "CPSFilter.h"
#include "CPSFilterPluginManagerFace.h"
#include "CPluginFilterTargetImageData.h"
#include "CPluginFilterTargetInfo.h"
#include "MessageIds.h"

namespace
{
// The fake answers this id by writing 2 through the address in the value, which is what gives the
// document a second layer for OtherLayerPort.
constexpr uint32_t kPortTestLayerCount = 0xFF0010DA;

// The layer side as the ports see it: every read is served with a pattern
// of the layer, plane and position, and every request is kept.
class CPortLayerSide : public CPSFilterPluginManagerFace
{
public:
    // One recorded exchange. Width and height are those of the sample buffer, not of the
    // rectangle, so a scaled read shows up as a difference between the two. A get leaves the
    // samples empty.
    struct SRequest
    {
        bool set;
        int64_t layer;
        int32_t plane;
        gCRect rect;
        int32_t mask;
        int32_t width, height;
        std::vector<uint32_t> samples; // a set's samples, row by row
    };
    // The position counts from the buffer's corner, not the layer's. Layer 1, plane 0, x 4, y 3
    // gives 4 + 21 + 3 = 28. Two-byte samples are multiplied by 100, so they reach 25500 and a
    // read that dropped the high byte would show.
    static uint32_t Pattern(int64_t layer, int32_t plane, int32_t x, int32_t y, int32_t bytes)
    {
        const uint32_t v = uint32_t(x + 7 * y + 3 * layer + 11 * plane) & 0xFF;
        return bytes == 2 ? v * 100 : v;
    }
    // The value carries the address of the structure to fill. Ids other than the two handled here
    // answer 0 and leave no record.
    long GetBackboneData(uint32_t id, const void*, int64_t value) override
    {
        if (id == kPortTestLayerCount)
        {
            *reinterpret_cast<long*>(static_cast<intptr_t>(value)) = 2;
            return 0;
        }
        if (id != msgFilterImageData)
            return 0;
        auto& x = *reinterpret_cast<CPluginFilterTargetImageData*>(static_cast<intptr_t>(value));
        CPSFilterImageBuffer& b = *x.m_pBuffer;
        // Recorded before the failure check, so a get that is made to fail still counts as a
        // request.
        m_aRequests.push_back({false, x.m_nLayer, x.m_nLoPlane, x.m_Rect, x.m_fMask, b.m_nWidth, b.m_nHeight, {}});
        if (m_nFail)
            return m_nFail;
        for (int32_t row = 0; row < b.m_nHeight; ++row)
            for (int32_t col = 0; col < b.m_nWidth; ++col)
            {
                // A mask request is given the pattern of a layer 99 that does not exist, so mask
                // samples cannot pass for those of layer 0 or 1.
                const uint32_t v = Pattern(x.m_fMask ? 99 : x.m_nLayer, x.m_nLoPlane, col, row, b.m_nBytesPerSample);
                unsigned char* p = b.m_pData + row * b.m_nRowBytes + col * b.m_nBytesPerSample;
                if (b.m_nBytesPerSample == 2)
                {
                    const uint16_t s = uint16_t(v);
                    std::memcpy(p, &s, 2);
                }
                else
                    *p = uint8_t(v);
            }
        return 0;
    }
    // Copies the samples out during the call, so a test can look at them after the caller's buffer
    // is gone. The failure code is not consulted here: only gets can be made to fail.
    long SetBackboneData(uint32_t id, const void*, int64_t value) override
    {
        if (id != msgFilterImageData)
            return 0;
        auto& x = *reinterpret_cast<CPluginFilterTargetImageData*>(static_cast<intptr_t>(value));
        CPSFilterImageBuffer& b = *x.m_pBuffer;
        SRequest r{true, x.m_nLayer, x.m_nLoPlane, x.m_Rect, x.m_fMask, b.m_nWidth, b.m_nHeight, {}};
        for (int32_t row = 0; row < b.m_nHeight; ++row)
            for (int32_t col = 0; col < b.m_nWidth; ++col)
            {
                const unsigned char* p = b.m_pData + row * b.m_nRowBytes + col * b.m_nBytesPerSample;
                // Right as it stands for one-byte samples; for two-byte ones the copy below
                // replaces it with the whole value.
                uint16_t s = *p;
                if (b.m_nBytesPerSample == 2)
                    std::memcpy(&s, p, 2);
                r.samples.push_back(s);
            }
        m_aRequests.push_back(std::move(r));
        return 0;
    }
    std::vector<SRequest> m_aRequests;
    // When not zero, image gets return this and leave the buffer unfilled. The layer count is
    // still answered.
    long m_nFail = 0;
};

// A run in progress on layer 0 of two, as the suite sees it between a
// plug-in's selectors, without a plug-in.
class ChannelPortSuiteTest : public ::testing::Test
{
protected:
    // Puts the filter in the state of a run. Manager and target are linked in before the
    // structures are built, so whatever that step asks for reaches the fake. A selection of 1 is
    // what makes the document carry a selection channel.
    void Start(int32_t bitsPerChannel = 8, int32_t selection = 0)
    {
        m_Target.m_nLayer = 0;
        m_Target.m_nWidth = 40;
        m_Target.m_nHeight = 30;
        m_Target.m_nBitsPerChannel = bitsPerChannel;
        // Four samples a pixel: 32 bits at depth 8, 64 at depth 16.
        m_Target.m_nBitsPerPixel = bitsPerChannel * 4;
        m_Target.m_fSelection = selection;
        m_Filter.m_pManager = &m_Side;
        m_Filter.m_pTarget = &m_Target;
        m_Filter.m_nLayout = bitsPerChannel == 16 ? 3 : 2;
        for (auto& c : m_Filter.m_FilterCases)
            c = FilterCaseInfo{1, 1, 0, 0};
        CPSFilter::InitializeSuiteStructures();
        m_Filter.SetupPhotoshopStructures(m_Target);
        CPSChannelPortSuite::Instance().SetupProcPointers(&m_Filter);
        m_Doc = CPSFilter::m_sFRec.documentInfo;
        // Requests made while setting up are dropped, so index 0 is the first one the test itself
        // causes.
        m_Side.m_aRequests.clear();
    }
    // The suite is a singleton and would keep a pointer to the dead filter. Operations and custom
    // channels left behind would also reach the next test, where the first new channel is expected
    // to get the first custom number.
    ~ChannelPortSuiteTest() override
    {
        CPSChannelPortSuite::Instance().SetupProcPointers(nullptr);
        CPSChannelPortSuite::Instance().m_aOperations.clear();
        CPSFilter::m_aCustomChannel.clear();
    }
    // Follows the linked list of the target's channels. The plane must lie within the list, as the
    // walk does not check for its end.
    PIChannelPort TargetPort(int plane = 0) const
    {
        const ReadChannelDesc* c = m_Doc->targetCompositeChannels;
        for (int i = 0; i < plane; ++i)
            c = c->next;
        return c->port;
    }
    // The second entry of the layer list is layer 1, and its first channel is plane 0.
    PIChannelPort OtherLayerPort() const { return m_Doc->layersDescriptor->next->compositeChannelsList->port; }
    // Takes strides in bytes and stores them in bits: a row of 20 bytes becomes 160.
    static PixelMemoryDesc Memory(void* data, int32_t rowBytes, int32_t colBytes, int32_t depth)
    {
        return PixelMemoryDesc{data, rowBytes * 8, colBytes * 8, 0, depth};
    }

    // The filter points at the fake and the target. Declared after them, it is destroyed before
    // them.
    CPortLayerSide m_Side;
    CPluginFilterTargetInfo m_Target;
    CPSFilter m_Filter;
    ReadImageDocumentDesc* m_Doc = nullptr;
    const PSChannelPortsSuite1& m_Suite = CPSChannelPortSuite::Instance().m_Suite;
};

// The 16-bit scale ends at 32768, not 65535. The table holds v × 32768 / 255 to the nearest whole
// number: 1 gives 128.502 and so 129, 254 gives 32639.498 and so 32639.
TEST(ChannelPortSamples, EveryEightBitValueSurvivesTheRoundTrip)
{
    struct
    {
        uint32_t v8;
        uint32_t v16;
    } const table[] = {{0, 0}, {1, 129}, {127, 16320}, {128, 16448}, {254, 32639}, {255, 32768}};
    for (const auto& row : table)
    {
        EXPECT_EQ(CPSChannelPortSuite::Sample8To16(row.v8), row.v16) << row.v8;
        EXPECT_EQ(CPSChannelPortSuite::Sample16To8(row.v16), row.v8) << row.v16;
    }
    for (uint32_t v = 0; v < 256; ++v)
        ASSERT_EQ(CPSChannelPortSuite::Sample16To8(CPSChannelPortSuite::Sample8To16(v)), v);
    // 32767 × 255 / 32768 is 254.99, so this tells rounding from cutting off, which would give
    // 254.
    EXPECT_EQ(CPSChannelPortSuite::Sample16To8(32767), 255u);
}

TEST_F(ChannelPortSuiteTest, WithoutARunningFilterThePortsAnswerFbar)
{
    Start();
    // Taken while the filter is still attached, so the refusal below comes from the missing filter
    // and not from a bad port.
    const PIChannelPort port = TargetPort();
    CPSChannelPortSuite::Instance().SetupProcPointers(nullptr);
    int32_t depth = 0;
    EXPECT_EQ(m_Suite.GetDepth(port, 1, &depth), CPSChannelPortSuite::kNoFilter);
    PIChannelPort made = nullptr;
    VRect r{0, 0, 4, 4};
    EXPECT_EQ(m_Suite.New(&made, &r, 8), CPSChannelPortSuite::kNoFilter);
    Boolean flag = 0;
    // Asking whether an operation exists needs no run, unlike the calls that touch a port.
    EXPECT_EQ(m_Suite.SupportsOperation(kPIChannelOpMedian, &flag), 0);
    EXPECT_EQ(flag, 1);
}

// Levels count from 1 and there is only one, so 0 and 2 are both refused.
TEST_F(ChannelPortSuiteTest, LevelsAndArgumentsAreChecked)
{
    Start();
    const PIChannelPort port = TargetPort();
    int32_t depth = 0, count = 0;
    VRect bounds{};
    EXPECT_EQ(m_Suite.GetDepth(port, 0, &depth), CPSChannelPortSuite::kParm);
    EXPECT_EQ(m_Suite.GetDepth(port, 1, &depth), 0);
    EXPECT_EQ(depth, 8);
    EXPECT_EQ(m_Suite.GetDataBounds(port, 2, &bounds), CPSChannelPortSuite::kParm);
    EXPECT_EQ(m_Suite.CountLevels(port, &count), 0);
    EXPECT_EQ(count, 1);
    // A readable address that the suite never handed out. It must be answered with an error, not
    // taken for a channel.
    int dummy = 0;
    EXPECT_EQ(m_Suite.GetDepth(&dummy, 1, &depth), CPSChannelPortSuite::kParm) << "a pointer that is no port";
    EXPECT_EQ(m_Suite.ReadPixelsFromLevel(port, 1, nullptr, nullptr), CPSChannelPortSuite::kParm);
    PIChannelPort none = nullptr;
    EXPECT_EQ(m_Suite.NewCopyOnWrite(&none, port), CPSChannelPortSuite::kNotImplemented);
    EXPECT_EQ(m_Suite.Freeze(port), CPSChannelPortSuite::kNotImplemented);
    EXPECT_EQ(m_Suite.Restore(port), CPSChannelPortSuite::kNotImplemented);
}

TEST_F(ChannelPortSuiteTest, OnlyTheTargetsOwnChannelsCanBeWritten)
{
    Start();
    // Starts as ones, so the sixteen zero bytes compared below prove that the call wrote all four
    // sides of an empty rectangle.
    VRect limit{1, 1, 1, 1};
    Boolean can = 1;
    ASSERT_EQ(m_Suite.GetWriteLimit(OtherLayerPort(), 1, &limit), 0);
    EXPECT_EQ(std::memcmp(&limit, "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", sizeof limit), 0);
    EXPECT_EQ(m_Suite.CanWrite(OtherLayerPort(), &can), 0);
    EXPECT_EQ(can, 0);
    for (const ReadChannelDesc* c = m_Doc->mergedCompositeChannels; c; c = c->next)
    {
        // Set again in each pass, so a 0 left by the channel before cannot pass for an answer.
        can = 1;
        EXPECT_EQ(m_Suite.CanWrite(c->port, &can), 0);
        EXPECT_EQ(can, 0);
    }
    EXPECT_EQ(m_Suite.CanWrite(TargetPort(), &can), 0);
    EXPECT_EQ(can, 1);
    ASSERT_EQ(m_Suite.GetWriteLimit(TargetPort(), 1, &limit), 0);
    // The limit is the whole target, 40 wide and 30 high as Start sets it.
    EXPECT_EQ(limit.bottom, 30);
    EXPECT_EQ(limit.right, 40);

    // A write to another layer never reaches the layer side.
    std::vector<uint8_t> pixels(4 * 4, 9);
    const PixelMemoryDesc source = Memory(pixels.data(), 4, 1, 8);
    const VRect r{0, 0, 4, 4};
    EXPECT_EQ(m_Suite.WritePixelsToBaseLevel(OtherLayerPort(), &r, &source), CPSChannelPortSuite::kParm);
    EXPECT_TRUE(m_Side.m_aRequests.empty());
    // The third channel of the target: one call makes one set, which names layer 0, plane 2 and
    // the full rectangle.
    ASSERT_EQ(m_Suite.WritePixelsToBaseLevel(TargetPort(2), &r, &source), 0);
    ASSERT_EQ(m_Side.m_aRequests.size(), 1u);
    const auto& set = m_Side.m_aRequests[0];
    EXPECT_TRUE(set.set);
    EXPECT_EQ(set.layer, 0);
    EXPECT_EQ(set.plane, 2);
    EXPECT_EQ(set.rect, gCRect(0, 0, 4, 4));
    EXPECT_EQ(set.samples, std::vector<uint32_t>(16, 9));
}

// The reduction is left to the layer side. The suite scales the rectangle it asks for, but hands
// over a buffer of the size the caller wanted.
TEST_F(ChannelPortSuiteTest, AHalfScaleReadFetchesTwiceTheCoordinatesIntoARequestSizedBuffer)
{
    Start();
    // The source is twice the destination, so destination coordinates are doubled: left 10, top 5,
    // right 30, bottom 15 become 20, 10, 60, 30.
    const PSScaling scaling{VRect{0, 0, 200, 200}, VRect{0, 0, 100, 100}};
    const VRect rect{5, 10, 15, 30}; // 20 wide, 10 high
    std::vector<uint8_t> out(20 * 10, 0);
    const PixelMemoryDesc dest = Memory(out.data(), 20, 1, 8);
    ASSERT_EQ(m_Suite.ReadScaledPixels(OtherLayerPort(), &rect, &scaling, &dest), 0);
    ASSERT_EQ(m_Side.m_aRequests.size(), 1u);
    const auto& get = m_Side.m_aRequests[0];
    EXPECT_EQ(get.rect, gCRect(20, 10, 60, 30));
    EXPECT_EQ(get.width, 20);
    EXPECT_EQ(get.height, 10);
    EXPECT_EQ(get.layer, 1);
    EXPECT_EQ(get.mask, 0);
    // Index 64 is row 3, column 4 of the answer, where the pattern of layer 1 is 28.
    EXPECT_EQ(out[3 * 20 + 4], CPortLayerSide::Pattern(1, 0, 4, 3, 1));
}

TEST_F(ChannelPortSuiteTest, SixteenBitReadWithColBits48FillsEveryThirdValue)
{
    Start(16);
    const VRect rect{0, 0, 2, 5};
    // The filler 0xEEEE lies above the largest 16-bit pattern value, 25500, so an untouched slot
    // cannot be mistaken for a sample.
    std::vector<uint16_t> out(2 * 15, 0xEEEE);
    // A row is 15 slots of 16 bits and a column step of 48 bits is three slots, so five samples
    // land on slots 0, 3, 6, 9 and 12. The slots between belong to the caller and must keep their
    // content.
    const PixelMemoryDesc dest{out.data(), 15 * 16, 48, 0, 16};
    ASSERT_EQ(m_Suite.ReadPixelsFromLevel(TargetPort(1), 1, &rect, &dest), 0);
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 15; ++i)
        {
            // Slot 3 of row 1 is column 1: 1 + 7 + 11 = 19, times 100 gives 1900.
            const uint16_t expected = i % 3 ? 0xEEEE : uint16_t(CPortLayerSide::Pattern(0, 1, i / 3, y, 2));
            EXPECT_EQ(out[size_t(y * 15 + i)], expected) << y << "," << i;
        }
    // An 8-bit description on a 16-bit target is refused.
    const PixelMemoryDesc narrow{out.data(), 15 * 16, 48, 0, 8};
    EXPECT_EQ(m_Suite.ReadPixelsFromLevel(TargetPort(1), 1, &rect, &narrow), CPSChannelPortSuite::kParm);
}

TEST_F(ChannelPortSuiteTest, TheSelectionPortServesTheMask)
{
    Start(8, 1);
    ASSERT_NE(m_Doc->selection, nullptr);
    const VRect rect{0, 0, 3, 3};
    std::vector<uint8_t> out(9, 0);
    const PixelMemoryDesc dest = Memory(out.data(), 3, 1, 8);
    ASSERT_EQ(m_Suite.ReadPixelsFromLevel(m_Doc->selection->port, 1, &rect, &dest), 0);
    ASSERT_EQ(m_Side.m_aRequests.size(), 1u);
    EXPECT_EQ(m_Side.m_aRequests[0].mask, 1);
    EXPECT_EQ(m_Side.m_aRequests[0].layer, 0);
    // The middle sample is at 1, 1: 1 + 7 + 297 = 305, cut to a byte 49. The colours of layer 0
    // would give 8 there.
    EXPECT_EQ(out[4], CPortLayerSide::Pattern(99, 0, 1, 1, 1));
}

TEST_F(ChannelPortSuiteTest, AFailedExchangeIsOutOfMemory)
{
    Start();
    // The layer side's own code, 5, is not passed on; the caller sees the suite's memory error.
    m_Side.m_nFail = 5;
    const VRect rect{0, 0, 3, 3};
    std::vector<uint8_t> out(9, 0);
    const PixelMemoryDesc dest = Memory(out.data(), 3, 1, 8);
    EXPECT_EQ(m_Suite.ReadPixelsFromLevel(TargetPort(), 1, &rect, &dest), CPSChannelPortSuite::kNoMemory);
}

TEST_F(ChannelPortSuiteTest, NewChannelsTakeTheFirstEmptySlot)
{
    Start();
    const VRect rect{0, 0, 8, 8};
    // The port starts as something other than null, so the null after the refused depth of 32 must
    // have been written by New.
    int notAPort = 0;
    PIChannelPort port = &notAPort;
    EXPECT_EQ(m_Suite.New(&port, &rect, 32), CPSChannelPortSuite::kNoMemory);
    EXPECT_EQ(port, nullptr);
    PIChannelPort a = nullptr, b = nullptr, c = nullptr;
    ASSERT_EQ(m_Suite.New(&a, &rect, 8), 0);
    ASSERT_EQ(m_Suite.New(&b, &rect, 16), 0);
    const uint32_t firstNumber = static_cast<CPSChannelDesc*>(a)->m_nPort;
    EXPECT_EQ(firstNumber, CPSChannelDesc::kCustomFirst);
    EXPECT_EQ(static_cast<CPSChannelDesc*>(b)->m_nPort, CPSChannelDesc::kCustomFirst + 1);
    // Dispose takes the address of the port and sets it to null, which is why a second call with
    // the same variable is a parameter error.
    ASSERT_EQ(m_Suite.Dispose(&a), 0);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(m_Suite.Dispose(&a), CPSChannelPortSuite::kParm);
    // The slot freed by a is used again along with its number, while b keeps its own slot, number
    // and depth.
    ASSERT_EQ(m_Suite.New(&c, &rect, 8), 0);
    EXPECT_EQ(static_cast<CPSChannelDesc*>(c)->m_nPort, firstNumber);
    int32_t depth = 0;
    EXPECT_EQ(m_Suite.GetDepth(b, 1, &depth), 0);
    EXPECT_EQ(depth, 16);
}

// The scratch channel holds 8 bits and the target 16, so samples are converted on the way in and
// out. The values are 8-bit ones scaled up, at most 35 × 7 = 245, so the trip loses nothing.
TEST_F(ChannelPortSuiteTest, ScratchChannelsKeepTheirSamplesAcrossDepths)
{
    Start(16);
    const VRect bounds{10, 10, 14, 14};
    PIChannelPort port = nullptr;
    ASSERT_EQ(m_Suite.New(&port, &bounds, 8), 0);
    // Written half outside: only the overlap is kept.
    std::vector<uint16_t> in(6 * 6);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = CPSChannelPortSuite::Sample8To16(uint32_t(i * 7));
    // Starts two rows and two columns before the channel. Channel sample 0, 0 is therefore source
    // sample 2, 2: index 14, made from 98.
    const VRect written{8, 8, 14, 14};
    const PixelMemoryDesc source{in.data(), 6 * 16, 16, 0, 16};
    ASSERT_EQ(m_Suite.WritePixelsToBaseLevel(port, &written, &source), 0);
    std::vector<uint16_t> out(4 * 4, 1);
    const PixelMemoryDesc dest{out.data(), 4 * 16, 16, 0, 16};
    ASSERT_EQ(m_Suite.ReadPixelsFromLevel(port, 1, &bounds, &dest), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(out[size_t(y * 4 + x)], in[size_t((y + 2) * 6 + x + 2)]) << x << "," << y;
    // Scratch channels live in the suite, so neither the write nor the read asks the layer side.
    EXPECT_TRUE(m_Side.m_aRequests.empty());
}

TEST_F(ChannelPortSuiteTest, AScaledScratchReadBlendsItsSamples)
{
    Start();
    const VRect bounds{0, 0, 4, 4};
    PIChannelPort port = nullptr;
    ASSERT_EQ(m_Suite.New(&port, &bounds, 8), 0);
    // With one flat value the answer is 200 whatever the weights of the blend. Taking in zeros
    // from beyond the edge would make it lower.
    std::vector<uint8_t> in(16, 200);
    const PixelMemoryDesc source = Memory(in.data(), 4, 1, 8);
    ASSERT_EQ(m_Suite.WritePixelsToBaseLevel(port, &bounds, &source), 0);
    const PSScaling scaling{VRect{0, 0, 4, 4}, VRect{0, 0, 2, 2}};
    const VRect rect{0, 0, 2, 2};
    std::vector<uint8_t> out(4, 0);
    const PixelMemoryDesc dest = Memory(out.data(), 2, 1, 8);
    ASSERT_EQ(m_Suite.ReadScaledPixels(port, &rect, &scaling, &dest), 0);
    EXPECT_EQ(out, std::vector<uint8_t>(4, 200));
}

// Counts its calls in the int behind the reference and returns a number the tests can recognise as
// its own.
SPErr PortTestCountingOperation(PIChannelPort, PIChannelPort, PIChannelPort, void*, const VRect*, void* reference)
{
    ++*static_cast<int*>(reference);
    return 1234;
}

TEST_F(ChannelPortSuiteTest, HostOperations)
{
    Start();
    const VRect rect{0, 0, 3, 4};
    PIChannelPort scratch = nullptr;
    ASSERT_EQ(m_Suite.New(&scratch, &rect, 8), 0);
    // Reads the whole scratch channel back through its port, four samples in each of three rows.
    const auto readScratch = [&]
    {
        std::vector<uint8_t> out(12, 0);
        const PixelMemoryDesc dest = Memory(out.data(), 4, 1, 8);
        EXPECT_EQ(m_Suite.ReadPixelsFromLevel(scratch, 1, &rect, &dest), 0);
        return out;
    };
    std::vector<uint8_t> expected;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            expected.push_back(uint8_t(CPortLayerSide::Pattern(1, 0, x, y, 1)));

    // Under each of these names the scratch channel ends up with the unchanged samples of layer 1.
    for (const char* same : {kPIChannelOpMedian, "photoshop copy pixels", kPIChannelOpMinimum})
    {
        ASSERT_EQ(m_Suite.ApplyOperation(same, OtherLayerPort(), scratch, nullptr, nullptr, &rect), 0) << same;
        EXPECT_EQ(readScratch(), expected) << same;
    }
    // More than eight bits on purpose: an 8-bit channel keeps the low byte, 0xA7.
    int32_t value = 0x1A7;
    ASSERT_EQ(m_Suite.ApplyOperation(kPIChannelOpSetPixels, OtherLayerPort(), scratch, nullptr, &value, &rect), 0);
    EXPECT_EQ(readScratch(), std::vector<uint8_t>(12, 0xA7));
    // Without its value the fill is answered like an unknown name; a null name is a parameter
    // error instead.
    EXPECT_EQ(m_Suite.ApplyOperation(kPIChannelOpSetPixels, OtherLayerPort(), scratch, nullptr, nullptr, &rect),
              CPSChannelPortSuite::kUnknownOperation);
    EXPECT_EQ(m_Suite.ApplyOperation("No Such Operation", OtherLayerPort(), scratch, nullptr, &value, &rect),
              CPSChannelPortSuite::kUnknownOperation);
    EXPECT_EQ(m_Suite.ApplyOperation(nullptr, OtherLayerPort(), scratch, nullptr, &value, &rect),
              CPSChannelPortSuite::kParm);
}

TEST_F(ChannelPortSuiteTest, ARegisteredOperationWinsOverTheHostsOfThatName)
{
    Start();
    int calls = 0;
    ASSERT_EQ(m_Suite.AddOperation(kPIChannelOpMedian, PortTestCountingOperation, &calls), 0);
    const VRect rect{0, 0, 2, 2};
    // The null ports go straight through to the registered function, whose own result comes back
    // as the suite's.
    EXPECT_EQ(m_Suite.ApplyOperation(kPIChannelOpMedian, nullptr, nullptr, nullptr, nullptr, &rect), 1234);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(m_Side.m_aRequests.empty());
    Boolean flag = 0;
    ASSERT_EQ(m_Suite.AddOperation("Mine", PortTestCountingOperation, &calls), 0);
    EXPECT_EQ(m_Suite.SupportsOperation("Mine", &flag), 0);
    EXPECT_EQ(flag, 1);
    // The flag is still 1 from the call before, so the 0 has to be written.
    EXPECT_EQ(m_Suite.SupportsOperation("mine", &flag), 0);
    EXPECT_EQ(flag, 0) << "registered names are compared exactly";
    void* reference = nullptr;
    // Hands back the reference given at registration. With the entry gone the name means the
    // host's operation again, which cannot answer 1234.
    EXPECT_EQ(m_Suite.RemoveOperation(kPIChannelOpMedian, &reference), 0);
    EXPECT_EQ(reference, &calls);
    EXPECT_NE(m_Suite.ApplyOperation(kPIChannelOpMedian, nullptr, nullptr, nullptr, nullptr, &rect), 1234);
}

// Each sample moves by its weight out of 255: 100 + (200 − 100) × 128 / 255 is 150.2, so 150, and
// weight 64 gives 125. Weight 0 keeps the old sample and 255 takes the new one.
TEST_F(ChannelPortSuiteTest, AMaskMovesTheDestinationTowardTheResult)
{
    Start(8, 1);
    const VRect rect{0, 0, 2, 2};
    PIChannelPort scratch = nullptr, mask = nullptr;
    ASSERT_EQ(m_Suite.New(&scratch, &rect, 8), 0);
    ASSERT_EQ(m_Suite.New(&mask, &rect, 8), 0);
    std::vector<uint8_t> before{100, 100, 100, 100}, weights{0, 255, 128, 64};
    PixelMemoryDesc memory = Memory(before.data(), 2, 1, 8);
    ASSERT_EQ(m_Suite.WritePixelsToBaseLevel(scratch, &rect, &memory), 0);
    memory = Memory(weights.data(), 2, 1, 8);
    ASSERT_EQ(m_Suite.WritePixelsToBaseLevel(mask, &rect, &memory), 0);
    int32_t value = 200;
    ASSERT_EQ(m_Suite.ApplyOperation(kPIChannelOpSetPixels, scratch, scratch, mask, &value, &rect), 0);
    std::vector<uint8_t> out(4, 0);
    memory = Memory(out.data(), 2, 1, 8);
    ASSERT_EQ(m_Suite.ReadPixelsFromLevel(scratch, 1, &rect, &memory), 0);
    EXPECT_EQ(out, (std::vector<uint8_t>{100, 200, 150, 125}));
}
} // namespace
