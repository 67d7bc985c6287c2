#pragma once
// What the command tests share: an application with the texts the UI
// manager shows and reads, a headless alert service that keeps what was
// shown, a recording backbone with a script manager, and a UI manager whose
// tiers answer the results the test chooses, recording what reached them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CAlertService.h"
#include "CFakeBackbone.h"
#include "CFakeScriptManager.h"
#include "CHeadlessAlertService.h"
#include "CQK3UIManager.h"
#include "CRecordingModule.h"
#include "CScopedService.h"
#include "CVTLApp.h"
#include "gCStringTable.h"

namespace commandtest
{
inline std::string Utf8(const gCString& text)
{
    std::string out;
    for (long k = 0; k < text.GetLength(); ++k)
        out += text[k] < 0x80 ? char(text[k]) : '?';
    return out;
}

// An address as a message's value, and back.
inline int64_t Address(const void* at)
{
    return int64_t(reinterpret_cast<intptr_t>(at));
}
template <class T> T* At(int64_t value)
{
    return reinterpret_cast<T*>(static_cast<intptr_t>(value));
}

inline gCString Text(const std::string& ascii)
{
    gCString text;
    for (char c : ascii)
        text += char16_t(static_cast<unsigned char>(c));
    return text;
}

// The application, its own string table holding the framework's code texts 1010001 to 1010031 as
// "code N", the texts of the results the tests choose, and the file names
// and failure texts of the command-name and menu files.
class CCommandApp : public CVTLApp
{
public:
    CCommandApp()
    {
        for (uint32_t code = 1; code <= 31; ++code)
            Add(1010000 + code, "code " + std::to_string(code));
        Add(32, "text thirty-two");
        Add(0xFFFFFFFBu, "text of minus five");
        Add(203, "Pigmora.gsf");
        Add(CQK3UIManager::kCommandNamesFileText, "Commands.gsf");
        Add(CQK3UIManager::kMenuFileText, "Menus.grf");
        Add(CQK3UIManager::kCommandNamesFailedText, "names failed");
        Add(CQK3UIManager::kMenusFailedText, "menus failed");
        m_pStringTable = &m_StringTable;
    }
    void Add(uint32_t id, const std::string& text)
    {
        (void)m_StringTable.RemoveEntry(id); // absent the first time
        EXPECT_EQ(m_StringTable.AddEntry(id, Text(text), gCString()), 0);
    }
    void Remove(uint32_t id) { EXPECT_EQ(m_StringTable.RemoveEntry(id), 0); }
    // The Shift key as the test holds it.
    long IsShiftKeyDown() const override { return m_fShiftDown; }
    long m_fShiftDown = 0;
};

// The tiers answer the result the test gives for an id (0 otherwise) and
// record (tier, id, value, target) of every call.
class CChosenResultsUI : public CQK3UIManager
{
public:
    struct SCall
    {
        int m_nTier;
        uint32_t m_nID;
        int64_t m_nValue;
        gCCmdTarget* m_pTarget;
    };
    long ExecuteTier1Command(uint32_t id, gCCmdTarget* target) override { return Call(1, id, 0, target); }
    long ExecuteTier2Command(uint32_t id, int64_t value, gCCmdTarget* target) override
    {
        return Call(2, id, value, target);
    }
    long ExecuteTier3Command(uint32_t id, int64_t value, gCCmdTarget* target) override
    {
        return Call(3, id, value, target);
    }

    std::vector<SCall> m_aCalls;
    long m_nResult = 0;

private:
    long Call(int tier, uint32_t id, int64_t value, gCCmdTarget* target)
    {
        m_aCalls.push_back({tier, id, value, target});
        return m_nResult;
    }
};

// The application, the alerts, and a recording backbone with an idle
// script manager, registered for each test; the UI manager is the test's.
class CCommandFixture : public ::testing::Test
{
protected:
    CCommandFixture() { m_Backbone.m_pScript = &m_Script; }

    // The messages shown, as text.
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> shown;
        for (const CHeadlessAlertService::SAlert& alert : m_Alerts.Shown())
            shown.push_back(Utf8(alert.message));
        return shown;
    }

    CCommandApp m_App;
    CHeadlessAlertService m_Alerts;
    CScopedService<CAlertService> m_InstallAlerts{&m_Alerts};
    CFakeScriptManager m_Script;
    CFakeBackbone m_Backbone;
    CScopedBackboneModule m_BackboneModule{&m_Backbone};
};

// The fixture with a UI manager whose tiers answer what the test chooses.
class CCommandTest : public CCommandFixture
{
protected:
    CChosenResultsUI m_UI;
};
} // namespace commandtest
