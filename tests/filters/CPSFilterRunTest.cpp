/*
 * Runs filters through RunPluginFilterOnLayer with a plug-in that is a function of the test
 * itself. The fixture's loader hands out InProcessEntry under the name PluginMain; that function
 * records each selector and passes it, with the FilterRecord, to the behaviour the test installed.
 * A test sets the behaviour, calls Run, and then compares the result code, the selector order, the
 * layer's colours and the alerts. CPSFilter keeps its record and buffers in statics, so tests can
 * read them after a run, and what one run leaves there can reach the next.
 */
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CDlModuleLoaderService.h"
#include "CHeadlessModuleLoaderService.h"
#include "CModuleLoaderService.h"
#include "CPSFilter.h"
#include "CPluginFilterStartInfo.h"
#include "PiPLWriter.h"
#include "PluginFilterLayerRun.h"
#include "PluginTestSupport.h"

namespace
{
// A plug-in inside the test: each selector goes to the test's function,
// and the selectors are recorded in order.
struct SInProcess
{
    // May stay empty: the entry point then answers 0 to each selector and leaves the record as the
    // host filled it.
    std::function<int16_t(int16_t selector, FilterRecord* r)> behaviour;
    // Grows across runs, so a test that runs more than once clears it before the run it wants to
    // compare.
    std::vector<int16_t> selectors;
};
// The entry point is a plain function and cannot capture the test's state, so it finds the plug-in
// here. Set by the fixture's constructor, which allows one fixture alive at a time.
SInProcess* g_pPlugin = nullptr;

void InProcessEntry(int16_t selector, FilterRecord* r, intptr_t*, int16_t* result)
{
    // Recorded before the behaviour runs, so a selector that fails or cancels still shows in the
    // list.
    g_pPlugin->selectors.push_back(selector);
    *result = g_pPlugin->behaviour ? g_pPlugin->behaviour(selector, r) : 0;
}

// Key shared by the loader and the plug-in manager: the loader registers it with "/plugin.so"
// appended, the manager lists it bare. If the two differ, the run cannot find its module.
constexpr const char* kBundle = "/in-process/Test.plugin";

class FilterRunTest : public ::testing::Test, public PluginLayerFixture
{
protected:
    // A layer of 6 by 4 pixels, the only one, fits in a single 256-pixel tile, so one Continue can
    // cover it.
    FilterRunTest() : PluginLayerFixture(6, 4, 1)
    {
        g_pPlugin = &m_Plugin;
        // The loader deals in untyped symbol addresses, hence the cast. The name must equal
        // m_csEntryPoint below, or the lookup fails with 8.
        m_Loader.AddModule(std::string(kBundle) + "/plugin.so", {{"PluginMain", reinterpret_cast<void*>(&InProcessEntry)}});
        m_PluginManager.m_aBundles = {kBundle};
        m_Filter.m_nDLL = 0;
        m_Filter.m_csName = gCString("Test");
        m_Filter.m_csEntryPoint = gCString("PluginMain");
        Paint(0);
    }
    // Members are destroyed after this body, so the global lets go of m_Plugin while it still
    // exists.
    ~FilterRunTest() override { g_pPlugin = nullptr; }

    // With repeat 0 the run starts at Parameters; with 1 it skips that selector and reuses the
    // parameters of the run before.
    long Run(long repeat = 0)
    {
        CPluginFilterStartInfo start;
        start.m_nLayer = 0;
        start.m_nFilterID = m_Filter.m_nID;
        return RunPluginFilterOnLayer(m_Filter, start, repeat, m_PluginManager);
    }
    // Start asks for the whole image once, in and out, then stops.
    static int16_t OneTile(int16_t selector, FilterRecord* r)
    {
        if (selector == filterSelectorStart)
        {
            // Planes count from 0 and the upper bound is included, so 0 to 3 asks for four planes:
            // red, green, blue and transparency.
            r->inRect = r->outRect = r->filterRect;
            r->inLoPlane = r->outLoPlane = 0;
            r->inHiPlane = r->outHiPlane = 3;
        }
        // Empty rectangles are how a plug-in says it is done. Left as they were, they would ask
        // for the same tile again.
        if (selector == filterSelectorContinue)
            r->inRect = r->outRect = Rect16{};
        return 0;
    }

