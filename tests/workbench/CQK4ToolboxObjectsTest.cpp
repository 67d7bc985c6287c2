// The toolbox objects on their own: the pictures pickers, presets and
// layers draw into a preview, what activating them asks for, and the
// entries a layer object adds to its right-click menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AppDouble.h"
#include "CFakeMenuManager.h"
#include "CFakeUIManager.h"
#include "CHeadlessAlertService.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK3CustomPickerManagerFace.h"
#include "CQK3ResourceCollection.h"
#include "CQK4CreatePresetData.h"
#include "CQK4ToolboxLayer.h"
#include "CQK4ToolboxPicker.h"
#include "CQK4ToolboxPreset.h"
#include "CRawImageCodec.h"
#include "CRecordingModule.h"
#include "CScopedService.h"
#include "CTempFolder.h"
#include "CTextList.h"
#include "PamPicture.h"
#include "ResourceCompiler.h"
#include "ToolboxTestSupport.h"
#include "gCErrors.h"
#include "gCFile.h"
#include "gCFolderRef.h"
#include "gCResourceIndex.h"
#include "gCStringTable.h"

namespace toolboxobjectstest
{
namespace fs = std::filesystem;
using toolboxtest::CLayerBackbone;

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kGreen = 0xFF00FF00;
// What a preview holds before an object draws into it.
constexpr uint32_t kUntouched = 0xFF123456;
// The oil brush's tool command, whose picture is 150500, and the rotate
// command, which has none.
constexpr long kOilBrush = 0xB2DFA06E;
constexpr long kRotate = 0xB2DFA080;

// A picture of w x h: the left half red, the right half blue.
std::unique_ptr<CImage> Halves(int32_t w, int32_t h)
{
    auto image = std::make_unique<CImage>(w, h);
    CImNav nav(image.get());
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            nav.Row(y)[x] = CPixel(x < w / 2 ? kRed : kBlue);
    return image;
}

// A preview widget of w x h showing a picture of its own in one colour.
std::unique_ptr<CImWidget> Preview(int32_t w, int32_t h)
{
    auto preview = std::make_unique<CImWidget>();
    auto* picture = new CImage(w, h);
    CImNav(picture).Fill(CPixel(kUntouched));
    EXPECT_EQ(preview->SetImage(picture, 1, 0), 0);
    return preview;
}

uint32_t PixelAt(CImWidget& preview, int32_t x, int32_t y)
{
    CImage* picture = preview.Image();
    if (!picture)
        return 0;
    CImNav nav(picture);
    return nav.Row(y)[x].Value();
}

// Every pixel of the preview, one colour each.
std::vector<uint32_t> Pixels(CImWidget& preview)
{
    std::vector<uint32_t> all;
    CImage* picture = preview.Image();
    if (!picture)
        return all;
    CImNav nav(picture);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            all.push_back(nav.Row(y)[x].Value());
    return all;
}

// The custom picker manager as the UI manager holds it: the collection of
// the test's folders.
class CTestPickers : public gCCmdTarget, public CQK3CustomPickerManagerFace
{
public:
    CQK3ResourceCollection* Collection() override { return m_pCollection.get(); }
    std::unique_ptr<CQK3ResourceCollection> m_pCollection;
};

long AnyFileIsPicker(gCFile*, CQK3ResourceCategory*)
{
    return 1;
}

class CToolboxObjectsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_Strings.AddEntry(CQK4ToolboxPicker::kNotFoundText, gCString(u"Missing: "), gCString()), 0);
        m_App.SetStringTable(&m_Strings);

        // The tool picture of the oil brush, compiled into the
        // application's resources.
        const std::string picture = restest::TempPath("toolbox-oil.rawi");
        WriteRawi(picture, *Halves(4, 2));
        const std::string grf = restest::TempPath("toolbox-objects.grf");
        ASSERT_TRUE(restest::Compile("imag 150500 \"Tool Picture Oil Brush\" " + picture + "\n", grf));
        gCFRef ref(CTempFolder::Text(grf));
        ASSERT_EQ(m_Resources.Open(&ref, 1), 0);
        ASSERT_EQ(m_Index.SetupIndex(&m_Resources), 0);
        m_App.SetResources(&m_Resources, &m_Index);

        // The picker "Mine / Sunset", red and blue halves of 4 x 2.
        fs::create_directories(m_Folders.Native("app/Mine"));
        fs::create_directories(m_Folders.Native("user/Mine"));
        WriteRawi(m_Folders.Native("app/Mine/Sunset.rawi"), *Halves(4, 2));
        auto pickers = std::make_unique<CTestPickers>();
        pickers->m_pCollection = std::make_unique<CQK3ResourceCollection>();
        (void)pickers->m_pCollection->SetValidityProc(&AnyFileIsPicker);
        const gCFolderRef appRoot(m_Folders.Path("app/")), userRoot(m_Folders.Path("user/"));
        ASSERT_EQ(pickers->m_pCollection->SetupCollection(0, pickers.get(), &appRoot, &userRoot, 1, -1), 0);
        ui.AdoptManager(CQK3CustomPickerManagerFace::kManagerKey, std::move(pickers));
        ui.m_pMenuManager = &menus;

        // The load command reads the picture's first word from the stream
        // it is handed, as it would read the picture.
        ui.m_fnOnCommand = [this](const CFakeUIManager::CCommand& command) {
            if (command.m_nId != CQK4ToolboxPicker::kLoadPickerFromStream)
                return;
            auto* stream = reinterpret_cast<gCStream*>(command.m_nValue);
            uint32_t magic = 0;
            m_aLoaded.push_back(stream && !stream->ReadUint32(magic) ? magic : 0);
        };
    }
    void TearDown() override
    {
        m_App.SetResources(nullptr, nullptr);
        (void)m_Resources.Close();
    }

    std::vector<std::string> Alerts() const
    {
        std::vector<std::string> shown;
        for (const auto& alert : alerts.Shown())
            shown.push_back(std::string(alert.message.Ascii()));
        return shown;
    }
    static std::string Alert(long code, const char* text)
    {
        gCString words;
        GetErrorString(code, &words);
        return std::string(words.Ascii()) + "\n" + text;
    }
    std::vector<long> Commands() const
    {
        std::vector<long> ids;
        for (const auto& command : ui.m_aCommands)
            ids.push_back(command.m_nId);
        return ids;
    }

    CRawImageCodec codec;
    CAppDouble m_App;
    gCStringTable m_Strings;
    gCFile m_Resources;
    gCResourceIndex m_Index;
    CHeadlessAlertService alerts;
    CScopedService<CAlertService> m_Alerts{&alerts};
    CFakeMenuManager menus;
    CFakeUIManager ui;
    CScopedUIModule m_UIModule{&ui};
    CLayerBackbone backbone;
    CScopedBackboneModule m_Backbone{&backbone};
    CTempFolder m_Folders;
    std::vector<uint32_t> m_aLoaded;
};

