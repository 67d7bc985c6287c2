// A canvas preset applied to an open painting through the manager, on the
// real canvas, layer manager and renderer offscreen: the rendered paper
// takes the preset's colour, grain and shine.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "CHeadlessAlertService.h"
#include "CImNav8.h"
#include "CImage8.h"
#include "CQK3CanvasPreset.h"
#include "CQK3CanvasPresetManager.h"
#include "CQtImageCodecService.h"
#include "CScopedService.h"
#include "CTempFolder.h"
#include "CVTLUndoManager.h"
#include "RendererTestSupport.h"
#include "gCFRef.h"
#include "gCFTypeList.h"
#include "gCFolderRef.h"
#include "gCStringTable.h"

namespace
{
// Renders a small lit painting before and after a canvas preset is applied and compares the
// pixels, so the checks cover the paper itself and not just its settings. SetUp installs the text
// table and opens a 48 by 32 painting. A test then writes preset files with PresetFile, hands them
// to m_Manager and takes pictures with Rendered, which Differing compares. The untouched paper has
// to be rendered before the first ActivatePreset, since it is the baseline for the applied one.
class CanvasPresetApplyTest : public CRendererTest
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_Strings.AddEntry(CQK3CanvasPreset::kHeaderTextID, gCString(u"Pigmora Canvas Preset"), gCString()),
                  0);
        app.SetStringTable(&m_Strings);
        ASSERT_EQ(gCFTypeList::InitOSImageTypeList(), 0);
        ASSERT_NO_FATAL_FAILURE(Project(48, 32));
        Add(0);
        // A lit paper, so that grain and shine show.
        renderer.m_fLightingEnabled = 1;
    }
    void TearDown() override
    {
        // The table is a member of this fixture and is destroyed before the inherited app, so the
        // app has to let go of it here.
        app.SetStringTable(nullptr);
        gCFTypeList::ClearOSImageTypeList();
    }

    // A preset file of that paper, with a grain of stripes four pixels
    // wide.
    gCFRef PresetFile(const std::string& name, uint32_t colour, float shine)
    {
        auto grain = std::make_unique<CImage8>(16, 16);
        CImNav8 nav(grain.get());
        // All rows are alike: columns 0 to 3 hold 20, columns 4 to 7 hold 230, columns 8 to 11
        // hold 20 again, which makes upright stripes.
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x)
                nav.Row(y)[x] = (x / 4) % 2 ? 230 : 20;
        CQK3CanvasPreset preset;
        EXPECT_EQ(preset.SetGrainImage(static_cast<const CImage8*>(grain.get())), 0);
        CCanvasInfo& info = preset.CanvasInfo();
        info.m_pxPaperColour = CPixel(colour);
        info.m_rPaperShine = shine;
        info.m_rPaperTextureDepth = 1.0f;
        info.m_rPaperTextureScale = 0.5f;
        const gCFRef file(m_Temp.Path(name));
        EXPECT_EQ(preset.CreatePreset(file), 0);
        return file;
    }
    // Renders afresh on each call and returns the pixels row by row, so pixel (x, y) is entry y *
    // 48 + x of 1536.
    std::vector<uint32_t> Rendered()
    {
        EXPECT_EQ(RenderWhole(), 0);
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 48; ++x)
                pixels.push_back(uint32_t(At(x, y)));
        return pixels;
    }
    // Compares only up to the end of the shorter list, so a missing tail would go uncounted.
    static long Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
    {
        long count = 0;
        for (size_t k = 0; k < a.size() && k < b.size(); ++k)
            count += a[k] != b[k] ? 1 : 0;
        return count;
    }

    // Each service is declared before the scope that points at it, so the scope is destroyed first
    // and never outlives its service.
    CQtImageCodecService m_Codecs;
    CScopedService<CImageCodecService> m_InstallCodecs{&m_Codecs};
    CHeadlessAlertService m_Alerts;
    CScopedService<CAlertService> m_InstallAlerts{&m_Alerts};
    gCStringTable m_Strings;
    CTempFolder m_Temp;
    CQK3CanvasPresetManager m_Manager;
};

