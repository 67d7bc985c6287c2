#pragma once
// What the tests of the file routines share: the UI manager with the calls
// that belong to others recorded, the painting behind the recording
// backbone, headless dialogs and image codecs, and HOME, the XDG folders
// and TMPDIR in a temporary folder of the test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "CDialogService.h"
#include "CFakePane.h"
#include "CHeadlessDialogService.h"
#include "CHeadlessImageCodecService.h"
#include "CImage.h"
#include "CImage8.h"
#include "CImageCodecService.h"
#include "CProjectInfo.h"
#include "CQK3UIManager.h"
#include "CTempFolder.h"
#include "CommandTestSupport.h"
#include "MessageIds.h"
#include "SLayerExport.h"
#include "SLayerProp.h"
#include "gCFRef.h"
#include "gCFTypeList.h"

namespace filetest
{
using namespace commandtest;
namespace fs = std::filesystem;

// The UI manager with the file routines its own, and what other helpers
// fill in recorded: the recording question, scripts, packages, and the
// commands the routines run (the painting command still runs).
class CFilesUI : public CQK3UIManager
{
public:
    long PromptForRecordCancellation(const gCString& name) override
    {
        m_aRecordNotices.push_back(Utf8(name));
        return 0;
    }
    long LoadScript(const gCFRef* file, long, long) override
    {
        m_aScripts.push_back(file ? Utf8(file->FileReference()) : "none");
        return 0;
    }
    long InstallPackageFile(const gCFRef* file) override
    {
        m_aPackages.push_back(file ? Utf8(file->FileReference()) : "none");
        return 0;
    }
    // The manager's own package installation and resource loaders.
    long InstallPackageItself(const gCFRef* file) { return CQK3UIManager::InstallPackageFile(file); }
    using CQK3UIManager::CreateRuler;
    using CQK3UIManager::DoPSBrushImport;
    using CQK3UIManager::LoadCustomColourPicker;
    using CQK3UIManager::LoadStencil;
    using CQK3UIManager::LoadTracingImage;
    using CQK3UIManager::ShowForums;
    using CQK3UIManager::ShowHelp;
    using CQK3UIManager::ShowMemberArea;
    using CQK3UIManager::ShowSupport;
    long ExecuteCommand(long id, int64_t value, gCCmdTarget* target, long flag) override
    {
        m_aCommands.push_back(uint32_t(id));
        if (uint32_t(id) == kShowDropDialog)
            for (long k = 0; k < At<gCArray<gCFRef*>>(value)->GetSize(); ++k)
                m_aDropDialog.push_back(fs::path(Utf8((*At<gCArray<gCFRef*>>(value))[k]->FileReference())).filename());
        // The tracing image's stream command runs, so that what follows the load is seen.
        if (uint32_t(id) == 0xB2DFA18E || uint32_t(id) == 0xB2DFA1C9)
            return CQK3UIManager::ExecuteCommand(id, value, target, flag);
        return 0;
    }