// --- Pickers ---

// The picture is stretched over the whole preview: the left half red, the
// right half blue, whatever the preview's size.
TEST_F(CToolboxObjectsTest, APickerDrawsItsPictureScaledIntoThePreview)
{
    CQK4ToolboxPicker picker;
    ASSERT_EQ(picker.SetSourceData(gCString(u"mine"), gCString(u"SUNSET")), 0); // names ignore case
    for (const auto& [w, h] : std::vector<std::pair<int32_t, int32_t>>{{8, 4}, {2, 1}, {3, 7}})
    {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        auto preview = Preview(w, h);
        EXPECT_EQ(picker.RenderUserObject(preview.get(), 0), 0);
        ASSERT_EQ(preview->Image()->GetWidth(), w);
        ASSERT_EQ(preview->Image()->GetHeight(), h);
        for (int32_t y = 0; y < h; ++y)
        {
            EXPECT_EQ(PixelAt(*preview, 0, y), kRed);
            EXPECT_EQ(PixelAt(*preview, w - 1, y), kBlue);
        }
    }
    EXPECT_TRUE(alerts.Shown().empty());
}

// Without the picture (no such item, a file gone from the disk after the
// category listed it, no picker manager, no preview) nothing is drawn and
// nothing is said: previews are drawn often, and activation reports.
TEST_F(CToolboxObjectsTest, APickerWithoutItsPictureDrawsNothing)
{
    CQK4ToolboxPicker listed;
    (void)listed.SetSourceData(gCString(u"Mine"), gCString(u"Sunset"));
    auto first = Preview(4, 4);
    ASSERT_EQ(listed.RenderUserObject(first.get(), 0), 0); // the category lists its files
    fs::remove(m_Folders.Native("app/Mine/Sunset.rawi"));

    CQK4ToolboxPicker unknown;
    (void)unknown.SetSourceData(gCString(u"Mine"), gCString(u"Dawn"));
    CQK4ToolboxPicker otherCategory;
    (void)otherCategory.SetSourceData(gCString(u"Theirs"), gCString(u"Sunset"));
    for (CQK4ToolboxPicker* picker : {&listed, &unknown, &otherCategory})
    {
        auto preview = Preview(4, 4);
        EXPECT_EQ(picker->RenderUserObject(preview.get(), 0), 0);
        EXPECT_EQ(Pixels(*preview), std::vector<uint32_t>(16, kUntouched));
        EXPECT_EQ(picker->RenderUserObject(nullptr, 0), 0);
    }
    EXPECT_TRUE(alerts.Shown().empty());
}

