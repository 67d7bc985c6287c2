#pragma once
// The swatch manager's tests: the texts of a language of the test's own
// beside the fixed ones the build ships, the interface and the backbone
// recorded, a toolbox that records what is pinned, and swatch data written
// byte by byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "AppDouble.h"
#include "CExecutableRootsService.h"
#include "CFakeUIManager.h"
#include "CHeadlessAlertService.h"
#include "CMemBlock.h"
#include "CQK3SwatchManager.h"
#include "CQK4ToolboxFace.h"
#include "CRecordingModule.h"
#include "CScopedService.h"
#include "CTempFolder.h"
#include "MessageIds.h"
#include "gCFRef.h"
#include "gCMemFile.h"
#include "gCStringTable.h"

namespace swatchtest
{
using Bytes = std::vector<uint8_t>;

inline gCString Text(const std::string& utf8)
{
    return CTempFolder::Text(utf8);
}

inline std::string Utf8(const gCString& text)
{
    return std::string(text.Ascii());
}

// Little-endian pieces of swatch data.
inline void Put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
inline void Put64(Bytes& b, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
// ASCII text as UTF-16 units, with the 16-bit 0 when asked.
inline void PutText(Bytes& b, const std::string& text, bool terminated = true)
{
    for (char c : text)
    {
        b.push_back(uint8_t(c));
        b.push_back(0);
    }
    if (terminated)
    {
        b.push_back(0);
        b.push_back(0);
    }
}
// A header line as a file holds it: the text and CR LF.
inline Bytes Header(const std::string& text = "Pigmora Swatches")
{
    Bytes b;
    PutText(b, text, false);
    PutText(b, "\r\n", false);
    return b;
}
inline Bytes Record(uint32_t tag, const Bytes& payload, int64_t size = -1)
{
    Bytes b;
    Put32(b, tag);
    Put64(b, uint64_t(size < 0 ? int64_t(payload.size()) : size));
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}
inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline std::unique_ptr<gCMemFile> Memory(const Bytes& bytes)
{
    auto file = std::make_unique<gCMemFile>();
    if (!bytes.empty())
    {
        EXPECT_EQ(file->WriteBlock(bytes.data(), int64_t(bytes.size())), 0);
        EXPECT_EQ(file->Rewind(), 0);
    }
    return file;
}

inline Bytes Contents(gCMemFile& file)
{
    const auto* data = file.GetBlock() ? file.GetBlock()->m_pData : nullptr;
    return data ? Bytes(data, data + file.GetSize()) : Bytes();
}

inline Bytes FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A toolbox that records the swatches pinned to its board.
class CPinningToolbox : public gCCmdTarget, public CQK4ToolboxFace
{
public:
    long HasContent() const override { return 0; }
    long AddLayer(long) override { return 0; }
    long PinSwatchToBoard(long uid, long set) override
    {
        m_aPinned.push_back({uid, set});
        return 0;
    }
    std::vector<std::pair<long, long>> m_aPinned;
};

class CSwatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fixed texts come from the shipped ImmutableStrings; the
        // current language is one of the test's own.
        m_Roots.SetApplicationRoot(
            Text(std::filesystem::path(PIGMORA_BUILT_RESOURCES).parent_path().string() + "/"));
        Language("Nuancier", "Edition");
        for (const auto& [id, text] : {std::pair{CQK3SwatchManager::kBadSetText, "bad set"},
                                       std::pair{CQK3SwatchManager::kFileNotFoundText, "not found"},
                                       std::pair{CQK3SwatchManager::kFileUnreadableText, "unreadable"}})
            ASSERT_EQ(m_Strings.AddEntry(id, Text(text), gCString()), 0);
        m_App.SetStringTable(&m_Strings);
        auto toolbox = std::make_unique<CPinningToolbox>();
        m_pToolbox = toolbox.get();
        m_UI.AdoptManager(CQK4ToolboxFace::kManagerKey, std::move(toolbox));
        m_pManager = std::make_unique<CQK3SwatchManager>();
    }
    void TearDown() override
    {
        m_pManager.reset();
        m_App.SetStringTable(nullptr);
    }

    // The current language's header and version prefix.
    void Language(const std::string& header, const std::string& version)
    {
        (void)m_Strings.RemoveEntry(CQK3SwatchManager::kHeaderText);
        (void)m_Strings.RemoveEntry(CQK3SwatchManager::kVersionText);
        ASSERT_EQ(m_Strings.AddEntry(CQK3SwatchManager::kHeaderText, Text(header), gCString()), 0);
        ASSERT_EQ(m_Strings.AddEntry(CQK3SwatchManager::kVersionText, Text(version), gCString()), 0);
    }

    CQK3SwatchManager& Manager() { return *m_pManager; }

    int32_t Add(long set, uint32_t colour, const std::string& name)
    {
        int32_t uid = -1;
        EXPECT_EQ(Manager().AddSwatch(set, CPixel(colour), Text(name), 0, &uid), 0);
        return uid;
    }

    // The set's names and colours, in order.
    std::vector<std::string> Names(long set)
    {
        std::vector<std::string> names;
        gCArray<CQK3SwatchInfo*>* array = Manager().SwatchArray(set);
        for (long i = 0; array && i < array->GetSize(); ++i)
            names.push_back(Utf8((*array)[i]->m_csName));
        return names;
    }
    std::vector<uint32_t> Colours(long set)
    {
        std::vector<uint32_t> colours;
        gCArray<CQK3SwatchInfo*>* array = Manager().SwatchArray(set);
        for (long i = 0; array && i < array->GetSize(); ++i)
            colours.push_back((*array)[i]->m_pxColour.Value());
        return colours;
    }

    // The swatch messages the interface was sent, from the manager.
    std::vector<uint32_t> SwatchMessages() const
    {
        std::vector<uint32_t> ids;
        for (const auto& request : m_UI.m_aRequests)
            if (request.m_nId == msgSwatchAdded || request.m_nId == msgSwatchesRemoved ||
                request.m_nId == msgSwatchSetChanged || request.m_nId == msgSwatchFileAdded)
                ids.push_back(request.m_nId);
        return ids;
    }
    void Forget()
    {
        m_UI.m_aRequests.clear();
        m_Backbone.m_aRequests.clear();
        m_pToolbox->m_aPinned.clear();
        m_Alerts.Clear();
    }
    // The texts of the failures reported to the user (after the code's
    // own text), in order.
    std::vector<std::string> Reports() const
    {
        std::vector<std::string> texts;
        for (const auto& alert : m_Alerts.Shown())
        {
            const std::string message = Utf8(alert.message);
            const size_t line = message.find('\n');
            texts.push_back(line == std::string::npos ? std::string() : message.substr(line + 1));
        }
        return texts;
    }

    CHeadlessAlertService m_Alerts;
    CScopedService<CAlertService> m_InstallAlerts{&m_Alerts};
    CExecutableRootsService m_Roots;
    CScopedService<CRootsService> m_InstallRoots{&m_Roots};
    gCStringTable m_Strings;
    CAppDouble m_App;
    CFakeUIManager m_UI;
    CScopedUIModule m_InstallUI{&m_UI};
    CRecordingModule m_Backbone;
    CScopedBackboneModule m_InstallBackbone{&m_Backbone};
    CPinningToolbox* m_pToolbox = nullptr;
    CTempFolder m_Temp;
    std::unique_ptr<CQK3SwatchManager> m_pManager;
};
} // namespace swatchtest
