#pragma once
// What the controls' tests share: the application double with the recording
// UI manager, a held clock, a window double whose backdrop holds the root a
// control binds to, and a target that records what controls tell it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AppDouble.h"
#include "CBackdrop.h"
#include "CNativePath.h"
#include "CWidgetConstructor.h"
#include "TextWidgetKinds.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCResourceIndex.h"
#include "CClockService.h"
#include "CFakeUIManager.h"
#include "CHeadlessClockService.h"
#include "CImage.h"
#include "CImage8.h"
#include "CRecordingModule.h"
#include "CScopedService.h"
#include "CWindowDouble.h"
#include "CWidget.h"
#include "gCPoint.h"

// A target that records each notification and answers from its table.
using CNotificationLog = CRecordingModule;

// The application double with the recording UI manager as its own and as
// the UI module; the clock stands still until a test moves it. The window
// double lies at (100, 50) on the desktop and holds a 300 × 200 backdrop
// with rollover tests on; the root (id 4242) lies at (20, 30), 60 × 40.
class CControlFixture : public ::testing::Test
{
protected:
    static constexpr int32_t kRootID = 4242;

    void SetUp() override
    {
        CWidget::ResetGestureState();
        app.m_pUIManager = &ui;
        window = new CWindowDouble;
        window->m_rcClientArea = gCRect(100, 50, 400, 250);
        backdrop = new CBackdrop;
        window->AttachBackdrop(backdrop, 0);
        CAppBase::m_pMainWnd = window;
        // Press loops run the application's heartbeat, whose rollover test
        // follows the scripted pointer.
        ASSERT_EQ(CAppBase::m_awndWindows.Add(window), 0);
        app.StartHeartbeat();
        ASSERT_EQ(backdrop->SetSize(300, 200, 0), 0);
        backdrop->CreationComplete();
        (void)backdrop->SetWidgetRolloverEnabled(1);
        root = new CWidget;
        root->SetResourceID(kRootID);
        (void)root->SetVisibility(1, 0);
        (void)root->SetPosition(20, 30, 0);
        (void)root->SetSize(60, 40, 0);
        (void)root->SetOpaqueThreshold(1);
        ASSERT_EQ(backdrop->AddChild(root, 0), 0);
    }
    void TearDown() override
    {
        while (CBackdrop::TopModal())
            (void)backdrop->EndModal();
        CAppBase::m_pMainWnd = nullptr;
        CAppBase::m_awndWindows.RemoveAll();
        delete window;
        CWidget::ResetGestureState();
    }

    // The controls under test come from a resource file's widgets: the
    // fixture's own root makes way, the widget kinds are known and the file
    // is the application's resources until CloseResourceFile.
    void UseResourceFile(const gCString& path)
    {
        ASSERT_EQ(backdrop->RemoveChild(root, 0), 0);
        root = nullptr;
        ASSERT_EQ(CWidgetConstructor::RegisterWidgetKinds(), 0);
        ASSERT_EQ(textwidgets::RegisterWidgetKinds(), 0);
        gCFRef ref(path);
        ASSERT_EQ(m_File.Open(&ref, 1), 0);
        ASSERT_EQ(m_Index.SetupIndex(&m_File), 0);
        app.SetResources(&m_File, &m_Index);
    }
    void UseResourceFile(const std::string& path)
    {
        gCString text;
        ASSERT_TRUE(CNativePath::ToString(path.data(), path.size(), text));
        UseResourceFile(text);
    }
    // After the fixture's tear-down, whose widgets may still read it.
    void CloseResourceFile()
    {
        app.SetResources(nullptr, nullptr);
        (void)m_File.Close();
    }

    // A desktop point inside the root, and one beside it.
    static gCPoint OverRoot() { return gCPoint(100 + 20 + 10, 50 + 30 + 10); }
    static gCPoint BesideRoot() { return gCPoint(100 + 200, 50 + 150); }
    // Puts the pointer there and lets the window find what lies under it.
    void PointAt(gCPoint desktop)
    {
        app.m_ptCursor = desktop;
        (void)backdrop->PassRolloverTest();
    }
    void Advance(uint64_t ms) { clock.AdvanceMilliSeconds(ms); }

    CAppDouble app;
    CFakeUIManager ui;
    CScopedUIModule m_Module{&ui};
    CHeadlessClockService clock{uint64_t(1) << 40};
    CScopedService<CClockService> m_InstallClock{&clock};
    CWindowDouble* window = nullptr;
    CBackdrop* backdrop = nullptr;
    CWidget* root = nullptr;
    // The resource file of UseResourceFile.
    gCFile m_File;
    gCResourceIndex m_Index;
    CNotificationLog target;
};

// An image of the size with every pixel set by the function (x, y) → value.
template <class TImage, class TFill> TImage* FilledImage(int32_t w, int32_t h, TFill fill)
{
    auto* image = new TImage;
    if (image->Create(w, h))
    {
        delete image;
        return nullptr;
    }
    void* pixels = nullptr;
    (void)image->Lock(pixels);
    const int32_t rowBytes = image->GetLockedRowBytes();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            auto* row = static_cast<unsigned char*>(pixels) + ptrdiff_t(y) * rowBytes;
            if constexpr (sizeof(fill(0, 0)) == 1)
                row[x] = fill(x, y);
            else
                reinterpret_cast<uint32_t*>(row)[x] = fill(x, y);
        }
    (void)image->Unlock();
    return image;
}