// A picker draws into a picture of the preview's own: a pooled picture
// other widgets show stays as it was (and stays shown while there is
// nothing to draw), and a preview without a picture gets one of its size.
TEST_F(CToolboxObjectsTest, APickerNeverDrawsIntoASharedPicture)
{
    CQK4ToolboxPicker picker;
    (void)picker.SetSourceData(gCString(u"Mine"), gCString(u"Sunset"));
    CImage* shared = CImage::CreateSharedFromRes(150500, nullptr, nullptr);
    ASSERT_NE(shared, nullptr);
    ASSERT_TRUE(shared->IsPoolOwned());
    CImNav(shared).Fill(CPixel(kGreen));

    CImWidget sharing;
    ASSERT_EQ(sharing.SetImage(shared, 1, 0), 0);
    // A picker without its picture leaves the shared one shown.
    CQK4ToolboxPicker unknown;
    (void)unknown.SetSourceData(gCString(u"Mine"), gCString(u"Dawn"));
    EXPECT_EQ(unknown.RenderUserObject(&sharing, 0), 0);
    EXPECT_EQ(sharing.Image(), shared);
    CImWidget bare;
    ASSERT_EQ(bare.SetSize(6, 2, 0), 0);
    for (CImWidget* preview : {&sharing, &bare})
    {
        EXPECT_EQ(picker.RenderUserObject(preview, 0), 0);
        ASSERT_NE(preview->Image(), nullptr);
        EXPECT_NE(preview->Image(), shared);
        EXPECT_EQ(preview->Image()->GetWidth(), int32_t(preview->Width()));
        EXPECT_EQ(PixelAt(*preview, 0, 0), kRed);
        EXPECT_EQ(PixelAt(*preview, int32_t(preview->Width()) - 1, 1), kBlue);
    }
    CImNav nav(shared);
    EXPECT_EQ(nav.Row(0)[0].Value(), kGreen);
    EXPECT_EQ(nav.Row(1)[3].Value(), kGreen);
}