    std::vector<std::string> m_aRecordNotices;
    std::vector<std::string> m_aScripts;
    std::vector<std::string> m_aPackages;
    std::vector<uint32_t> m_aCommands;
    std::vector<std::string> m_aDropDialog;
};

// The painting behind the recording backbone: it answers the modified flag
// from its record, opens, saves and makes paintings into it, marks it
// changed, and keeps what each request carried.
class CPainting : public gCCmdTarget
{
public:
    long ProcessData(uint32_t id, const void*, int64_t value, long flag) override
    {
        switch (id)
        {
        case msgModified:
            if (auto* modified = At<int32_t>(value))
                flag ? void(m_Project.m_fModified = *modified) : void(*modified = m_Project.m_fModified);
            return 0;
        case msgDocumentModified:
            m_Project.m_fModified = 1;
            return 0;
        case msgOpenProject:
            m_aOpened.push_back(Utf8(At<CProjectInfo>(value)->m_refFile.FileReference()));
            if (!m_nOpenAnswer)
            {
                m_Project.m_refFile = At<CProjectInfo>(value)->m_refFile;
                m_Project.m_fModified = 0;
            }
            return m_nOpenAnswer;
        case msgSaveProject:
            m_aSaved.push_back(Utf8(At<CProjectInfo>(value)->m_refFile.FileReference()));
            if (m_nSaveAnswer == 0 || m_nSaveAnswer == 2)
            {
                m_Project.m_refFile = At<CProjectInfo>(value)->m_refFile;
                m_Project.m_fModified = 0;
            }
            return m_nSaveAnswer;
        case msgCreateProject:
            m_aCreated.push_back({At<CProjectInfo>(value)->m_nWidth, At<CProjectInfo>(value)->m_nHeight});
            return m_nCreateAnswer;
        case msgExportImage:
            m_aExported.push_back(Utf8(At<gCFRef>(value)->FileReference()));
            return 0;
        case msgExportLayerImage:
            if (auto* request = At<SLayerExport>(value))
                request->m_pImage = new CImage(4, 4);
            return 0;
        case msgExportChannels:
            if (auto* request = At<SLayerExport>(value))
            {
                EXPECT_EQ(request->m_pImage->Create(4, 4), 0);
                for (CImage8* relief : request->m_apRelief)
                    EXPECT_EQ(relief->Create(4, 4), 0);
            }
            return m_nChannelsAnswer;
        case msgLayerName:
            if (auto* query = At<SLayerProp>(value); query && !flag)
                *query->PointerValue<gCString>() = m_csLayerName;
            return 0;
        case msgFlipHorizontal:
        case msgFlipVertical:
            m_aFlips.push_back({id, *At<int32_t>(value)});
            return 0;
        default:
            return 0;
        }
    }

    CProjectInfo m_Project;
    gCString m_csLayerName;
    long m_nOpenAnswer = 0;
    long m_nSaveAnswer = 0;
    long m_nCreateAnswer = 0;
    long m_nChannelsAnswer = 0;
    std::vector<std::string> m_aOpened;
    std::vector<std::string> m_aSaved;
    std::vector<std::string> m_aExported;
    std::vector<std::pair<int32_t, int32_t>> m_aCreated;
    std::vector<std::pair<uint32_t, int32_t>> m_aFlips;
};

// Headless codecs that also keep whether the last picture encoded held any
// non-zero byte.
class CKeepingCodecs : public CHeadlessImageCodecService
{
public:
    long Encode(const SPixels& pixels, const char* mimeType, int32_t quality, const SResolution& resolution,
                CByteSink& sink) override
    {
        m_fLastHadBits = false;
        m_sLastMime = mimeType ? mimeType : "";
        const auto* bytes = static_cast<const uint8_t*>(pixels.pPixels);
        for (int32_t y = 0; bytes && y < pixels.nHeight; ++y)
            for (int32_t x = 0; x < pixels.nWidth * pixels.nBitsPerPixel / 8; ++x)
                m_fLastHadBits = m_fLastHadBits || bytes[int64_t(y) * pixels.nRowBytes + x] != 0;
        return CHeadlessImageCodecService::Encode(pixels, mimeType, quality, resolution, sink);
    }
    bool m_fLastHadBits = false;
    std::string m_sLastMime;
};

// The command tests' application, alerts and backbone, with the painting
// behind the backbone, headless dialogs and codecs (PNG and JPEG,
// written as three bytes), the file kinds' texts, and the UI manager set up
// as far as the file kinds and the drops need.
class CFileCommandTest : public CCommandFixture
{
protected:
    void SetUp() override
    {
        for (auto& [name, before, had, folder] : m_aVariables)
        {
            const char* value = std::getenv(name);
            had = value != nullptr;
            before = value ? value : "";
            fs::create_directories(m_Temp.Native(folder));
            setenv(name, m_Temp.Native(folder).c_str(), 1);
        }
        CQK3UIManagerFace::ForgetMakers();
        m_App.Add(210, ".ptg");
        m_App.Add(0xB2D0600A, "Pigmora Painting");
        m_App.Add(0xB2D06012, "Untitled");
        m_App.Add(CQK3UIManager::kOldPaintingSuffixText, ".ptg1");
        const std::vector<CImageCodecService::SImageType> types = {
            PngType(), ImageType(u"JPEG Image", u"image/jpeg", u"jpg")};
        m_Codecs.SetImageTypes(types, types);
        m_Codecs.SetEncodedBytes({1, 2, 3});
        ASSERT_EQ(gCFTypeList::InitOSImageTypeList(), 0);
        m_Backbone.m_pForward = &m_Painting;
        m_Backbone.m_pProjectInfo = &m_Painting.m_Project;
        ASSERT_EQ(m_UI.CStartupUIManager::Setup(), 0);
        ASSERT_NE(m_UI.FileLocationManager(), nullptr);
        (void)m_UI.DoPostConstructionSetup(); // no progress panes here
        CQK3UIManagerFace::RegisterPanelMaker(int32_t(CQK3UIManager::kSavePromptPanel),
                                              [] { return MakePane(CQK3UIManager::kSavePromptPanel); });
        CQK3UIManagerFace::RegisterPanelMaker(int32_t(CQK3UIManager::kNewPaintingPanel),
                                              [] { return MakePane(CQK3UIManager::kNewPaintingPanel); });
        Forget();
    }
    void TearDown() override
    {
        CQK3UIManagerFace::ForgetMakers();
        gCFTypeList::ClearOSImageTypeList();
        for (const auto& [name, before, had, folder] : m_aVariables)
            if (had)
                setenv(name, before.c_str(), 1);
            else
                unsetenv(name);
    }