    SInProcess m_Plugin;
    // Declared before the scope that installs it, so on destruction the scope ends first, while
    // the loader is still alive.
    CHeadlessModuleLoaderService m_Loader;
    CScopedService<CModuleLoaderService> m_LoaderScope{&m_Loader};
    CPSFilter m_Filter;
};

constexpr int16_t kAll[] = {filterSelectorParameters, filterSelectorPrepare, filterSelectorStart,
                            filterSelectorContinue, filterSelectorFinish};
} // namespace

TEST_F(FilterRunTest, EmptyRectanglesAfterStartGoStraightToFinish)
{
    EXPECT_EQ(Run(), 0);
    // Selectors by number: 1 Parameters, 2 Prepare, 3 Start, 4 Continue, 5 Finish. With no
    // behaviour the rectangles stay empty, so 4 is missing.
    EXPECT_EQ(m_Plugin.selectors, (std::vector<int16_t>{1, 2, 3, 5}));
    EXPECT_EQ(m_Loader.OpenCount(), 0);
    // The record as the plug-in found it.
    const FilterRecord& r = CPSFilter::m_sFRec;
    EXPECT_EQ(r.serialNumber, PI_CODE('S', 'l', 'v', 'D'));
    EXPECT_EQ(r.imageSize.h, 6);
    EXPECT_EQ(r.imageSize.v, 4);
    EXPECT_EQ(r.planes, 4); // RGB and transparency: case 4 by default
    EXPECT_EQ(r.filterCase, 4);
    EXPECT_EQ(r.imageMode, plugInModeRGBColor);
    // Resolution is 16.16 fixed point: 72 pixels per inch sits in the upper 16 bits.
    EXPECT_EQ(r.imageHRes, 72 << 16);
    EXPECT_EQ(r.inTileWidth, 256);
    EXPECT_EQ(r.hostSig, PIVendor8BIM);
}

TEST_F(FilterRunTest, MaxSpaceIsComputedWithoutOverflowAndClamped)
{
    int32_t seen = 0;
    m_Plugin.behaviour = [&](int16_t selector, FilterRecord* r) -> int16_t {
        if (selector == filterSelectorStart)
            seen = r->maxSpace;
        // Only 15 bytes remain between this value and 0x7FFFFFFF. It is set in Prepare and read
        // back in Start because the host works out maxSpace between the two.
        if (selector == filterSelectorPrepare)
            r->bufferSpace = 0x7FFFFFF0; // with the image's share, past 32 bits
        return 0;
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(seen, 0x7FFFFFFF);
}

TEST_F(FilterRunTest, PlanesBeyondTheTargetEndTheLoopWithSixAndStillFinish)
{
    m_Plugin.behaviour = [](int16_t selector, FilterRecord* r) -> int16_t {
        (void)OneTile(selector, r);
        // The target's planes are 0 to 3, so 4 asks for a fifth. The request is refused before
        // Continue, yet Finish is still sent because Start itself returned 0.
        if (selector == filterSelectorStart)
            r->inHiPlane = 4;
        return 0;
    };
    const std::vector<uint32_t> before = Colours(0);
    EXPECT_EQ(Run(), 6);
    EXPECT_EQ(m_Plugin.selectors, (std::vector<int16_t>{1, 2, 3, 5}));
    EXPECT_EQ(Colours(0), before);
    ASSERT_EQ(m_Alerts.Shown().size(), 1u);
}

TEST_F(FilterRunTest, HalfTheInputRateReadsTwiceTheAreaIntoABufferOfInRectsSize)
{
    std::vector<int32_t> seen;
    m_Plugin.behaviour = [&](int16_t selector, FilterRecord* r) -> int16_t {
        if (selector == filterSelectorStart)
        {
            // Rates are 16.16 fixed point too, so 0x8000 is one half.
            r->inputRate = 0x8000;
            // Order is top, left, bottom, right: 2 rows of 3 columns.
            r->inRect = Rect16{0, 0, 2, 3};
            r->inLoPlane = 0;
            r->inHiPlane = 3;
        }
        if (selector == filterSelectorContinue)
        {
            // The buffer is looked at during Continue, while the plug-in would use it. Four planes
            // of one byte give 4 bytes a column, and 3 columns give 12 a row.
            seen = {CPSFilter::m_InputBuffer.m_nWidth, CPSFilter::m_InputBuffer.m_nHeight, r->inRowBytes,
                    r->inColumnBytes};
            // outRect was never set and is still empty, so clearing inRect alone ends the loop.
            r->inRect = Rect16{};
        }
        return 0;
    };
    EXPECT_EQ(Run(), 0);
    // A buffer of inRect's size, 3 × 2 samples of four planes.
    EXPECT_EQ(seen, (std::vector<int32_t>{3, 2, 12, 4}));
    // Read from inRect at half the rate, 1.5 rounded away from zero: (0, 0)
    // to (2, 1) of the document.
    EXPECT_EQ(m_PluginManager.m_aExchangeRects, (std::vector<gCRect>{gCRect(0, 0, 2, 1)}));
}

TEST_F(FilterRunTest, ARepeatSkipsParametersAndHandsBackThePreviousOnes)
{
    Handle given = nullptr;
    std::vector<Handle> found;
    m_Plugin.behaviour = [&](int16_t selector, FilterRecord* r) -> int16_t {
        if (selector == filterSelectorParameters)
        {
            // Noted before the plug-in stores its own handle, so this is what the host offered:
            // null on a fresh run.
            found.push_back(r->parameters);
            r->parameters = r->handleProcs->newProc(4);
            std::memcpy(*r->parameters, "prm1", 4);
            given = r->parameters;
        }
        if (selector == filterSelectorStart)
            found.push_back(r->parameters);
        return 0;
    };
    ASSERT_EQ(Run(0), 0);
    m_Plugin.selectors.clear();
    ASSERT_EQ(Run(1), 0);
    EXPECT_EQ(m_Plugin.selectors, (std::vector<int16_t>{2, 3, 5}));
    // Two entries come from the first run, at Parameters and at Start, and one from the repeat's
    // Start. The repeat must offer the very same handle, with its four bytes intact.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], nullptr);
    EXPECT_EQ(found[1], given);
    EXPECT_EQ(found[2], given);
    EXPECT_EQ(std::memcmp(*found[2], "prm1", 4), 0);
    // A run that is not a repeat starts without them.
    found.clear();
    ASSERT_EQ(Run(0), 0);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0], nullptr);
    // The last run stored a handle as well; the static state is emptied so that later tests do not
    // inherit it.
    CPSFilter::CleanGlobalBuffers();
}

