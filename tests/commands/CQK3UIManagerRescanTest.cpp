// The rescan of resource collections after files were added: each kind's
// collection reads its folders again and its pane, when it shows, is told.
#include <memory>
#include <string>
#include <vector>

#include "CFakePane.h"
#include "CGradientManagerFace.h"
#include "CQK3CanvasPresetManagerFace.h"
#include "CQK3CustomPickerManagerFace.h"
#include "CQK3FrisketManagerFace.h"
#include "CQK3PresetManagerFace.h"
#include "CQK4PatternManagerFace.h"
#include "CStickerManagerFace.h"
#include "CVTLBackbone.h"
#include "CommandTestSupport.h"
#include "MessageIds.h"

using namespace commandtest;

namespace
{
// What was rescanned and told, in order.
std::vector<std::string> g_aRescans;

std::string Hex(int64_t value)
{
    // A 64-bit value takes at most 16 hex digits plus the end mark, so 24 characters are enough. A
    // negative value shows its sign bits: int32_t(0xB2DFA074) prints as ffffffffb2dfa074, while an
    // unsigned id such as ff001160 stays short.
    char text[24];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

// This fake and those below write to the one shared list that the panes write to as well, so a
// test sees not only what was rescanned but also that the collection came before its pane.
class CSheets : public CStickerManagerFace
{
public:
    long RescanSheets() override
    {
        g_aRescans.push_back("sheets");
        return 0;
    }
};
class CRescannedPresets : public gCCmdTarget, public CQK3PresetManagerFace
{
public:
    long DoPresetPopupMenu() override { return 0; }
    // The command is logged along with the name, since the kind's second number has to reach the
    // manager unchanged.
    long RescanToolPresets(long command) override
    {
        g_aRescans.push_back("presets " + Hex(command));
        return 0;
    }
};
class CRescannedStencils : public gCCmdTarget, public CQK3FrisketManagerFace
{
public:
    long FirstUnmaskedPoint(CCanvas&, CTabletPoint&, long) override { return 0; }
    long PathUnmaskedPoints(CCanvas&, const gCRPoint&, gCArray<gCRPoint>&, long) override { return 0; }
    long RescanStencils() override
    {
        g_aRescans.push_back("stencils");
        return 0;
    }
};
class CRescannedPickers : public gCCmdTarget, public CQK3CustomPickerManagerFace
{
public:
    long RescanPickers() override
    {
        g_aRescans.push_back("pickers");
        return 0;
    }
};
// One manager serves two kinds: 7 reads the grains again and 8 the canvases. They log different
// words so that a mix-up shows; the other overrides do nothing.
class CRescannedCanvases : public gCCmdTarget, public CQK3CanvasPresetManagerFace
{
public:
    long AddPreset(long) override { return 0; }
    long LoadCanvasGrain(gCStream*) override { return 0; }
    const CQK3CanvasPreset* CurrentPreset() const override { return nullptr; }
    long DoCanvasPresetPopupMenu(long, gCCmdTarget*) override { return 0; }
    long ReadPresetFile(const gCFRef*, CQK3CanvasPreset*) override { return 0; }
    long RescanGrains() override
    {
        g_aRescans.push_back("grains");
        return 0;
    }
    long RescanCanvasPresets() override
    {
        g_aRescans.push_back("canvases");
        return 0;
    }
};
class CRescannedPatterns : public gCCmdTarget, public CQK4PatternManagerFace
{
public:
    long RescanPatterns() override
    {
        g_aRescans.push_back("patterns");
        return 0;
    }
};
class CRescannedGradients : public CGradientManagerFace
{
public:
    long RescanGradientFiles() override
    {
        g_aRescans.push_back("gradients");
        return 0;
    }
};

// A collection's pane: notes the messages it is sent.
class CCollectionPane : public CFakePane
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        // Only a message sent with the UI manager as its data and a flag of 1 is noted, so a wrong
        // sender or flag shows up as a missing entry.
        if (data == m_pUI && flag == 1)
            g_aRescans.push_back("pane " + std::to_string(m_nID) + " " + Hex(id) + " " + Hex(value));
        return 0;
    }
    static inline const void* m_pUI = nullptr;
};

// A maker is a plain function without arguments, so the panel id is built into its type and each
// id gets a function of its own.
template <int32_t Panel> CQK3PaneFace* MakeCollectionPane()
{
    CFakePane::s_nNextID = Panel;
    return new CCollectionPane;
}

class CRescanTest : public CCommandTest
{
protected:
    CRescanTest()
    {
        // The makers are registered for the whole process, so they are dropped both before and
        // after each test to keep other tests' panes out.
        CQK3UIManagerFace::ForgetMakers();
        CCollectionPane::m_pUI = &m_UI;
        // The sticker manager is reached through a backbone setting, while the five managers below
        // are adopted by the UI manager.
        m_Backbone.StoreSetting(msgStickerManager, static_cast<CStickerManagerFace*>(&m_Sheets));
        m_UI.AdoptManager(CQK3PresetManagerFace::kManagerKey, std::make_unique<CRescannedPresets>());
        m_UI.AdoptManager(CQK3FrisketManagerFace::kManagerKey, std::make_unique<CRescannedStencils>());
        m_UI.AdoptManager(CQK3CustomPickerManagerFace::kManagerKey, std::make_unique<CRescannedPickers>());
        m_UI.AdoptManager(CQK3CanvasPresetManagerFace::kManagerKey, std::make_unique<CRescannedCanvases>());
        m_UI.AdoptManager(CQK4PatternManagerFace::kManagerKey, std::make_unique<CRescannedPatterns>());
        CQK3UIManagerFace::RegisterPanelMaker(124100, &MakeCollectionPane<124100>);
        CQK3UIManagerFace::RegisterPanelMaker(112160, &MakeCollectionPane<112160>);
        CQK3UIManagerFace::RegisterPanelMaker(124000, &MakeCollectionPane<124000>);
        CQK3UIManagerFace::RegisterPanelMaker(124300, &MakeCollectionPane<124300>);
        CQK3UIManagerFace::RegisterPanelMaker(124400, &MakeCollectionPane<124400>);
        g_aRescans.clear();
    }
    ~CRescanTest() override { CQK3UIManagerFace::ForgetMakers(); }

