#pragma once
// What the preset manager and pane tests share: the resource pane fixture
// (built resources and English texts, a temporary application root, private
// home folders, headless alerts and launcher) with a backbone whose current
// tool is a test oil brush, the preset manager adopted by the UI manager,
// and helpers that write preset files into the oil brush's folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "CDialogService.h"
#include "CFakeBackbone.h"
#include "CHeadlessDialogService.h"
#include "CQK3FileLocationManager.h"
#include "CQK3PresetManager.h"
#include "CQK3ResourceCollection.h"
#include "CQK3ToolPreset.h"
#include "CTestTool.h"
#include "MessageIds.h"
#include "ResourcePaneTestSupport.h"
#include "gCErrors.h"
#include "gCFile.h"

namespace presettest
{
using namespace resourcepanetest;

constexpr long kOilBrush = 4900;
constexpr long kPencil = 4901;
constexpr long kOilBrushCommand = 0xB2DFA06E;
constexpr long kPencilCommand = 0xB2DFA06F;

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CPresetFixture : public CResourcePaneFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CResourcePaneFixture::SetUp());
        m_Oil.SetToolSize(0.7f);
        m_Pencil.SetToolSize(0.25f);
        m_Backbone.m_fnMakeTool = [](long type) -> CToolBaseFace* { return new CTestTool(type); };
        Choose(kOilBrush, &m_Oil);
        auto manager = std::make_unique<CQK3PresetManager>();
        manager->SetFileLocations(&m_Locations);
        m_pManager = manager.get();
        ui.AdoptManager(CQK3PresetManagerFace::kManagerKey, std::move(manager));
    }

    void Choose(long type, CToolBase* tool)
    {
        m_Backbone.StoreSetting(msgCurrentToolType, int32_t(type));
        m_Backbone.StoreSetting(msgCurrentTool, tool);
    }

    CQK3ResourceCollection* Oil() { return m_pManager->GetCollectionForTool(kOilBrushCommand, 1); }
    // The oil brush's shipped and user folders.
    std::string Shipped(const std::string& name = "") { return Utf8(Oil()->AppFolder()->Reference()) + name; }
    std::string Own(const std::string& name = "") { return Utf8(Oil()->UserFolder()->Reference()) + name; }

    // A preset of the tool written into the file; the folders are made.
    static void WritePresetFile(const std::string& path, CToolBase& tool, CImage* icon = nullptr)
    {
        fs::create_directories(fs::path(path).parent_path());
        CQK3ToolPreset preset;
        ASSERT_EQ(preset.SetIcon(icon), 0);
        preset.m_fApplySize = 1;
        gCFRef ref = File(path);
        gCFile file;
        ASSERT_EQ(file.Open(&ref, 3), 0);
        ASSERT_EQ(preset.WritePreset(&file, &tool), 0);
        ASSERT_EQ(file.Close(), 0);
    }

    long CategoryOf(const std::string& name) { return Oil()->CategoryUIDByName(G(name)); }

    // The report ReportError shows for the code and the text.
    std::string Report(long code, const gCString& text) const
    {
        gCString words;
        GetErrorString(code, &words);
        words += u'\n';
        words += text;
        return Utf8(words);
    }
    std::string Report(long code, uint32_t text) const { return Report(code, m_Strings.GetString(text, 0)); }

    CFakeBackbone m_Backbone;
    CScopedBackboneModule m_BackboneScope{&m_Backbone};
    CTestTool m_Oil{kOilBrush};
    CTestTool m_Pencil{kPencil};
    CHeadlessDialogService m_Dialogs;
    CScopedService<CDialogService> m_InstallDialogs{&m_Dialogs};
    CQK3FileLocationManager m_Locations;
    CQK3PresetManager* m_pManager = nullptr;
};
} // namespace presettest