    static CQK3PaneFace* MakePane(long panel)
    {
        CFakePane::s_nNextID = int32_t(panel);
        return new CFakePane;
    }
    static CImageCodecService::SImageType ImageType(const char16_t* description, const char16_t* mime,
                                                    const char16_t* extension)
    {
        CImageCodecService::SImageType type;
        type.csDescription = description;
        type.csMime = mime;
        type.csExtension = extension;
        return type;
    }
    static CImageCodecService::SImageType PngType() { return ImageType(u"PNG Image", u"image/png", u"png"); }

    void Forget()
    {
        m_Backbone.m_aRequests.clear();
        m_Alerts.Clear();
        m_Dialogs.Clear();
    }
    // The panels shown, as (panel, value).
    std::vector<std::pair<long, int64_t>> PanelsShown() const
    {
        std::vector<std::pair<long, int64_t>> shown;
        for (long k = 0; k < m_UI.PanelCount(); ++k)
            if (auto* pane = dynamic_cast<CFakePane*>(m_UI.GetPanelFromArray(k)))
                for (const auto& show : pane->m_aShows)
                    shown.push_back({pane->PanelID(), show.second});
        return shown;
    }
    // A file of the test's with the bytes given.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(m_Temp.Native(name), std::ios::binary) << bytes;
        return m_Temp.Native(name);
    }
    std::string Read(const std::string& path) const
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The smallest painting file its reader recognises.
    std::string WritePainting(const std::string& name) const
    {
        return Write(name, std::string("Solvane Design Project file. \r\nPigmora 2\r\n\0\0\0\2\0\0\0\0\0\0\0\0", 51));
    }
    // The test's Photoshop file.
    std::string CopyPhotoshop(const std::string& name) const
    {
        fs::copy_file(std::string(PIGMORA_TEST_DATA) + "/formats/layered-zip.psd", m_Temp.Native(name));
        return m_Temp.Native(name);
    }
    gCFRef Ref(const std::string& path) const { return gCFRef(CTempFolder::Text(path)); }
    // The names in the test's folder, sorted, but the folders HOME and the
    // XDG folders live in.
    std::vector<std::string> FilesIn(const std::string& folder) const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    CTempFolder m_Temp;
    struct SVariable
    {
        const char* m_pName;
        std::string m_sBefore;
        bool m_fHad;
        const char* m_pFolder;
    };
    std::vector<SVariable> m_aVariables = {{"HOME", "", false, "env/home"},
                                           {"XDG_CONFIG_HOME", "", false, "env/config"},
                                           {"XDG_DATA_HOME", "", false, "env/data"},
                                           {"TMPDIR", "", false, "env/tmp"}};
    CHeadlessDialogService m_Dialogs;
    CScopedService<CDialogService> m_InstallDialogs{&m_Dialogs};
    CKeepingCodecs m_Codecs;
    CScopedService<CImageCodecService> m_InstallCodecs{&m_Codecs};
    CPainting m_Painting;
    CFilesUI m_UI;
};
} // namespace filetest