    std::vector<std::string> Rescan(std::vector<gCPoint> points)
    {
        g_aRescans.clear();
        gCArray<gCPoint> kinds;
        for (const gCPoint& point : points)
            EXPECT_EQ(kinds.Add(point), 0);
        EXPECT_EQ(m_UI.RescanCollections(&kinds), 0);
        return g_aRescans;
    }
    // Opens every collection's pane, shown or hidden.
    void OpenPanes(long visible)
    {
        // Kinds 7 and 11 have no pane in this list, which is why their rows expect the rescan
        // alone.
        for (long id : {124100, 112160, 124000, 124300, 124400})
        {
            auto* pane = static_cast<CFakePane*>(m_UI.CreatePanel(id, &m_UI, nullptr));
            ASSERT_NE(pane, nullptr);
            pane->m_fVisible = visible;
        }
    }

    CSheets m_Sheets;
};
} // namespace

TEST_F(CRescanTest, EachKindRescansItsCollectionAndTellsItsPaneWhenItShows)
{
    // A kind is a point: x chooses the collection and y goes along with it. Only the presets row
    // uses y, and its command turns up twice, in the rescan and in the pane's message, which also
    // has an id of its own, ff00115f. The rows from 0 down name kinds that must do nothing.
    const struct
    {
        gCPoint kind;
        std::vector<std::string> done;
    } rows[] = {
        {gCPoint(1, 0), {"sheets", "pane 124100 ff001160 0"}},
        {gCPoint(2, int32_t(0xB2DFA074)), {"presets ffffffffb2dfa074", "pane 112160 ff00115f ffffffffb2dfa074"}},
        {gCPoint(3, 0), {"stencils", "pane 124000 ff001160 0"}},
        {gCPoint(6, 0), {"pickers", "pane 124300 ff001160 0"}},
        {gCPoint(7, 0), {"grains"}},
        {gCPoint(8, 0), {"canvases", "pane 124400 ff001160 0"}},
        {gCPoint(11, 0), {"patterns"}},
        {gCPoint(0, 0), {}},
        {gCPoint(4, 0), {}},
        {gCPoint(5, 0), {}},
        {gCPoint(9, 0), {}},
        {gCPoint(12, 0), {}},
        {gCPoint(-1, 0), {}},
    };
    OpenPanes(1);
    for (const auto& row : rows)
    {
        // The requests are emptied for each row, so the count below belongs to this kind alone.
        m_Backbone.m_aRequests.clear();
        EXPECT_EQ(Rescan({row.kind}), row.done) << "kind " << row.kind.x;
        // Only the sticker sheets' rescan is the backbone's news too.
        EXPECT_EQ(m_Backbone.CountOf(msgStickerSheetsRescanned), row.kind.x == 1 ? 1 : 0) << "kind " << row.kind.x;
    }
    // Several kinds, in the list's order.
    EXPECT_EQ(Rescan({gCPoint(11, 0), gCPoint(7, 0), gCPoint(1, 0)}),
              (std::vector<std::string>{"patterns", "grains", "sheets", "pane 124100 ff001160 0"}));
}

TEST_F(CRescanTest, AHiddenPaneIsNotToldAndAMissingManagerIsSkipped)
{
    // The panes exist but do not show, so the collections are still read again and no pane entry
    // follows.
    OpenPanes(0);
    EXPECT_EQ(Rescan({gCPoint(1, 0), gCPoint(3, 0), gCPoint(8, 0)}),
              (std::vector<std::string>{"sheets", "stencils", "canvases"}));
    // A painting program without a sticker manager rescans no sheets and
    // tells nobody.
    m_Backbone.StoreSetting(msgStickerManager, static_cast<CStickerManagerFace*>(nullptr));
    m_Backbone.m_aRequests.clear();
    // This manager has adopted nothing, so each listed kind finds its collection's manager absent;
    // the call must still return 0 and go through the whole list.
    CQK3UIManager bare;
    gCArray<gCPoint> kinds;
    for (long kind : {1, 2, 3, 6, 7, 8, 10, 11})
        ASSERT_EQ(kinds.Add(gCPoint(int32_t(kind), 0)), 0);
    g_aRescans.clear();
    EXPECT_EQ(bare.RescanCollections(&kinds), 0);
    EXPECT_TRUE(g_aRescans.empty());
    EXPECT_EQ(m_Backbone.CountOf(msgStickerSheetsRescanned), 0);
}

// The gradient files belong to the backbone's gradient manager.
TEST_F(CRescanTest, TheGradientFilesAreTheBackbonesGradientManagers)
{
    EXPECT_EQ(Rescan({gCPoint(10, 0)}), std::vector<std::string>{}) << "a backbone without a gradient manager";
    CVTLBackbone backbone;
    backbone.m_mgrGradient = std::make_unique<CRescannedGradients>();
    // It is declared after the backbone it installs, so it is destroyed first and the module never
    // refers to a backbone that is gone.
    CScopedBackboneModule install(&backbone);
    EXPECT_EQ(Rescan({gCPoint(10, 0)}), std::vector<std::string>{"gradients"});
}