TEST_F(CanvasPresetApplyTest, ThePaintingsRenderedPaperTakesThePresetsColourGrainAndShine)
{
    const std::vector<uint32_t> plain = Rendered();
    EXPECT_EQ(std::set<uint32_t>(plain.begin(), plain.end()).size(), 1u) << "the plain white paper";

    const gCFRef blue = PresetFile("blue.canvaspreset", 0xFF3060C0u, 0.0f);
    EXPECT_EQ(m_Manager.ActivatePreset(&blue, -1), 0);
    // ActivatePreset answers 0 even when a preset cannot be applied and tells the user instead, so
    // the empty alert list is the real sign of success.
    EXPECT_TRUE(m_Alerts.Shown().empty());
    const std::vector<uint32_t> applied = Rendered();
    EXPECT_EQ(Differing(plain, applied), long(plain.size())) << "every pixel of the paper changed";
    // Blue: the blue channel above the red one everywhere.
    for (uint32_t pixel : applied)
        ASSERT_GT(pixel & 0xFF, (pixel >> 16) & 0xFF);
    // The grain's stripes: the paper is no longer one colour, and a pixel
    // differs from its neighbour four pixels on.
    long striped = 0;
    // Walks row 10, which starts at entry 480, and compares 44 pairs four pixels apart; more than
    // ten of them must differ.
    for (int32_t x = 0; x + 4 < 48; ++x)
        striped += applied[size_t(10 * 48 + x)] != applied[size_t(10 * 48 + x + 4)] ? 1 : 0;
    EXPECT_GT(striped, 10) << "the grain's stripes show";
    EXPECT_EQ(std::string(canvas.m_LayerManager.m_csCanvasPresetName.Ascii()),
              std::string(m_Temp.Path("blue.canvaspreset").Ascii()));

    // The same paper with shine renders otherwise.
    const gCFRef shiny = PresetFile("shiny.canvaspreset", 0xFF3060C0u, 1.0f);
    EXPECT_EQ(m_Manager.ActivatePreset(&shiny, -1), 0);
    EXPECT_FLOAT_EQ(canvas.m_LayerManager.m_rPaperShine, 1.0f);
    const std::vector<uint32_t> lit = Rendered();
    EXPECT_GT(Differing(applied, lit), 0) << "the shine shows on the rendered paper";
}

TEST_F(CanvasPresetApplyTest, AnAppliedPresetUndoesAndRedoesOnTheRenderedPaper)
{
    gCFolderRef scratch;
    ASSERT_EQ(scratch.SetReference(m_Temp.Path("scratch")), 0);
    backbone.m_ScratchDirectory = scratch;
    auto undo = std::make_unique<CVTLUndoManager>();
    backbone.m_pUndo = undo.get();
    ASSERT_EQ(undo->Initialise(48, 32, &canvas), 0);

    const std::vector<uint32_t> plain = Rendered();
    const gCFRef blue = PresetFile("blue.canvaspreset", 0xFF3060C0u, 0.0f);
    EXPECT_EQ(m_Manager.ActivatePreset(&blue, -1), 0);
    const std::vector<uint32_t> applied = Rendered();
    // If the preset changed nothing, the undo and redo comparisons below would pass without
    // proving anything.
    ASSERT_EQ(Differing(plain, applied), long(plain.size()));
    ASSERT_EQ(undo->CanUndo(), 1);
    // The second round shows that a redone preset can be undone again.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_EQ(undo->DoUndoRedo(1), 0);
        EXPECT_EQ(Differing(plain, Rendered()), 0) << "undo gives the plain paper back, grain and all";
        ASSERT_EQ(undo->DoUndoRedo(0), 0);
        EXPECT_EQ(Differing(applied, Rendered()), 0) << "redo applies the preset's paper again";
    }
    // The undo manager dies with this test while the backbone is inherited from the fixture, so
    // the pointer is cleared first.
    backbone.m_pUndo = nullptr;
}
} // namespace
