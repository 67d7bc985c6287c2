#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CAlertService.h"
#include "CClockService.h"
#include "CFakeUIManager.h"
#include "CHeadlessAlertService.h"
#include "CHeadlessClockService.h"
#include "CRecordingModule.h"
#include "CScopedService.h"
#include "CScriptManager.h"
#include "CShippedStringsApp.h"

// A script manager whose statement interpreter knows two lines, enough to
// drive playback: "Wait: <seconds>" sets the delay before the next event
// and ends the step; "Event <name>" plays the event (its name is kept) and
// ends the step; "Go on" is handled and reading goes on; "Fail" is an error.
class CTestScriptManager : public CScriptManager
{
public:
    std::vector<std::string> m_aPlayed;
    long ProcessLine() override
    {
        m_nPendingWait = 0;
        std::string line;
        for (long k = 0; k < m_csLine.GetLength(); ++k)
            line += char(m_csLine[k]);
        m_csLine = gCString();
        if (line.rfind("Wait: ", 0) == 0)
        {
            m_nPendingWait = uint32_t(std::lround(std::stod(line.substr(6)) * 1000.0));
            return 0;
        }
        if (line.rfind("Event ", 0) == 0)
        {
            m_aPlayed.push_back(line.substr(6));
            return 0;
        }
        if (line == "Go on" || line.empty())
            return 2;
        return 6;
    }
    using CScriptManager::ProcessLine;
};

// The UI module of the tests: it keeps the seconds of every long-wait
// offer while the float it points to lives.
class CScriptUIManager : public CFakeUIManager
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id == CScriptManager::kMsgScriptLongWait && value)
            m_aLongWaits.push_back(*reinterpret_cast<const float*>(value));
        return CFakeUIManager::ProcessData(id, data, value, flag);
    }
    // The states announced, in order.
    std::vector<int64_t> States() const
    {
        std::vector<int64_t> states;
        for (const CRequest& r : RequestsOf(CScriptManager::kMsgScriptState))
            states.push_back(r.m_nValue);
        return states;
    }
    std::vector<float> m_aLongWaits;
};

// Every script test: a clock that moves only when told, alerts that are
// recorded, a UI module and a backbone module that record what they are
// sent, and a folder of its own for script files.
class ScriptTest : public ::testing::Test
{
protected:
    ScriptTest()
        : m_Clock(uint64_t(1000000) * 1000000), m_ScopedClock(&m_Clock), m_ScopedAlerts(&m_Alerts),
          m_ScopedUI(&m_UI), m_ScopedBackbone(&m_Backbone)
    {
        const char* tmp = std::getenv("TMPDIR");
        m_Folder = std::filesystem::path(tmp ? tmp : "/tmp") /
                   ("script-test-" + std::to_string(getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_Folder);
        std::filesystem::create_directories(m_Folder);
    }
    ~ScriptTest() override
    {
        std::error_code error;
        std::filesystem::remove_all(m_Folder, error);
    }

    // A UTF-16LE file with a byte order mark, the lines ending CR LF.
    std::filesystem::path WriteScript(const std::string& name, const std::vector<std::string>& lines)
    {
        const std::filesystem::path path = m_Folder / name;
        std::ofstream out(path, std::ios::binary);
        out.write("\xFF\xFE", 2);
        for (const std::string& line : lines)
            for (char c : line + "\r\n")
            {
                out.put(c);
                out.put('\0');
            }
        return path;
    }

    static gCFRef Ref(const std::filesystem::path& path) { return gCFRef(gCString(path.u16string().c_str())); }

    // The manager given the file as its loaded script (state 5), the
    // announcements so far forgotten.
    void Load(CScriptManager& manager, const std::filesystem::path& path)
    {
        manager.m_FileState.m_pScriptFileRef = std::make_unique<gCFRef>(Ref(path));
        manager.SetScriptState(CScriptManager::kStateLoaded);
        m_UI.m_aRequests.clear();
    }

    // The manager reading the file outside playback.
    static void OpenForReading(CScriptManager& manager, const std::filesystem::path& path)
    {
        manager.m_FileState.m_pScriptFileRef = std::make_unique<gCFRef>(Ref(path));
        manager.m_FileState.m_pScriptFile = std::make_unique<gCFile>();
        ASSERT_EQ(manager.m_FileState.m_pScriptFile->Open(manager.m_FileState.m_pScriptFileRef.get(), 1), 0);
    }

    static std::string Text(const gCString& text)
    {
        std::string out;
        for (long k = 0; k < text.GetLength(); ++k)
            out += text[k] < 0x80 ? char(text[k]) : '?';
        return out;
    }

    // One tick of the idle timer.
    void Tick(uint64_t ms = 10) { m_Clock.AdvanceMilliSeconds(ms); }

    // What the manager tells the painter comes from the shipped table.
    CShippedStringsApp m_StringsApp;
    CHeadlessClockService m_Clock;
    CScopedService<CClockService> m_ScopedClock;
    CHeadlessAlertService m_Alerts;
    CScopedService<CAlertService> m_ScopedAlerts;
    CScriptUIManager m_UI;
    CScopedUIModule m_ScopedUI;
    CRecordingModule m_Backbone;
    CScopedBackboneModule m_ScopedBackbone;
    std::filesystem::path m_Folder;
};
