#pragma once
// What the pod tests share: the pane fixture with the twelve pods' widgets,
// their container (1280 × 800) in the main backdrop, the edge pictures and a
// pod icon in the test's resource file, the pods' label texts, a pod manager
// kept by the UI manager, and corner panels of the test's own that the UI
// manager makes on demand.
#include <memory>
#include <string>
#include <vector>

#include "CQK3Pod.h"
#include "CQK3PodManager.h"
#include "PaneTestSupport.h"
#include "gCStringTable.h"

namespace podtest
{
using panetest::CTestPane;

// The corner panels and a plain panel of the pods, as test panes: the tool
// picker 200 × 150, the colour picker 180 × 160, the menu bar 300 × 30,
// and the stencil panel.
constexpr int32_t kStencilPanel = 124000;

struct SPodSize
{
    int32_t m_nID;
    int32_t m_nWidth;
    int32_t m_nHeight;
};
// The pods as the shipped resources size them.
constexpr SPodSize kPodSizes[] = {
    {109025, 130, 34}, {109022, 130, 34}, {109020, 130, 34}, {109021, 130, 34},
    {109023, 120, 30}, {109037, 130, 34}, {109035, 130, 34}, {109032, 130, 34},
    {109030, 130, 34}, {109045, 120, 30}, {109036, 120, 30}, {109040, 90, 30},
};

inline std::string PodResources(int32_t leaveOut)
{
    const std::string images = std::string(PIGMORA_TEST_DATA) + "/../../resources/images/";
    std::string d = "imag 109057 \"Pod Edge\" \"" + images + "pod-edge.png\"\n"
                    "imag 109058 \"Pod Edge 30\" \"" + images + "pod-edge-30.png\"\n"
                    "imag 109050 \"Pod Icon Tool Settings\" \"" + images + "pod-icon-settings.png\"\n"
                    "imag 7390 \"Resource Icon\" \"" + images + "icon-ok.png\"\n"
                    "widget wdgt 109000 \"Pod Container\"\nint vsbl 1\nint lbdn 1\nint rbdn 1\n"
                    "real xsiz 1280\nreal ysiz 800\n"
                    "widget txwg 109013 \"Pod Label\"\ncolour colr 0xFF202024\nint vsbl 1\nint actv 0\n"
                    "real fpsz 12\nstring text \"Resource Label\"\n"
                    "widget mkwg 130303 \"Pod Icon\"\nstring imag \"Resource Icon\"\nint stim 1\nint vsbl 1\n"
                    "int actv 0\nreal xsiz 16\nreal ysiz 16\nreal xpos 6\nreal ypos 2\n";
    for (const SPodSize& pod : kPodSizes)
        if (pod.m_nID != leaveOut)
            d += "widget imwg " + std::to_string(pod.m_nID) + " \"Pod " + std::to_string(pod.m_nID) +
                 "\"\nint vsbl 1\nint opct 1\nint lbdn 1\nint rbdn 1\nreal xsiz " + std::to_string(pod.m_nWidth) +
                 "\nreal ysiz " + std::to_string(pod.m_nHeight) + "\nhier mkwg \"Pod Icon\" txwg \"Pod Label\"\n";
    // The pods' panels, as plain roots of their sizes.
    const SPodSize panels[] = {{109200, 200, 150}, {122300, 180, 160}, {109100, 300, 30}, {kStencilPanel, 120, 90}};
    for (const SPodSize& panel : panels)
        d += "widget wdgt " + std::to_string(panel.m_nID) + " \"Panel " + std::to_string(panel.m_nID) +
             "\"\nint vsbl 1\nreal xsiz " + std::to_string(panel.m_nWidth) + "\nreal ysiz " +
             std::to_string(panel.m_nHeight) + "\n";
    return d;
}

// Answers the backbone's questions the pods ask: the tool size, and takes
// the sizes the tool pod sets.
class CToolSizeBackbone : public gCCmdTarget
{
public:
    long ProcessData(uint32_t id, const void*, int64_t value, long flag) override
    {
        if (id == msgToolSize && !flag && value)
            *reinterpret_cast<float*>(intptr_t(value)) = m_rSize;
        if (id == msgToolProperty && flag && value)
        {
            const auto* setting = reinterpret_cast<const uint32_t*>(intptr_t(value));
            m_aSet.push_back({setting[0], *reinterpret_cast<const float*>(setting + 1)});
            return m_nRefuse;
        }
        return 0;
    }
    float m_rSize = 0.3f;
    long m_nRefuse = 0;
    std::vector<std::pair<uint32_t, float>> m_aSet;
};

class CPodFixture : public panetest::CPaneFixture
{
protected:
    // A pod whose widget the resource lacks, 0 for none.
    virtual int32_t LeftOut() const { return 0; }
    std::string Resources() const override { return panetest::Description() + PodResources(LeftOut()); }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(panetest::CPaneFixture::SetUp());
        // The window as large as the pods' container, so presses reach it.
        ASSERT_EQ(backdrop->SetSize(1280, 800, 0), 0);
        backbone.m_pForward = &sizes;
        for (const SPodSize& pod : kPodSizes)
            (void)strings.AddEntry(uint32_t(pod.m_nID), gCString(u"Pod"), gCString());
        app.SetStringTable(&strings);
        std::unique_ptr<CWidget> container(CWidget::CreateFromRes(CQK3PodManager::kContainerID, nullptr, nullptr));
        ASSERT_NE(container, nullptr);
        ASSERT_EQ(backdrop->AddChild(container.get(), 0), 0);
        m_pContainer = container.release();
        ui.m_pRoot = backdrop;
        CQK3UIManagerFace::RegisterPanelMaker(109200, &MakePanel<109200>);
        CQK3UIManagerFace::RegisterPanelMaker(122300, &MakePanel<122300>);
        CQK3UIManagerFace::RegisterPanelMaker(109100, &MakePanel<109100>);
        CQK3UIManagerFace::RegisterPanelMaker(kStencilPanel, &MakePanel<kStencilPanel>);
    }
    void TearDown() override
    {
        ui.DeleteRemovedPanels();
        // The panes the UI manager made go while the pods' manager and the
        // panel states are there to hear of it.
        for (long k = ui.PanelCount(); k-- > 0;)
            (void)ui.RemovePanel(ui.GetPanelFromArray(k));
        ui.DeleteRemovedPanels();
        CQK3UIManagerFace::ForgetMakers();
        app.SetStringTable(nullptr);
        panetest::CPaneFixture::TearDown();
    }

