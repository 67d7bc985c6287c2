#pragma once
// The main window's backdrop loaded from the built resources, in a window
// without a window system, with a recording backbone and the start-up's UI
// manager, for the tests of the backdrop, its keys and the splash.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "CFakeBackbone.h"
#include "CRecordingModule.h"
#include "CShortcutManagerBase.h"
#include "CStartupUIManager.h"
#include "CVTLAppTestSupport.h"
#include "CVTLBackdrop.h"
#include "CWidgetConstructor.h"
#include "CWindowDouble.h"
#include "TextWidgetKinds.h"
#include "gCStringTable.h"

namespace appcoretest
{
// The backdrop with its operating-system pieces scripted: the queued
// key-downs are the test's list (front first), and stopping voice notes is
// counted.
class CTestBackdrop : public CVTLBackdrop
{
public:
    std::deque<std::u16string> m_aQueuedKeys;
    bool m_fUseQueue = false;
    int m_nVoiceStops = 0;
    bool m_fModifier = false;

protected:
    bool PeekQueuedKeyDown(std::u16string& keys) override
    {
        if (!m_fUseQueue)
            return CVTLBackdrop::PeekQueuedKeyDown(keys);
        if (m_aQueuedKeys.empty())
            return false;
        keys = m_aQueuedKeys.front();
        return true;
    }
    void DropQueuedKeyDown() override
    {
        if (!m_fUseQueue)
            return CVTLBackdrop::DropQueuedKeyDown();
        m_aQueuedKeys.pop_front();
    }
    bool KeyDownQueued(uint32_t first, uint32_t second) override
    {
        if (!m_fUseQueue)
            return CVTLBackdrop::KeyDownQueued(first, second);
        for (const std::u16string& keys : m_aQueuedKeys)
            for (char16_t unit : keys)
            {
                const uint32_t key = CShortcutManagerBase::OSKeyToFenwixKey(unit);
                if (key == first || key == second)
                    return true;
            }
        return false;
    }
    void StopVoiceNotes() override
    {
        ++m_nVoiceStops;
        CVTLBackdrop::StopVoiceNotes();
    }
    bool ModifierDown() override { return m_fModifier; }
};

// The start-up's UI manager recording the ids of the messages it is sent.
class CRecordingStartupUI : public CStartupUIManager
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        m_aIds.push_back(id);
        return CStartupUIManager::ProcessData(id, data, value, flag);
    }
    std::vector<uint32_t> m_aIds;
};

// The system key character of a function key F1 .. F20.
inline char16_t FunctionKey(int n)
{
    return char16_t(0xF704 + (n - 1));
}
// The framework's code of a function key.
inline uint32_t FenwixF(int n)
{
    return uint32_t(-249 + n);
}

class CBackdropTest : public CVTLAppTest
{
protected:
    void SetUp() override
    {
        CVTLAppTest::SetUp();
        m_pApp = std::make_unique<CTestApp>();
        ASSERT_EQ(m_pApp->InitResFile(), 0);
        ASSERT_EQ(CWidgetConstructor::RegisterWidgetKinds(), 0);
        ASSERT_EQ(textwidgets::RegisterWidgetKinds(), 0);
        m_pBackdrop = new CTestBackdrop;
        ASSERT_EQ(m_pBackdrop->GetFromRes(gCString(u"Pigmora"), m_pApp->GetResourceFile(), m_pApp->GetResourceIndex()),
                  0);
        m_pWindow = new CWindowDouble;
        (void)m_pWindow->AttachBackdrop(m_pBackdrop, 0);
        m_pWindow->m_fFullScreen = 0;
        CAppBase::m_pMainWnd = m_pWindow;
        m_UI.SetBackdrop(m_pBackdrop);
    }
    void TearDown() override
    {
        // The window takes its backdrop with it.
        m_pApp.reset();
        CVTLAppTest::TearDown();
    }
    // The interface set up in a window of the size.
    void SetUpInterface(long width = 800, long height = 600)
    {
        ASSERT_EQ(m_pBackdrop->SetupInterface(), 0);
        ASSERT_EQ(m_pBackdrop->SetSize(width, height, 0), 0);
        m_pBackdrop->CreationComplete();
    }
    // Replaces the text of an application string ("%%" makes it missing).
    void SetString(uint32_t id, const char16_t* text)
    {
        ASSERT_EQ(m_pApp->GetStringTable()->ChangeEntry(id, gCString(text)), 0);
    }

    std::unique_ptr<CTestApp> m_pApp;
    CTestBackdrop* m_pBackdrop = nullptr;
    CWindowDouble* m_pWindow = nullptr;
    CFakeBackbone m_Spine;
    CRecordingStartupUI m_UI;
    CScopedBackboneModule m_InstallSpine{&m_Spine};
    CScopedUIModule m_InstallUI{&m_UI};
};
} // namespace appcoretest
