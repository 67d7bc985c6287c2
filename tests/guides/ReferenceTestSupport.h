#pragma once
// What the reference panel tests share: panels in palette windows of their
// own, built from the resources built beside the program, over a backbone
// that answers the current tool (and hands out a tool object the test
// gives), records the colours, removals and changes the panels send, and
// keeps a script manager that records while the test says so; pictures
// encoded as PNG in memory; and presses driven through a panel's window.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "CBackdrop.h"
#include "CCoWidget.h"
#include "CFakeBackbone.h"
#include "CFakeScriptManager.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CPaletteWindow.h"
#include "CQK2Reference.h"
#include "CQK3ReferenceManager.h"
#include "PodPaneTestSupport.h"
#include "gCImageIO.h"
#include "gCMemFile.h"

namespace reftest
{
inline int64_t At(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

// A picture whose pixel (x, y) is opaque with red x & 255, green y & 255
// and blue 77, except that columns from `clearFrom` on are transparent.
inline std::unique_ptr<CImage> Picture(int32_t w, int32_t h, int32_t clearFrom = INT32_MAX)
{
    auto image = std::make_unique<CImage>(w, h);
    CImNav nav(image.get());
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            nav.Row(y)[x] = x >= clearFrom ? CPixel(0u) : CPixel(255, uint32_t(x & 255), uint32_t(y & 255), 77);
    return image;
}

// The picture as a PNG file in memory, positioned at its start.
inline std::unique_ptr<gCMemFile> Png(int32_t w, int32_t h, int32_t clearFrom = INT32_MAX)
{
    auto image = Picture(w, h, clearFrom);
    auto file = std::make_unique<gCMemFile>();
    EXPECT_EQ(gCImageIO::WriteImage(*file, image.get(), gCString(u"PNG"), gCImageIO::m_sDefaultSaveParams), 0);
    EXPECT_EQ(file->Rewind(), 0);
    return file;
}

// The backbone's forward: the current tool's type and object.
class CToolAnswers : public podpanetest::CToolBackbone
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id == msgCurrentTool && value && !flag)
        {
            *reinterpret_cast<CToolBase**>(intptr_t(value)) = m_pTool;
            return 0;
        }
        if (id == msgSetCurrentColour && value)
        {
            const auto* rgb = reinterpret_cast<const float*>(intptr_t(value));
            m_aColours.push_back({rgb[0], rgb[1], rgb[2]});
            return 0;
        }
        return podpanetest::CToolBackbone::ProcessData(id, data, value, flag);
    }
    CToolBase* m_pTool = nullptr;
    std::vector<std::array<float, 3>> m_aColours;
};

class CReferenceFixture : public podpanetest::CBuiltPaneFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CBuiltPaneFixture::SetUp());
        answers.m_nTool = 4901;
        spine.m_pScript = &script;
        spine.m_pForward = &answers;
        m_Spine.emplace(&spine);
        toolUI.m_pReferences = &manager;
    }
    void TearDown() override
    {
        app.m_fnBeat = nullptr;
        app.SetTabletServices(nullptr);
        (void)manager.DeletePanels();
        m_aPanels.clear();
        toolUI.DeleteRemovedPanels();
        m_Spine.reset();
        CBuiltPaneFixture::TearDown();
    }

    // A panel in a window of its own, shown from a PNG of the size; null
    // (with a failure) when it does not show.
    CQK2Reference* Show(int32_t w, int32_t h, int32_t clearFrom = INT32_MAX)
    {
        auto png = Png(w, h, clearFrom);
        auto panel = std::make_unique<CQK2Reference>(gCString(u"Picture"));
        EXPECT_EQ(panel->SetupRoot(nullptr, nullptr, 0), 0);
        const long r = panel->Show(0, 1, At(png.get()), nullptr);
        EXPECT_EQ(r, 0);
        if (r)
            return nullptr;
        m_aPanels.push_back(std::move(panel));
        return m_aPanels.back().get();
    }
    // The panel untilted, its frame of the size.
    static void Untilt(CQK2Reference& panel, long frameW, long frameH)
    {
        panel.m_rRotation = 0.0f;
        ASSERT_EQ(panel.ApplyFrameSize(frameW, frameH), 0);
        ASSERT_EQ(panel.UpdateContainerSize(1), 0);
        ASSERT_EQ(panel.m_pFrame->Width(), frameW);
        ASSERT_EQ(panel.m_pFrame->Height(), frameH);
    }
    static CBackdrop* BackdropOf(CQK2Reference& panel)
    {
        return panel.PaletteWindow() ? dynamic_cast<CBackdrop*>(panel.PaletteWindow()->GetBackdrop()) : nullptr;
    }
    // A frame point on the desktop.
    static gCPoint Desktop(CQK2Reference& panel, gCPoint framePoint)
    {
        panel.m_pFrame->LocalToDesktop(framePoint);
        return framePoint;
    }
    // A press of the button at the desktop point through the panel's
    // window, the pointer then taken through the places with the keys
    // held; the buttons go up after the last.
    void Press(CQK2Reference& panel, gCPoint at, const std::vector<gCPoint>& path, std::set<uint32_t> keys = {},
               bool right = false)
    {
        CBackdrop* window = BackdropOf(panel);
        ASSERT_NE(window, nullptr);
        app.m_ptCursor = at;
        gCPoint local = at;
        window->DesktopToLocal(local);
        // The pointer rests at the press for the beat every press runs
        // first.
        app.m_aScript.assign(1, at);
        app.m_aScript.insert(app.m_aScript.end(), path.begin(), path.end());
        app.m_aKeysDown = keys;
        (right ? app.m_fRButtonDown : app.m_fLButtonDown) = 1;
        CWidget* handled = nullptr;
        if (right)
            (void)window->PassButtonDownR(handled, local);
        else
            (void)window->PassButtonDownL(handled, local);
        app.m_fLButtonDown = app.m_fRButtonDown = 0;
        app.m_aKeysDown.clear();
    }

    CQK3ReferenceManager manager;
    CToolAnswers answers;
    CFakeScriptManager script;
    CFakeBackbone spine;
    std::optional<CScopedBackboneModule> m_Spine;
    std::vector<std::unique_ptr<CQK2Reference>> m_aPanels;
};
} // namespace reftest