TEST_F(FilterRunTest, OutcomesOfTheSelectorsResults)
{
    // Each case makes one selector answer with a result and lists the code Run returns, the number
    // of alerts and the selectors sent. A failure before or in Start ends the run there; after a
    // successful Start, Finish follows even when Continue fails. Cancelling, by userCanceledErr or
    // by a plain 1, gives 4 without an alert. For example, -43 from Continue gives 16, one alert
    // and a closing 5.
    struct Case
    {
        const char* name;
        int16_t selector;
        int16_t result;
        long run;
        size_t reports;
        std::vector<int16_t> called;
    } cases[] = {
        {"parameters cancelled", filterSelectorParameters, userCanceledErr, 4, 0, {1}},
        {"parameters failed", filterSelectorParameters, paramErr, 6, 1, {1}},
        {"prepare cancelled by 1", filterSelectorPrepare, 1, 4, 0, {1, 2}},
        {"start out of memory", filterSelectorStart, memFullErr, 5, 1, {1, 2, 3}},
        {"continue failed", filterSelectorContinue, -43, 16, 1, {1, 2, 3, 4, 5}},
        {"continue cancelled", filterSelectorContinue, userCanceledErr, 4, 0, {1, 2, 3, 4, 5}},
        // Out of memory at the end is a failure, not a success.
        {"finish out of memory", filterSelectorFinish, memFullErr, 5, 1, {1, 2, 3, 4, 5}},
        {"finish cancelled by 1", filterSelectorFinish, 1, 4, 0, {1, 2, 3, 4, 5}},
    };
    const std::vector<uint32_t> before = Colours(0);
    for (const Case& c : cases)
    {
        m_Plugin.selectors.clear();
        m_Alerts.Clear();
        m_Plugin.behaviour = [&](int16_t selector, FilterRecord* r) -> int16_t {
            (void)OneTile(selector, r);
            if (selector == filterSelectorContinue)
                std::memset(r->outData, 0, 4); // a change that must not stay
            return selector == c.selector ? c.result : 0;
        };
        EXPECT_EQ(Run(), c.run) << c.name;
        EXPECT_EQ(m_Plugin.selectors, c.called) << c.name;
        EXPECT_EQ(m_Alerts.Shown().size(), c.reports) << c.name;
        // Holds for the Finish cases too: output already written in Continue is dropped if the
        // last selector fails.
        EXPECT_EQ(Colours(0), before) << c.name;
        EXPECT_EQ(m_Loader.OpenCount(), 0) << c.name;
    }
}

