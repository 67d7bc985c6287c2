// Filter runs of the plug-ins built beside the tests, loaded by the
// system's loader from their bundle folders.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CDlModuleLoaderService.h"
#include "CModuleLoaderService.h"
#include "CPSFilter.h"
#include "CPluginFilterStartInfo.h"
#include "CTempFolder.h"
#include "CVTLUndoManager.h"
#include "gCFolderRef.h"
#include "PiPLWriter.h"
#include "PluginFilterLayerRun.h"
#include "PluginTestSupport.h"

namespace
{
std::vector<unsigned char> ReadFile(const std::string& path)
{
    std::vector<unsigned char> bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    unsigned char block[4096];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0)
        bytes.insert(bytes.end(), block, block + n);
    std::fclose(file);
    return bytes;
}

class PluginRun : public PluginLayerFixture
{
public:
    PluginRun(int32_t width, int32_t height) : PluginLayerFixture(width, height, 1) {}

    // The filter of the named bundle, as the manager's scan makes it.
    long Load(const std::string& kind)
    {
        const std::string bundle = std::string(PIGMORA_TEST_PLUGIN_DIR) + "/" + kind + ".plugin";
        const std::vector<unsigned char> pipl = ReadFile(bundle + "/PiPL.bin");
        if (long r = m_Filter.FindResources(pipl.data(), pipl.size()))
            return r;
        m_Filter.m_csName = CPSFilter::GetResource(pipl.data(), pipl.size(), PiPLWriter::Code("name"));
        m_Filter.m_csEntryPoint = CPSFilter::GetResource(pipl.data(), pipl.size(), PiPLWriter::Code("mach"));
        m_PluginManager.m_aBundles = {bundle};
        m_Filter.m_nDLL = 0;
        return 0;
    }
    long Run()
    {
        CPluginFilterStartInfo start;
        start.m_nLayer = 0;
        start.m_nFilterID = m_Filter.m_nID;
        return RunPluginFilterOnLayer(m_Filter, start, 0, m_PluginManager);
    }

    CDlModuleLoaderService m_Loader;
    CScopedService<CModuleLoaderService> m_LoaderScope{&m_Loader};
    CPSFilter m_Filter;
};

struct SOutcome
{
    long result;
    bool changed;
    size_t reports;
};
} // namespace

TEST(PluginFilters, EachPluginsOutcomeOnASmallLayer)
{
    struct Case
    {
        const char* kind;
        SOutcome expected;
    } cases[] = {
        {"PassThrough", {0, false, 0}},
        {"Invert", {0, true, 0}},
        {"Throws", {1, false, 0}},
        {"Cancels", {4, false, 0}},
        // Refused before a pointer is handed out: nothing written, 6.
        {"OutOfBounds", {6, false, 1}},
        // Reads through its port and leaves the layer as it was.
        {"Channels", {0, false, 0}},
    };
    for (const Case& c : cases)
    {
        // Two tiles across and down, so that the throwing one throws on its
        // second.
        PluginRun run(300, 260);
        run.Paint(0);
        const std::vector<uint32_t> before = run.Colours(0);
        ASSERT_EQ(run.Load(c.kind), 0) << c.kind;
        const long result = run.Run();
        EXPECT_EQ(result, c.expected.result) << c.kind;
        EXPECT_EQ(run.Colours(0) != before, c.expected.changed) << c.kind;
        EXPECT_EQ(run.m_Alerts.Shown().size(), c.expected.reports) << c.kind;
    }
}

TEST(PluginFilters, InvertOnALargeLayerInvertsEveryColourAndUndoBringsItBack)
{
    PluginRun run(4000, 3000);
    // The real history, keeping its records in a scratch folder.
    CTempFolder folder;
    gCFolderRef scratch;
    ASSERT_EQ(scratch.SetReference(folder.Path("scratch")), 0);
    run.m_Backbone.m_ScratchDirectory = scratch;
    CVTLUndoManager undo;
    run.m_Backbone.m_pUndo = &undo;
    ASSERT_EQ(undo.Initialise(4000, 3000, &run.m_Canvas), 0);

    run.Paint(0);
    const std::vector<uint32_t> before = run.Colours(0);
    ASSERT_EQ(run.Load("Invert"), 0);
    ASSERT_EQ(run.Run(), 0);
    const std::vector<uint32_t> after = run.Colours(0);
    ASSERT_EQ(after.size(), before.size());
    size_t wrong = 0;
    for (size_t i = 0; i < after.size(); ++i)
        wrong += after[i] != (before[i] ^ 0x00FFFFFFu) ? 1 : 0;
    EXPECT_EQ(wrong, 0u);

    // One undo step, as the Undo command takes it.
    ASSERT_TRUE(undo.CanUndo());
    ASSERT_EQ(undo.DoUndoRedo(1), 0);
    EXPECT_TRUE(run.Colours(0) == before);
}

TEST(PluginFilters, PassThroughLeavesALayerWithTransparencyByteIdentical)
{
    PluginRun run(300, 260);
    run.Paint(0);
    // Some cells half or fully transparent.
    CPaintCellNav nav(&run.PaintLayer(0)->PaintCellMap(), nullptr);
    for (int32_t x = 0; x < 300; x += 7)
    {
        CPaintCell cell;
        cell.m_pxColour = CPixel(uint32_t(x & 1 ? 0x80402010u : 0u));
        nav.SetRandomCell(x, x % 260, &cell);
    }
    const std::vector<uint32_t> before = run.Colours(0);
    ASSERT_EQ(run.Load("PassThrough"), 0);
    ASSERT_EQ(run.Run(), 0);
    EXPECT_EQ(run.Colours(0), before);
}