    template <int32_t Id> static CQK3PaneFace* MakePanel();

    // Makes and sets up the pod manager as the UI manager keeps it: its
    // set-up's answer.
    long SetUpPods()
    {
        auto pods = std::make_unique<CQK3PodManager>();
        m_pPods = pods.get();
        const long r = pods->SetupManager(backdrop);
        ui.AdoptManager(CQK3PodManager::kManagerKey, std::move(pods));
        return r;
    }
    CWidget* PodRoot(int32_t id) const
    {
        CQK3Pod* pod = m_pPods ? m_pPods->GetPod(id) : nullptr;
        return pod ? pod->Root() : nullptr;
    }
    gCRect PodRect(int32_t id) const
    {
        CWidget* root = PodRoot(id);
        return root ? root->ClientRect() : gCRect(-1, -1, -1, -1);
    }
    bool PodShows(int32_t id) const
    {
        CWidget* root = PodRoot(id);
        return root && root->Visible();
    }
    // The panel the UI manager made, or null.
    CQK3Pane* Panel(int32_t id) { return dynamic_cast<CQK3Pane*>(ui.GetPanel(id, nullptr, 0, nullptr)); }

    gCStringTable strings;
    CToolSizeBackbone sizes;
    CWidget* m_pContainer = nullptr;
    CQK3PodManager* m_pPods = nullptr;
};

// The test panes show at once, without fades.
class CPodPanel : public CTestPane
{
public:
    explicit CPodPanel(int32_t id) : CTestPane(id) { m_nPersistencyID = int32_t(CQK3PanelStateManager::GetPersistencyIDForPanelID(id)); }
};

template <int32_t Id> CQK3PaneFace* CPodFixture::MakePanel()
{
    return new CPodPanel(Id);
}
} // namespace podtest