TEST_F(FilterRunTest, ThePluginsOwnTextFollowsTheMappedText)
{
    // A Pascal string: the first byte, 0x0B, is the length 11. T is no hex digit, so the escape
    // ends before it. Static, because the host reads the text after the behaviour has returned.
    static unsigned char text[] = "\x0BToo fancy!!";
    m_Plugin.behaviour = [](int16_t selector, FilterRecord* r) -> int16_t {
        r->errorString = text;
        return selector == filterSelectorPrepare ? int16_t(-50) : int16_t(0);
    };
    EXPECT_EQ(Run(), 6);
    ASSERT_EQ(m_Alerts.Shown().size(), 1u);
    const std::string shown = m_Alerts.Shown()[0].message.Ascii().c_str();
    EXPECT_NE(shown.find("\nToo fancy!!"), std::string::npos) << shown;
}

// A module that cannot be loaded gives 6, whether loading fails or the bundle is unknown; one that
// loads but lacks the entry point gives 8, and is closed again. None of these shows an alert or
// reaches a selector.
TEST_F(FilterRunTest, AMissingBundleOrEntryPoint)
{
    m_Loader.SetFailLoads(true);
    EXPECT_EQ(Run(), 6);
    m_Loader.SetFailLoads(false);
    m_PluginManager.m_aBundles = {"/nowhere/Gone.plugin"};
    EXPECT_EQ(Run(), 6);
    m_PluginManager.m_aBundles = {kBundle};
    m_Filter.m_csEntryPoint = gCString("NoSuchEntry");
    EXPECT_EQ(Run(), 8);
    EXPECT_TRUE(m_Alerts.Shown().empty());
    EXPECT_TRUE(m_Plugin.selectors.empty());
    EXPECT_EQ(m_Loader.OpenCount(), 0);
}

