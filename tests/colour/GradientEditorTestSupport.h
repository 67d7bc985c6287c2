#pragma once
// What the gradient editor's tests share: a backbone whose gradient manager
// answers the current gradient and whose colour record answers both
// interface colours, the editor and the gradient control on the built
// resources, and presses driven through the scripted pointer.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CCoWidget.h"
#include "CHeadlessAlertService.h"
#include "CScopedService.h"
#include "CTempFolder.h"
#include "CGradientManager.h"
#include "CQK4GradientControl.h"
#include "CQK4GradientPane.h"
#include "CQK4GradientPoint.h"
#include "ColourPickerTestSupport.h"
#include "GradientTestSupport.h"

namespace gradienteditortest
{
using CQKGradient = CGradientManager::CQKGradient;
using colourtest::At;

// Texts of the tree as UTF-8 (the editor's names are ASCII).
inline std::string Narrow(const gCString& text)
{
    std::string out;
    for (long k = 0; k < text.GetLength(); ++k)
        out += text[k] < 0x80 ? char(text[k]) : '?';
    return out;
}

// The colour backbone with a gradient manager behind the current gradient,
// the secondary colour's pixel, and the secondary colours set.
class CEditorBackbone : public colourtest::CColourBackbone
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        void* at = reinterpret_cast<void*>(intptr_t(value));
        switch (id)
        {
        case msgCurrentGradient:
            if (flag)
                ++m_nGradientSets;
            return m_Manager.ProcessData(id, data, value, flag);
        case msgSecondaryColourPixel:
            if (at && !flag)
                *static_cast<CPixel*>(at) = CPixel(0xFF000000u | (m_State.m_colSecondary.Pixel().Value() & 0xFFFFFFu));
            return 0;
        case msgSecondaryColourRGB:
            if (at && flag)
            {
                const float* rgb = static_cast<const float*>(at);
                m_State.m_colSecondary.SetRGB(rgb[0], rgb[1], rgb[2]);
                ++m_nSecondarySets;
            }
            return 0;
        default:
            return CColourBackbone::ProcessData(id, data, value, flag);
        }
    }
    CGradientManager m_Manager;
    long m_nGradientSets = 0;
    long m_nSecondarySets = 0;
};

// The editor, reaching the test's gradient manager for its files.
class CTestGradientPane : public CQK4GradientPane
{
public:
    explicit CTestGradientPane(CGradientManager* manager) : m_pManager(manager) {}
    CGradientManager* GradientManager() const override { return m_pManager; }
    CGradientManager* m_pManager;
};

class CTestGradientControl : public CQK4GradientControl
{
public:
    explicit CTestGradientControl(CGradientManager* manager) : m_pManager(manager) {}
    CGradientManager* GradientManager() const override { return m_pManager; }
    CGradientManager* m_pManager;
};

class CGradientEditorFixture : public colourtest::CColourPaneFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(colourtest::CColourPaneFixture::SetUp());
        backbone.m_pForward = &editor;
        editor.m_State.m_colMain.SetRGB(1.0f, 0.0f, 0.0f);
        editor.m_State.m_colSecondary.SetRGB(0.0f, 0.0f, 1.0f);
        m_Dir = std::filesystem::temp_directory_path() / ("gradient-editor-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_Dir);
        std::filesystem::create_directories(m_Dir);
    }
    // The editor goes to the UI manager once hidden, as the program's
    // does: what the test made and did not hide is handed over at its end.
    void TearDown() override
    {
        for (CQK3PaneFace* pane : m_aMade)
            (void)toolUI.RemovePanel(pane);
        toolUI.DeleteRemovedPanels();
        std::error_code error;
        std::filesystem::remove_all(m_Dir, error);
        colourtest::CColourPaneFixture::TearDown();
    }

    // The editor shown on the gradient (the current one for null).
    CTestGradientPane* Open(const CQKGradient* gradient = nullptr)
    {
        auto* pane = new CTestGradientPane(&editor.m_Manager);
        m_aMade.push_back(pane);
        EXPECT_EQ(pane->SetupRoot(&target, parent, 0), 0);
        EXPECT_EQ(pane->Show(0, 0, At(gradient), &target), 0);
        return pane;
    }

    // The point of a strip (local x, the strip's middle) on the desktop.
    static gCPoint OnStrip(CWidget* strip, long x)
    {
        gCPoint at(int32_t(x), int32_t(strip->Height() / 2));
        strip->LocalToDesktop(at);
        return at;
    }
    // A press on the editor point's widget, the pointer then moving through
    // the strip's local x positions and the button let go after the last.
    void Drag(CQK4GradientPoint* point, std::initializer_list<long> xs, gCPoint grip = gCPoint(2, 2))
    {
        CWidget* widget = point->RootWidget();
        CWidget* strip = widget->Parent();
        gCPoint start = grip;
        widget->LocalToDesktop(start);
        app.m_ptCursor = start;
        app.m_fLButtonDown = 1;
        app.m_aScript.clear();
        for (long x : xs)
            app.m_aScript.push_back(OnStrip(strip, x));
        CWidget* handled = nullptr;
        if (point->Kind() == CQK4GradientPoint::kCentreHandle)
            (void)CQK4GradientPoint::CentreRootButton(point, widget, handled, grip);
        else
            (void)CQK4GradientPoint::RootButton(point, widget, handled, grip);
    }
    // A key as the dialog's transform widget takes it.
    static long Key(CQK4GradientPane* pane, uint32_t key)
    {
        CWidget* handled = nullptr;
        return CQK3ControlPane::RootKey(pane, nullptr, handled, key);
    }
    // The positions of the working gradient's colour or alpha points.
    static std::vector<float> Positions(const CQKGradient& g, bool alpha = false)
    {
        std::vector<float> out;
        const long n = alpha ? g.m_aAlphaPoints.GetSize() : g.m_aColourPoints.GetSize();
        for (long k = 0; k < n; ++k)
            out.push_back(alpha ? g.m_aAlphaPoints[k].m_rPosition : g.m_aColourPoints[k].m_rPosition);
        return out;
    }
    static uint32_t Colour(CWidget* widget)
    {
        auto* coloured = dynamic_cast<CCoWidget*>(widget);
        return coloured ? coloured->GetClientColour().Value() : 0;
    }
    uint32_t SampleColour(CQK4GradientPane* pane, int32_t id) const { return Colour(pane->Contents()->FindByID(uint32_t(id))); }

    // The last alert's text; empty when none showed.
    std::string LastAlert() const { return m_Alerts.Shown().empty() ? std::string() : Narrow(m_Alerts.Shown().back().message); }

    CEditorBackbone editor;
    CHeadlessAlertService m_Alerts;
    CScopedService<CAlertService> m_InstallAlerts{&m_Alerts};
    std::vector<CQK3PaneFace*> m_aMade;
    std::filesystem::path m_Dir;
};
} // namespace gradienteditortest
