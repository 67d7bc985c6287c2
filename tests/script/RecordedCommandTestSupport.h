#pragma once
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "CStrokeHeaderInfo.h"
#include "CVTLApp.h"
#include "MessageIds.h"
#include "ScriptTestSupport.h"
#include "gCStringTable.h"

// The application of the recorded-command tests: its string table names a
// tool, two settings and the selection and stencil modes, so that the
// lines' names are the test's own whatever the shipped texts say.
class CRecordedNamesApp : public CVTLApp
{
public:
    CRecordedNamesApp()
    {
        const std::pair<uint32_t, const char16_t*> texts[] = {
            {4900u, u"Oil Brush"},           {3000000100u, u"Size"},         {3000000052u, u"Weight"},
            {0xB2D05E76u, u"Replace"},       {0xB2D05E77u, u"Add"},          {0xB2D05E7Au, u"Intersect"},
            {0xB2D05F5Eu, u"Mask"},          {0xB2D05F5Du, u"Mask and Guide"}, {0xB2D05F5Fu, u"Guide"},
            {0xB2D06012u, u"Imported Layer"},
        };
        for (const auto& [id, text] : texts)
            EXPECT_EQ(m_Table.AddEntry(id, gCString(text), gCString()), 0);
        m_pStringTable = &m_Table;
    }
    ~CRecordedNamesApp() override { m_pStringTable = nullptr; }
    gCStringTable m_Table;
};

// The backbone of the recorded-command tests: it hands out the current tool
// and the canvas the test gives.
class CRecordedBackbone : public CRecordingModule
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id == msgCurrentTool && !flag && value)
            *reinterpret_cast<CToolBaseFace**>(value) = m_pTool;
        if (id == msgGetCanvas && !flag && value)
            *reinterpret_cast<void**>(value) = m_pCanvas;
        return CRecordingModule::ProcessData(id, data, value, flag);
    }
    CToolBaseFace* m_pTool = nullptr;
    void* m_pCanvas = nullptr;
};

// A recording whose event lines a test reads back: every delay is written
// "Wait: T", a binary-data unit '#', any other unit beyond ASCII '?'.
class RecordedCommandTest : public ScriptTest
{
protected:
    RecordedCommandTest() : m_ScopedRecorded(&m_Recorded) {}
    ~RecordedCommandTest() override
    {
        m_Manager.Reset();
        if (!m_csRecord.empty())
        {
            std::error_code error;
            std::filesystem::remove(m_csRecord, error);
        }
    }

    // A recording without a snapshot, as if started with the flags.
    void Start(uint32_t flags = 0)
    {
        ASSERT_EQ(m_Manager.StartRecording(0), 0);
        m_Manager.m_Header.m_nFeatureFlags = flags;
        m_csRecord = Text(m_Manager.m_pRecordFileRef->FileReference());
        m_nEventsLine = Lines().size();
    }

    std::string Bytes()
    {
        EXPECT_EQ(m_Manager.m_pRecordFile->Flush(), 0);
        std::ifstream in(m_csRecord, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::vector<std::string> Lines()
    {
        const std::string bytes = Bytes();
        std::string text;
        for (size_t k = 2; k + 1 < bytes.size(); k += 2)
        {
            const char16_t unit = char16_t(uint8_t(bytes[k]) | uint8_t(bytes[k + 1]) << 8);
            text += unit < 0x80 ? char(unit) : unit >= 0x2500 && unit <= 0x25FF ? '#' : '?';
        }
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }

    // The lines after the recording's start.
    std::vector<std::string> Events()
    {
        std::vector<std::string> all = Lines();
        std::vector<std::string> events(all.begin() + long(std::min(m_nEventsLine, all.size())), all.end());
        static const std::regex delay("Wait: \\d+(:\\d+)?\\.\\d{3}s");
        for (std::string& line : events)
            line = std::regex_replace(line, delay, "Wait: T");
        return events;
    }

    // The events since the last call.
    std::vector<std::string> NewEvents()
    {
        std::vector<std::string> events = Events();
        std::vector<std::string> fresh(events.begin() + long(std::min(m_nSeen, events.size())), events.end());
        m_nSeen = events.size();
        return fresh;
    }

    // The events compared line by line with the file of tests/data/script;
    // PIGMORA_WRITE_GOLDEN=1 writes the file anew from them instead.
    void ExpectGolden(const std::string& name)
    {
        const std::vector<std::string> events = Events();
        const std::string path = std::string(PIGMORA_TEST_DATA) + "/script/" + name;
        if (const char* write = std::getenv("PIGMORA_WRITE_GOLDEN"); write && std::string(write) == "1")
        {
            std::ofstream out(path, std::ios::binary);
            for (const std::string& line : events)
                out << line << "\n";
        }
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        std::vector<std::string> expected;
        for (std::string line; std::getline(in, line);)
            expected.push_back(line);
        for (size_t k = 0; k < std::max(expected.size(), events.size()); ++k)
            EXPECT_EQ(k < events.size() ? events[k] : "<none>", k < expected.size() ? expected[k] : "<none>")
                << name << " line " << k + 1;
    }

    CRecordedNamesApp m_App;
    CRecordedBackbone m_Recorded;
    CScopedBackboneModule m_ScopedRecorded;
    CScriptManager m_Manager;
    std::filesystem::path m_csRecord;
    size_t m_nEventsLine = 0;
    size_t m_nSeen = 0;
};