TEST_F(FilterRunTest, EscapeHeldDuringContinueCancelsTheRun)
{
    int tests = 0;
    std::vector<int> answers;
    m_Plugin.behaviour = [&](int16_t selector, FilterRecord* r) -> int16_t {
        if (selector == filterSelectorStart)
            return OneTile(selector, r);
        if (selector != filterSelectorContinue)
            return 0;
        std::memset(r->outData, 0, 4);
        // A long phase asking again and again; Escape goes down during it.
        for (int i = 0; i < 5; ++i)
        {
            // Each question gives the host its chance to notice the key, so the answer can change
            // within a single Continue.
            answers.push_back(r->abortProc());
            ++tests;
            if (answers.back())
                return userCanceledErr; // a well-behaved plug-in stops at once
        }
        return 0;
    };
    // The key goes down during the application's second idle step.
    int beats = 0;
    m_App.m_fnBeat = [&] {
        // Compared with == so that the key, character code 27, goes down once; nothing lifts it
        // again.
        if (++beats == 2)
            m_App.m_aKeysDown.insert(27);
    };
    const std::vector<uint32_t> before = Colours(0);
    m_PluginManager.m_aRequests.clear();
    EXPECT_EQ(Run(), 4);
    // The third answer is the first that is not 0, and the plug-in returns on it, so two of its
    // five questions are never asked.
    EXPECT_EQ(answers, (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(Colours(0), before);
    EXPECT_TRUE(m_Alerts.Shown().empty());
}

TEST_F(FilterRunTest, ProgressShowsOnlyWhenThePluginAsks)
{
    // The layer side may show progress of its own; the filter's carries
    // the filter's name.
    auto filterProgress = [&] {
        // Titles pile up over both runs of the test. The first must add none, so the 1 at the end
        // belongs to the second, whose two progress calls open one display.
        return std::count(m_App.m_aProgressTitles.begin(), m_App.m_aProgressTitles.end(), std::string("Test"));
    };
    m_Plugin.behaviour = OneTile;
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(filterProgress(), 0);
    m_Plugin.behaviour = [](int16_t selector, FilterRecord* r) -> int16_t {
        if (selector == filterSelectorContinue)
        {
            r->progressProc(1, 2);
            r->progressProc(2, 2);
        }
        return OneTile(selector, r);
    };
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(filterProgress(), 1);
}

TEST_F(FilterRunTest, ThePluginFindsEmptyScriptingParametersAndItsWritesAreDropped)
{
    // Starts with the opposite of what is expected in each field, so a step that is never reached
    // fails the test instead of passing unnoticed.
    struct
    {
        bool sawBlock = false;
        int16_t counts[2] = {};
        int16_t infos[2] = {};
        bool descriptorNull = false, openedNull = false, key = true, readRefused = false, valueKept = false;
        OSErr put = -1;
        bool closedNull = false;
    } seen;
    m_Plugin.behaviour = [&seen](int16_t selector, FilterRecord* r) -> int16_t {
        auto* params = static_cast<PIDescriptorParameters*>(r->descriptorParameters);
        // The block is examined at Parameters alone; the other selectors process one tile as
        // usual.
        if (selector != filterSelectorParameters || !params)
            return OneTile(selector, r);
        seen.sawBlock = params->descriptorParametersVersion == 0 && params->readDescriptorProcs &&
                        params->writeDescriptorProcs;
        if (!seen.sawBlock)
            return 0;
        ReadDescriptorProcs& in = *params->readDescriptorProcs;
        WriteDescriptorProcs& out = *params->writeDescriptorProcs;
        seen.counts[0] = in.numReadDescriptorProcs;
        seen.counts[1] = out.numWriteDescriptorProcs;
        seen.infos[0] = params->playInfo;
        seen.infos[1] = params->recordInfo;
        seen.descriptorNull = params->descriptor == nullptr;
        // The usual reading loop of a plug-in, then a value asked for anyway.
        DescriptorKeyID keys[] = {PI_CODE('A', 'm', 'n', 't'), 0};
        PIReadDescriptor token = in.openReadDescriptorProc(params->descriptor, keys);
        seen.openedNull = token == nullptr;
        DescriptorKeyID key = 7;
        DescriptorTypeID type = 7;
        int32_t flags = 7;
        // An answer of 0 ends a plug-in's reading loop before its first key.
        seen.key = in.getKeyProc(token, &key, &type, &flags) != 0;
        int32_t amount = 42;
        // The refusal must leave the 42 alone, so that a plug-in ignoring the error keeps its
        // default.
        seen.readRefused = in.getIntegerProc(token, &amount) != noErr;
        seen.valueKept = amount == 42;
        (void)in.closeReadDescriptorProc(token);
        // Recording its parameters: nothing comes back, not even garbage.
        PIWriteDescriptor writer = out.openWriteDescriptorProc();
        seen.put = out.putIntegerProc(writer, keys[0], 5);
        // Starts as a non-null address, so a null afterwards proves that closing wrote it.
        PIDescriptorHandle made = reinterpret_cast<PIDescriptorHandle>(&seen);
        (void)out.closeWriteDescriptorProc(writer, &made);
        seen.closedNull = made == nullptr;
        params->descriptor = made;
        // A plug-in that leaves something behind does not reach the next run.
        params->descriptor = reinterpret_cast<PIDescriptorHandle>(&seen);
        return 0;
    };
    EXPECT_EQ(Run(), 0);
    ASSERT_TRUE(seen.sawBlock);
    EXPECT_EQ(seen.counts[0], 18);
    EXPECT_EQ(seen.counts[1], 14);
    EXPECT_EQ(seen.infos[0], 1);
    EXPECT_EQ(seen.infos[1], 1);
    EXPECT_TRUE(seen.descriptorNull);
    EXPECT_TRUE(seen.openedNull);
    EXPECT_FALSE(seen.key);
    EXPECT_TRUE(seen.readRefused);
    EXPECT_TRUE(seen.valueKept);
    EXPECT_EQ(seen.put, noErr);
    EXPECT_TRUE(seen.closedNull);

    // Brings back the failing defaults. The first run left a non-null descriptor behind, so a null
    // now shows that the host set the block up afresh.
    seen = {};
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(seen.descriptorNull);
}