// Activating hands the load command the picker's file, open at its start;
// a picker that cannot be found or read is reported with its category and
// name, and nothing is loaded.
TEST_F(CToolboxObjectsTest, ActivatingAPickerLoadsItsFileOrReportsWhyNot)
{
    CQK4ToolboxPicker picker;
    (void)picker.SetSourceData(gCString(u"Mine"), gCString(u"Sunset"));
    EXPECT_EQ(picker.ActivateUserObject(), 0);
    EXPECT_EQ(m_aLoaded, std::vector<uint32_t>{CRawImageCodec::kMagic});

    const struct
    {
        const char* what;
        const char16_t* category;
        const char16_t* item;
        bool removeFile;
        std::string alert;
    } cases[] = {
        {"no such category", u"Theirs", u"Sunset", false, Alert(24, "Missing: Theirs - Sunset")},
        {"no such item", u"Mine", u"Dawn", false, Alert(24, "Missing: Mine - Dawn")},
        {"the file gone from the disk", u"Mine", u"Sunset", true, Alert(16, "Missing: Mine - Sunset")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_aLoaded.clear();
        ui.m_aCommands.clear();
        alerts.Clear();
        if (c.removeFile)
            fs::remove(m_Folders.Native("app/Mine/Sunset.rawi"));
        CQK4ToolboxPicker missing;
        (void)missing.SetSourceData(gCString(c.category), gCString(c.item));
        EXPECT_EQ(missing.ActivateUserObject(), 0);
        EXPECT_EQ(Alerts(), std::vector<std::string>{c.alert});
        EXPECT_TRUE(ui.m_aCommands.empty());
    }
}

// --- Presets ---

// The thumbnail is drawn when the preset has one, else its tool's picture;
// a tool without a picture, or no tool, draws nothing.
TEST_F(CToolboxObjectsTest, APresetDrawsItsThumbnailElseItsToolsPicture)
{
    CImage green(2, 2);
    CImNav(&green).Fill(CPixel(kGreen));
    const struct
    {
        const char* what;
        long tool;
        CImage* thumbnail;
        uint32_t left, right;
    } cases[] = {
        {"a thumbnail", kOilBrush, &green, kGreen, kGreen},
        {"the tool's picture", kOilBrush, nullptr, kRed, kBlue},
        {"a tool without a picture", kRotate, nullptr, kUntouched, kUntouched},
        {"no tool", -1, nullptr, kUntouched, kUntouched},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CQK4ToolboxPreset preset;
        const CQK4CreatePresetData data(gCString(u"Thick"), gCString(u"Oils"), c.thumbnail, 0, 0);
        ASSERT_EQ(preset.SetCreationData(&data, c.tool), 0);
        ASSERT_EQ(preset.Thumbnail() != nullptr, c.thumbnail != nullptr);
        auto preview = Preview(8, 4);
        EXPECT_EQ(preset.RenderUserObject(preview.get(), 0), 0);
        EXPECT_EQ(PixelAt(*preview, 0, 0), c.left);
        EXPECT_EQ(PixelAt(*preview, 0, 3), c.left);
        EXPECT_EQ(PixelAt(*preview, 7, 0), c.right);
        EXPECT_EQ(PixelAt(*preview, 7, 3), c.right);
    }
    // The tool's picture is the shared one, drawn from, never into.
    CImage* shared = CImage::CreateSharedFromRes(150500, nullptr, nullptr);
    ASSERT_NE(shared, nullptr);
    CImNav nav(shared);
    EXPECT_EQ(nav.Row(0)[0].Value(), kRed);
    EXPECT_EQ(nav.Row(0)[3].Value(), kBlue);
}

// --- Layers ---

// A layer object draws its layer's thumbnail, as the layer manager makes
// it, into the preview; a layer that is gone draws nothing.
TEST_F(CToolboxObjectsTest, ALayerObjectDrawsItsLayersThumbnailWhileTheLayerExists)
{
    backbone.AddLayer(u"Ground");
    backbone.AddLayer(u"Sky");
    CQK4ToolboxLayer sky;
    sky.m_nLayerUID = uint32_t(backbone.m_aLayers[1]->m_nLayerUID);
    auto preview = Preview(5, 3);
    EXPECT_EQ(sky.RenderUserObject(preview.get(), 0), 0);
    EXPECT_EQ(backbone.m_aPreviewed, std::vector<int32_t>{1});
    EXPECT_EQ(Pixels(*preview), std::vector<uint32_t>(15, CLayerBackbone::LayerColour(1)));

    backbone.m_aLayers.erase(backbone.m_aLayers.begin() + 1);
    backbone.m_aPreviewed.clear();
    auto after = Preview(5, 3);
    EXPECT_EQ(sky.RenderUserObject(after.get(), 1), 0);
    EXPECT_TRUE(backbone.m_aPreviewed.empty());
    EXPECT_EQ(Pixels(*after), std::vector<uint32_t>(15, kUntouched));
}

// Activating makes the object's layer the active one, unless it already
// is; a layer that is gone, or no active layer, changes nothing.
TEST_F(CToolboxObjectsTest, ActivatingALayerObjectSelectsItsLayer)
{
    backbone.AddLayer(u"Ground");
    backbone.AddLayer(u"Sky");
    backbone.AddLayer(u"Clouds");
    const struct
    {
        const char* what;
        uint32_t uid;
        long active;
        std::vector<long> activated;
    } cases[] = {
        {"another layer active", uint32_t(backbone.m_aLayers[2]->m_nLayerUID), 0, {2}},
        {"the first layer", uint32_t(backbone.m_aLayers[0]->m_nLayerUID), 1, {0}},
        {"its layer already active", uint32_t(backbone.m_aLayers[1]->m_nLayerUID), 1, {}},
        {"its layer gone", 0x7FFFFFF0u, 0, {}},
        {"no active layer", uint32_t(backbone.m_aLayers[2]->m_nLayerUID), -1, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        backbone.m_aActivated.clear();
        backbone.m_nActive = c.active;
        CQK4ToolboxLayer object;
        object.m_nLayerUID = c.uid;
        EXPECT_EQ(object.ActivateUserObject(), 0);
        EXPECT_EQ(backbone.m_aActivated, c.activated);
    }
}

// The layer menu's entries follow what the menu already holds, texts and
// ids as they stand, separators and submenus too; without the layer menu
// or a menu nothing is added. The answer is always 2.
TEST_F(CToolboxObjectsTest, ALayerObjectAppendsTheLayerMenuToItsRightClickMenu)
{
    CTextList layerMenu;
    ASSERT_EQ(layerMenu.Add(gCString(u"New Layer"), int32_t(0xB2DFA053)), 0);
    ASSERT_EQ(layerMenu.Add(gCString(u"-"), -1294967271), 0);
    ASSERT_EQ(layerMenu.Add(gCString(u"Blend Mode>Layer Blend Modes"), -1293966861), 0);
    CQK4ToolboxLayer object;
    gCArray<long> ticked, greyed;

    CTextList menu;
    ASSERT_EQ(menu.Add(gCString(u"Remove"), int32_t(0xB2D060B4)), 0);
    EXPECT_EQ(object.AppendRightClickItems(&menu, &ticked, &greyed), 2); // no layer menu yet
    EXPECT_EQ(menu.GetCount(), 1);

    menus.m_aLists[CQK4ToolboxLayer::kLayerMenuList] = &layerMenu;
    EXPECT_EQ(object.AppendRightClickItems(&menu, &ticked, &greyed), 2);
    ASSERT_EQ(menu.GetCount(), 4);
    for (long k = 0; k < 3; ++k)
    {
        EXPECT_EQ(menu.GetTextByIndex(k + 1), layerMenu.GetTextByIndex(k));
        EXPECT_EQ(menu.ID(k + 1), layerMenu.ID(k));
    }
    EXPECT_EQ(menu.GetTextByIndex(0), gCString(u"Remove"));
    EXPECT_EQ(ticked.GetSize(), 0);
    EXPECT_EQ(greyed.GetSize(), 0);
    EXPECT_EQ(layerMenu.GetCount(), 3);

    EXPECT_EQ(object.AppendRightClickItems(nullptr, &ticked, &greyed), 2);
    EXPECT_EQ(object.AppendRightClickItems(&layerMenu, &ticked, &greyed), 2); // never into itself
    EXPECT_EQ(layerMenu.GetCount(), 3);
}

} // namespace toolboxobjectstest
