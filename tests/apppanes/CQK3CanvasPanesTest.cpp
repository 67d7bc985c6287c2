// The canvas preset pane and the layer paper pane over the built resources:
// their tiles, clicks, menu items and replies, with the canvas preset
// manager on folders of the test's own and a painting of a few layers that
// answers for its papers.
#include <QImage>

#include <map>

#include "CCanvasInfo.h"
#include "CCanvasPresetTile.h"
#include "CCrayonNew.h"
#include "CDialogService.h"
#include "CFakeBackbone.h"
#include "CHeadlessDialogService.h"
#include "CImNav.h"
#include "CImNav8.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CImage8.h"
#include "CProxyCanvas.h"
#include "CQK3CanvasPane.h"
#include "CQK3CanvasPreset.h"
#include "CQK3CanvasPresetManager.h"
#include "CQK3FileLocationManager.h"
#include "CQK3LayerCanvasPane.h"
#include "CQK3PaneFace.h"
#include "CQK4ToggleControl.h"
#include "MessageIds.h"
#include "ResourcePaneTestSupport.h"
#include "gCFTypeList.h"
#include "gCImageIO.h"

namespace canvaspanestest
{
using namespace resourcepanetest;
using Manager = CQK3CanvasPresetManager;

// The interface's messages carry pointers inside their 64-bit value, so the object passed here has
// to stay alive until the ProcessData call returns.
int64_t Addr(const void* at)
{
    return int64_t(reinterpret_cast<intptr_t>(at));
}

// The pixels rise along both axes modulo 256: Grain(4, 0x20) starts at 0x20 and ends at 0x26 in
// the far corner. Grains made from different first values can therefore be told apart by their
// top-left pixel alone.
std::unique_ptr<CImage8> Grain(int32_t side, uint8_t first)
{
    auto image = std::make_unique<CImage8>(side, side);
    CImNav8 nav(image.get());
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
            nav.Row(y)[x] = uint8_t(first + x + y);
    return image;
}

// The painting's papers as the layer stack answers for them: index -1 is
// the painting's own, 0 up the layers. A set is kept with the first pixel
// of the grain it carried (-1 for none), and becomes the paper.
class CPapers : public gCCmdTarget
{
public:
    // The info's texture pointer has to point at m_pGrain's image or be null. Code that replaces
    // m_pGrain must renew the pointer as well, or it is left on a freed image.
    struct SPaper
    {
        CCanvasInfo m_Info;
        std::unique_ptr<CImage8> m_pGrain;
    };
    struct SSet
    {
        long m_nIndex;
        int m_nFirstGrainPixel;
        float m_rScale;
        float m_rDepth;
        uint32_t m_nColour;
        // This compares the five fields together, the floats without tolerance, so a test can
        // check a whole list of sets in one expectation.
        bool operator==(const SSet&) const = default;
    };

    // Real pixels lie in 0 to 255, so -1 cannot be mistaken for one. The cast is there because the
    // navigator takes a non-const image; nothing is written through it.
    static int FirstPixel(const CImage8* grain) { return grain ? CImNav8(const_cast<CImage8*>(grain)).Row(0)[0] : -1; }

    // The layers run from 0 to count - 1. With a count of 0, the painting's own index -1 is the
    // one index still accepted by msgCanvasInfo.
    void SetLayers(long count) { m_nLayers = count; }
    // Asking for an index that has no entry yet creates a default paper without a grain. There is
    // no range check against m_nLayers here.
    SPaper& Paper(long index) { return m_aPapers[index]; }
    // Assigning the new image frees the old one, so the info's texture pointer is renewed straight
    // after it.
    void GiveGrain(long index, uint8_t first)
    {
        SPaper& paper = m_aPapers[index];
        paper.m_pGrain = Grain(4, first);
        paper.m_Info.m_imPaperTexture = paper.m_pGrain.get();
    }

    // A flag of 0 asks and any other flag sets. msgCanvasInfo brings the info in data and the
    // layer index in value, while the other messages use value as the address to write the answer
    // to.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        switch (id)
        {
        case msgCanvasInfo:
        {
            auto* info = static_cast<CCanvasInfo*>(const_cast<void*>(data));
            // With the default four layers, indexes -1 to 3 are answered. Index 4 or a null info
            // gets 6, and neither the record nor the papers change.
            if (!info || value < -1 || value >= m_nLayers)
                return 6;
            SPaper& paper = m_aPapers[long(value)];
            if (!flag)
            {
                *info = paper.m_Info;
                return 0;
            }
            // The set is recorded before the stored paper is touched, from what the sender passed
            // in, so a test sees the sender's values and not the ones kept here.
            m_aSets.push_back({long(value), FirstPixel(info->m_imPaperTexture), info->m_rPaperTextureScale,
                               info->m_rPaperTextureDepth, uint32_t(info->m_pxPaperColour)});
            // The pixels are copied because the sender's image may not outlive the call. The copy
            // is finished before the old grain is released, which also covers a sender that hands
            // back the very texture it got from an earlier request.
            std::unique_ptr<CImage8> kept;
            if (info->m_imPaperTexture)
            {
                const CImage8* given = info->m_imPaperTexture;
                kept = std::make_unique<CImage8>(given->GetWidth(), given->GetHeight());
                CImNav8 to(kept.get()), from(const_cast<CImage8*>(given));
                for (int32_t y = 0; y < given->GetHeight(); ++y)
                    for (int32_t x = 0; x < given->GetWidth(); ++x)
                        to.Row(y)[x] = from.Row(y)[x];
            }
            // The order matters: the assignment overwrites the texture field with the sender's
            // pointer, and the line after next turns it to the kept copy. The listener is told
            // after this, so if it asks back during the notice it gets the new paper.
            paper.m_Info = *info;
            paper.m_pGrain = std::move(kept);
            paper.m_Info.m_imPaperTexture = paper.m_pGrain.get();
            // No copy of the coloured paper is kept here, so the stored info must not go on
            // pointing at the sender's.
            paper.m_Info.m_pColouredPaper = nullptr;
            // The painting's notice to the interface, during the set.
            if (m_pListener)
                (void)m_pListener->ProcessData(msgCanvasInfo, this, value, 1);
            return 0;
        }
        case msgSetActiveLayer:
            // The answer is written through the address in value, and just for a question; a null
            // address is passed over.
            if (auto* at = reinterpret_cast<long*>(intptr_t(value)); at && !flag)
                *at = m_nActive;
            return 0;
        case msgLayerCount:
            if (auto* at = reinterpret_cast<long*>(intptr_t(value)); at && !flag)
                *at = m_nLayers;
            return 0;
        case msgDefaultPaperColour:
            // With no stored colour nothing is written, so the asker's variable keeps what it held
            // and the asker can fall back on its own default.
            if (auto* at = reinterpret_cast<CPixel*>(intptr_t(value)); at && !flag && m_nStoredColour)
                *at = CPixel(m_nStoredColour);
            return 0;
        default:
            return 0;
        }
    }

    long m_nLayers = 4;
    // A layer pane made with index -1 takes this as the layer to edit.
    long m_nActive = 0;
    // Not owned. It is called in the middle of a set, so a test that points it at a pane must
    // clear it before that pane is destroyed.
    gCCmdTarget* m_pListener = nullptr;
    // 0 means that no colour is stored.
    uint32_t m_nStoredColour = 0;
    std::map<long, SPaper> m_aPapers;
    // The list grows until a test clears it, so tests clear it just before the action whose sets
    // they count.
    std::vector<SSet> m_aSets;
};

// The grain picker as the canvas panes meet it: an open pane of its panel
// that answers with a file.
class CFakeGrainPicker : public CQK3PaneFace
{
public:
    int32_t PanelID() const override { return CQK3CanvasPane::kGrainPickerPanel; }
    long SetupRoot(gCCmdTarget*, CWidget*, int64_t) override { return 0; }
    void SetDockOwner(gCCmdTarget*) override {}
    long Show(long, long, int64_t, gCCmdTarget*) override { return 0; }
    long Hide(long, long, int64_t) override { return 0; }
    long Visible() const override { return 1; }
    long TemporaryHide(long) override { return 0; }
    long TemporaryShow(long) override { return 0; }
    // The reply the picker's base sends to its opener.
    long Answer(gCCmdTarget* opener, const gCFRef& file)
    {
        // The cast to void gives the start of the complete object, whichever base the call came
        // through, so the opener receives one fixed identity for the sender. The file goes by
        // address and is needed for the length of the call.
        return opener->ProcessData(msgCanvasPickerChoice, dynamic_cast<const void*>(this), Addr(&file), 1);
    }
};

// The canvas pane with its closing kept, and the hide's reply sent as the
// hide would send it.
class CClosingCanvasPane : public CQK3CanvasPane
{
public:
    // The result is recorded before the hide is prepared, so it is kept whatever PrepareForHide
    // answers. An empty m_aClosed therefore means that the pane did not try to close.
    long CloseModalPane(long result) override
    {
        m_aClosed.push_back(result);
        return PrepareForHide(0, 0, result);
    }
    // Reaches the base's member directly, so that a test can compare a picker holding a working
    // preset with one that has none.
    void GiveWorkingPreset() { m_pWorkingPreset = std::make_unique<CQK3CanvasPreset>(); }
    CCanvasPresetTile* Tiles() const { return m_pTiles.get(); }
    std::vector<long> m_aClosed;
};

// Each test starts with three presets in the shipped Essentials category: Plain without a grain,
// Tinted with one, and Broken cut short. Requests the panes send to the backbone are forwarded to
// m_Papers, and target plays the panes' opener.
class CCanvasPanesTest : public CResourcePaneFixture
{
protected:
    // The steps depend on each other: the image types and file locations are set up before the
    // manager, the manager before its app folder is asked for, and the preset files are written
    // before the rescan.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CResourcePaneFixture::SetUp());
        ASSERT_EQ(gCFTypeList::InitOSImageTypeList(), 0);
        ASSERT_EQ(m_Locations.SetupManager(), 0);
        auto manager = std::make_unique<Manager>();
        manager->SetFileLocations(&m_Locations);
        ASSERT_EQ(manager->SetupManager(), 0);
        // The plain pointer is taken before the ownership moves to the interface manager;
        // afterwards the local unique_ptr is empty.
        m_pManager = manager.get();
        ui.AdoptManager(CQK3CanvasPresetManagerFace::kManagerKey, std::move(manager));
        m_Shipped = Utf8(m_pManager->PresetCollection()->AppFolder()->Reference()) + "/Essentials/";
        fs::create_directories(m_Shipped);
        WritePreset("Plain", 0xFFFFFFFAu, 0, 0.5f, 0.5f);
        WritePreset("Tinted", 0xFF3050C0u, 0x20, 0.8f, -0.4f);
        // A preset whose records stop short: listed, never read.
        WritePreset("Broken", 0xFFFFFFFAu, 0x20, 0.5f, 0.5f);
        const std::string broken = m_Shipped + "Broken.canvaspreset";
        fs::resize_file(broken, fs::file_size(broken) - 40);
        // The preset files were written after SetupManager, so the manager has to scan its folders
        // again to list them.
        ASSERT_EQ(m_pManager->RescanCanvasPresets(), 0);
        // Confirms that the name lookup found a real category. The pane helpers select this group,
        // so without it the tests would fail later with less telling messages.
        ASSERT_EQ(Essentials() >= CQK3ResourcePane::kFirstCategoryGroup, true);

        // From here on a paper request or set that reaches the backbone ends in
        // CPapers::ProcessData.
        backbone.m_pForward = &m_Papers;
        ASSERT_EQ(ui.RegisterTarget(&target), 0);
        // The makers are registered statically and outlive this fixture, so the earlier one is
        // kept here and put back in TearDown.
        m_PreviousPicker = CQK3UIManagerFace::PanelMaker(CQK3CanvasPane::kGrainPickerPanel);
        CQK3UIManagerFace::RegisterPanelMaker(CQK3CanvasPane::kGrainPickerPanel,
                                              []() -> CQK3PaneFace* { return new CFakeGrainPicker; });
    }
    void TearDown() override
    {
        CQK3UIManagerFace::RegisterPanelMaker(CQK3CanvasPane::kGrainPickerPanel, m_PreviousPicker);
        (void)ui.RemoveTarget(&target);
        // The panes go first, while the papers, the image types and the base fixture they may use
        // are still in place.
        m_aCanvasPanes.clear();
        m_aLayerPanes.clear();
        backbone.m_pForward = nullptr;
        gCFTypeList::ClearOSImageTypeList();
        CResourcePaneFixture::TearDown();
    }

    // A grain of 0 writes a preset without a grain image; any other value is the first pixel of a
    // 4 by 4 grain.
    void WritePreset(const std::string& name, uint32_t colour, uint8_t grain, float scale, float depth)
    {
        CQK3CanvasPreset preset;
        preset.CanvasInfo().m_pxPaperColour = CPixel(colour);
        preset.CanvasInfo().m_rPaperTextureScale = scale;
        preset.CanvasInfo().m_rPaperTextureDepth = depth;
        if (grain)
        {
            std::unique_ptr<CImage8> image = Grain(4, grain);
            ASSERT_EQ(preset.SetGrainImage(static_cast<const CImage8*>(image.get())), 0);
        }
        ASSERT_EQ(preset.CreatePreset(File(m_Shipped + name + ".canvaspreset")), 0);
    }
    // A grey picture file whose first pixel is `first`.
    std::string WriteGrainFile(const std::string& name, uint8_t first)
    {
        const std::string path = m_Temp.Root() + "/grains/" + name;
        fs::create_directories(fs::path(path).parent_path());
        std::unique_ptr<CImage8> image = Grain(6, first);
        gCFRef ref(G(path));
        // A failure is reported with EXPECT because the ASSERT macros return without a value and
        // cannot be used in a function that returns one. The same holds for the two pane makers
        // below.
        EXPECT_EQ(gCImageIO::WriteImage(ref, *image, gCString(u"PNG"), gCImageIO::m_sDefaultSaveParams), 0);
        return path;
    }
    long Essentials() const { return m_pManager->PresetCollection()->CategoryUIDByName(G("Essentials")); }

    // The modal flag and the file locations are set before SetupRoot, and the category is selected
    // after it so that the page has tiles. The fixture owns the pane; the returned pointer stays
    // good until TearDown, even when the vector grows.
    CClosingCanvasPane* MakeCanvasPane(bool modal)
    {
        auto pane = std::make_unique<CClosingCanvasPane>();
        pane->m_fModal = modal ? 1 : 0;
        pane->SetFileLocations(&m_Locations);
        EXPECT_EQ(pane->SetupRoot(&target, parent, 0), 0);
        EXPECT_EQ(pane->SelectGroup(Essentials(), 0), 0);
        m_aCanvasPanes.push_back(std::move(pane));
        return m_aCanvasPanes.back().get();
    }
    // The index is just stored here. It is resolved to a real layer when the test calls
    // LocalPrepareForShow, with -1 standing for the active layer.
    CQK3LayerCanvasPane* MakeLayerPane(int32_t index = -1)
    {
        auto pane = std::make_unique<CQK3LayerCanvasPane>();
        EXPECT_EQ(pane->SetupRoot(&target, parent, 0), 0);
        pane->m_nLayerIndex = index;
        EXPECT_EQ(pane->SelectGroup(Essentials(), 0), 0);
        m_aLayerPanes.push_back(std::move(pane));
        return m_aLayerPanes.back().get();
    }
    // Slot 0 of a tile's user data holds its index among the page's objects, which leads to the
    // preset file whose name is compared. Look a tile up again after anything that may rebuild the
    // page, since the old pointer may then be gone.
    static CQK2Button* TileOf(CQK3ResourcePane& pane, const std::string& name)
    {
        for (long k = 0; k < pane.TileCount(); ++k)
            if (CWidget* tile = pane.TileButton(k)->Root())
                if (gCFRef* file = pane.PageObject(long(tile->GetUserData(0)));
                    file && Utf8(file->FullName()) == name + ".canvaspreset")
                    return pane.TileButton(k);
        return nullptr;
    }
    // Pixels of a picture widget of the pane that are not white.
    static long NotWhite(CQK3LayerCanvasPane* pane, int32_t id)
    {
        auto* widget = dynamic_cast<CImWidget*>(pane->Contents()->FindByID(id));
        CImage* image = widget ? widget->Image() : nullptr;
        void* pixels = nullptr;
        // -1 keeps a missing widget, a missing image or a failed lock apart from a blank picture,
        // which gives 0.
        if (!image || image->Lock(pixels) || !pixels)
            return -1;
        long n = 0;
        for (int32_t y = 0; y < image->GetHeight(); ++y)
        {
            // The row length is in bytes and may be more than four times the width, so the step is
            // made on a byte pointer before the cast to 32-bit pixels.
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const unsigned char*>(pixels) +
                                                                int64_t(y) * image->GetLockedRowBytes());
            // The whole 32-bit value is compared, alpha included, so a white pixel that is not
            // fully opaque counts as well.
            for (int32_t x = 0; x < image->GetWidth(); ++x)
                n += row[x] != 0xFFFFFFFFu;
        }
        (void)image->Unlock();
        return n;
    }
    // The tests read white as a tile that is not chosen. A missing tile, or a root of another
    // kind, gives 0.
    static uint32_t TintOf(CQK2Button* tile)
    {
        auto* widget = tile ? dynamic_cast<CCoWidget*>(tile->Root()) : nullptr;
        return widget ? widget->GetClientColour().Value() : 0;
    }
    // The replies the opener heard: the files' names.
    std::vector<std::string> Replies() const
    {
        // The recorded requests hold the file's address and not a copy, so this must be called
        // while the file that was sent still exists.
        std::vector<std::string> names;
        for (const auto& r : target.RequestsOf(msgCanvasPickerChoice))
            if (const auto* file = reinterpret_cast<const gCFRef*>(intptr_t(r.m_nValue)))
                names.push_back(Utf8(file->FullName()));
        return names;
    }
    // The panel comes from the maker registered in SetUp. The result is null if the panel is not
    // the fake picker, so callers assert on it before using it.
    CFakeGrainPicker* OpenPicker(gCCmdTarget* opener)
    {
        return dynamic_cast<CFakeGrainPicker*>(ui.CreatePanel(CQK3CanvasPane::kGrainPickerPanel, opener, nullptr));
    }

    CHeadlessDialogService m_Dialogs;
    // Declared after m_Dialogs because it takes its address: members are destroyed in reverse
    // order, so the service is uninstalled before the object it points to goes away.
    CScopedService<CDialogService> m_InstallDialogs{&m_Dialogs};
    CQK3FileLocationManager m_Locations;
    // Owned by the interface manager since SetUp, so it is not deleted here.
    Manager* m_pManager = nullptr;
    std::string m_Shipped;
    CPapers m_Papers;
    CQK3UIManagerFace::PaneMaker m_PreviousPicker = nullptr;
    std::vector<std::unique_ptr<CClosingCanvasPane>> m_aCanvasPanes;
    std::vector<std::unique_ptr<CQK3LayerCanvasPane>> m_aLayerPanes;
};

// --- The tiles ---

TEST_F(CCanvasPanesTest, EachPresetHasANamedTileAndOnlyAReadablePresetAPreviewOfItsPaper)
{
    CClosingCanvasPane* pane = MakeCanvasPane(false);
    // Broken counts too: a preset that cannot be read still gets a tile with its name, but its
    // preview stays hidden.
    ASSERT_EQ(pane->TileCount(), 3);
    for (const char* name : {"Plain", "Tinted", "Broken"})
    {
        SCOPED_TRACE(name);
        CQK2Button* tile = TileOf(*pane, name);
        ASSERT_NE(tile, nullptr);
        auto* label = dynamic_cast<CTxWidget*>(tile->Root()->FindByID(CCanvasPresetTile::kNameID));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(Utf8(label->String()), name);
        // Shipped with the application: the lock shows.
        EXPECT_TRUE(tile->Root()->FindByID(CCanvasPresetTile::kInstalledID)->Visible());
        auto* preview = dynamic_cast<CImWidget*>(tile->Root()->FindByID(CCanvasPresetTile::kPreviewID));
        ASSERT_NE(preview, nullptr);
        const bool broken = std::string(name) == "Broken";
        EXPECT_EQ(preview->Visible() != 0, !broken);
        if (broken)
            continue;
        // The preview is the widget's size.
        CImage* picture = preview->Image();
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->GetWidth(), long(preview->Width()));
        EXPECT_EQ(picture->GetHeight(), long(preview->Height()));
    }
    // The stroke of a tile is drawn on that preset's paper and grain.
    CCanvasPresetTile fresh;
    // A tile maker that has drawn nothing yet shows which grain a new preview canvas starts with.
    // That grain is read at run time so that the test does not depend on its value.
    ASSERT_EQ(fresh.MakePreviewCanvas(&target), 0);
    CCanvasInfo first;
    ASSERT_EQ(fresh.Canvas()->HandleCanvasInfoRequest(&first, 0), 0);
    ASSERT_NE(first.m_imPaperTexture, nullptr);
    const int startGrain = CPapers::FirstPixel(first.m_imPaperTexture);
    // A paper without a grain shows the grain the canvas started with, not
    // the grain of the tile before.
    for (const auto& [name, colour, grain] :
         {std::tuple{"Tinted", 0xFF3050C0u, 0x20}, {"Plain", 0xFFFFFFFAu, startGrain}, {"Tinted", 0xFF3050C0u, 0x20}})
    {
        SCOPED_TRACE(name);
        gCFRef file = File(m_Shipped + name + ".canvaspreset");
        // The tile itself is not needed and is deleted at once; what counts is the paper that
        // drawing it left on the shared preview canvas. Plain comes right after Tinted, so a
        // leftover grain would show up as 0x20 instead of startGrain.
        CWidget* tile = pane->Tiles()->Make(&file, nullptr, nullptr);
        ASSERT_NE(tile, nullptr);
        delete tile;
        CCanvasInfo drawn;
        ASSERT_EQ(pane->PreviewCanvas()->HandleCanvasInfoRequest(&drawn, 0), 0);
        EXPECT_EQ(uint32_t(drawn.m_pxPaperColour), colour);
        EXPECT_EQ(CPapers::FirstPixel(drawn.m_imPaperTexture), grain);
    }
}

// --- Clicks ---

TEST_F(CCanvasPanesTest, AClickInThePanelGivesThePresetsPaperToThePainting)
{
    CClosingCanvasPane* pane = MakeCanvasPane(false);
    m_Papers.m_aSets.clear();
    // An answer of 2 means that the pane took the click.
    ASSERT_EQ(pane->HandleButton(TileOf(*pane, "Tinted")), 2);
    ASSERT_EQ(m_Papers.m_aSets.size(), 1u);
    const CPapers::SSet& set = m_Papers.m_aSets[0];
    EXPECT_EQ(set.m_nIndex, -1);
    EXPECT_EQ(set.m_nColour, 0xFF3050C0u);
    EXPECT_EQ(set.m_nFirstGrainPixel, 0x20);
    EXPECT_FLOAT_EQ(set.m_rScale, 0.8f);
    EXPECT_TRUE(pane->m_aClosed.empty());
    // Applying a preset also puts it among the favourites.
    EXPECT_EQ(m_pManager->PresetCollection()->Favourites().ObjectCount(), 1);
}

TEST_F(CCanvasPanesTest, ThePaintingsNewPaperRebuildsTheShownPageUnlessATileOfItGaveIt)
{
    CClosingCanvasPane* pane = MakeCanvasPane(false);
    ASSERT_EQ(pane->Show(0, 0, 0, &target), 0);
    ASSERT_TRUE(pane->Visible());
    ASSERT_EQ(pane->SelectGroup(Essentials(), 0), 0);
    // CPapers now tells the pane about a set while the set is still running, so in a click the
    // notice arrives before HandleButton has returned.
    m_Papers.m_pListener = pane;
    // A mark on every tile of the page: a rebuilt page has none.
    auto markPage = [&]
    {
        // Slot 3 is used because slot 0 holds the index that TileOf relies on.
        for (long k = 0; k < pane->TileCount(); ++k)
            (void)pane->TileButton(k)->Root()->SetUserData(3, 77);
    };
    auto pageKept = [&]
    {
        for (long k = 0; k < pane->TileCount(); ++k)
            if (pane->TileButton(k)->Root()->GetUserData(3) != 77)
                return false;
        // The count is checked as well, since a page without tiles would pass the loop above.
        return pane->TileCount() == 3;
    };
    // The click's own preset: the tile clicked stays in use.
    markPage();
    // A rebuild during this call would destroy the tile whose click is still being handled, so the
    // marks have to survive.
    ASSERT_EQ(pane->HandleButton(TileOf(*pane, "Tinted")), 2);
    ASSERT_EQ(m_Papers.m_aSets.size(), 1u);
    EXPECT_TRUE(pageKept());
    // A paper from elsewhere: the page is made again.
    markPage();
    CCanvasInfo info;
    // The set goes through the backbone to the papers, which notify the pane just as in a click,
    // but this time no tile of the pane started it.
    ASSERT_EQ(backbone.ProcessData(msgCanvasInfo, &info, -1, 1), 0);
    EXPECT_FALSE(pageKept());
    EXPECT_EQ(pane->TileCount(), 3);
    // The pane is destroyed in TearDown, so the papers must not keep a pointer to it.
    m_Papers.m_pListener = nullptr;
}

TEST_F(CCanvasPanesTest, InTheModalPickerOnlyASecondClickOnTheSameTileSoonAfterAccepts)
{
    // The limit lies between the first two cases: 499 ms after the first click still accepts, and
    // 500 ms is already too late. The third case is quick enough but hits another tile.
    const struct
    {
        const char* name;
        const char* second;
        uint64_t afterMs;
        bool closes;
    } cases[] = {
        {"the same tile, 499 ms on", "Tinted", 499, true},
        {"the same tile, 500 ms on", "Tinted", 500, false},
        {"another tile, 10 ms on", "Plain", 10, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        target.m_aRequests.clear();
        // A new pane for each case, so no earlier click can count as the first of the pair.
        CClosingCanvasPane* pane = MakeCanvasPane(true);
        m_Papers.m_aSets.clear();
        ASSERT_EQ(pane->HandleButton(TileOf(*pane, "Tinted")), 2);
        // The test's own clock is moved on, so the result does not depend on how fast the test
        // runs.
        clock.AdvanceMilliSeconds(c.afterMs);
        ASSERT_EQ(pane->HandleButton(TileOf(*pane, c.second)), 2);
        EXPECT_EQ(pane->m_aClosed, c.closes ? std::vector<long>{CQK3ResourcePane::kAcceptValue} : std::vector<long>{});
        EXPECT_EQ(Replies(), c.closes ? std::vector<std::string>{"Tinted.canvaspreset"} : std::vector<std::string>{});
        // The picker never touches the painting.
        EXPECT_TRUE(m_Papers.m_aSets.empty());
        // A pair that does not accept still moves the choice: the tile clicked last is tinted, and
        // one that was not clicked stays white.
        if (!c.closes)
        {
            EXPECT_NE(TintOf(TileOf(*pane, c.second)), 0xFFFFFFFFu);
            EXPECT_EQ(TintOf(TileOf(*pane, "Broken")), 0xFFFFFFFFu);
        }
    }
}

TEST_F(CCanvasPanesTest, TheChoiceGoesOnlyToAnOpenerThatIsStillThere)
{
    // The registered case has to run first, because the target is not registered again after its
    // removal.
    for (bool registered : {true, false})
    {
        SCOPED_TRACE(registered ? "registered" : "gone");
        target.m_aRequests.clear();
        CClosingCanvasPane* pane = MakeCanvasPane(true);
        if (!registered)
        {
            // The pane was made with this target as its opener, so it still knows the target when
            // the interface manager no longer does.
            ASSERT_EQ(ui.RemoveTarget(&target), 0);
        }
        ASSERT_EQ(pane->HandleButton(TileOf(*pane, "Plain")), 2);
        // The clock has not moved between the clicks, so this one comes 0 ms after the first and
        // accepts. The pane closes in both cases; just the reply depends on the opener.
        ASSERT_EQ(pane->HandleButton(TileOf(*pane, "Plain")), 2);
        EXPECT_EQ(pane->m_aClosed, std::vector<long>{CQK3ResourcePane::kAcceptValue});
        EXPECT_EQ(Replies(), registered ? std::vector<std::string>{"Plain.canvaspreset"} : std::vector<std::string>{});
    }
}

TEST_F(CCanvasPanesTest, TheImportButtonWorksInACategoryOnly)
{
    CClosingCanvasPane* pane = MakeCanvasPane(false);
    CQK2Control* import = pane->GetControl(CQK3CanvasPane::kImportButtonID);
    ASSERT_NE(import, nullptr);
    EXPECT_TRUE(import->Active());
    // Favourites is a group but not a category, so there is no folder to import into and the
    // button goes inactive.
    ASSERT_EQ(pane->SelectGroup(CQK3ResourcePane::kFavouritesGroup, 0), 0);
    EXPECT_FALSE(import->Active());
    ASSERT_EQ(pane->SelectGroup(Essentials(), 0), 0);
    EXPECT_TRUE(import->Active());
    // The answer is queued before the click because the headless service has no user to ask. The
    // single dialog counted below shows that the button did open one.
    m_Dialogs.QueueCancel();
    ASSERT_EQ(pane->HandleButton(import), 2);
    EXPECT_EQ(m_Dialogs.Shown().size(), 1u);
}

// --- The menu ---

TEST_F(CCanvasPanesTest, AddCanvasPresetIsTakenByThePaneAndOtherItemsOfItsMenuGoOn)
{
    CClosingCanvasPane* pane = MakeCanvasPane(false);
    const struct
    {
        long item;
        long answer; // 2: taken, the menu manager runs nothing
    } cases[] = {{CQK3CanvasPane::kAddPresetItem, 2}, {CQK3CanvasPane::kAddCategoryCommand, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.item);
        ui.m_aCommands.clear();
        // The menu's ID travels as a number in the pointer argument, and the chosen item in value.
        EXPECT_EQ(pane->ProcessData(msgPopupMenuChoice, reinterpret_cast<const void*>(intptr_t(CQK3CanvasPane::kPaneMenuID)),
                                    c.item, 1),
                  c.answer);
        EXPECT_TRUE(ui.m_aCommands.empty());
        EXPECT_TRUE(m_Dialogs.Shown().empty());
    }
}

TEST_F(CCanvasPanesTest, WithoutAWorkingPresetThePickersPaperItemsChangeNothing)
{
    const std::string grain = WriteGrainFile("Coarse.png", 0x50);
    m_Papers.m_nStoredColour = 0xFF102030u;
    for (bool working : {false, true})
    {
        SCOPED_TRACE(working ? "a working preset" : "none");
        CClosingCanvasPane* pane = MakeCanvasPane(true);
        if (working)
            pane->GiveWorkingPreset();
        m_Papers.m_aSets.clear();
        ui.m_aCommands.clear();
        // Drops the dialogs of the round before, so that the count of 1 below belongs to this
        // round.
        m_Dialogs.Clear();
        EXPECT_EQ(pane->HandlePopupSelection(CQK3CanvasPane::kActionsMenuID, CQK3CanvasPane::kStoredColourItem), 2);
        m_Dialogs.QueueFiles({G(grain)});
        EXPECT_EQ(pane->HandlePopupSelection(CQK3CanvasPane::kActionsMenuID, CQK3CanvasPane::kGrainFileItem), 2);
        // The file is asked for either way.
        EXPECT_EQ(m_Dialogs.Shown().size(), 1u);
        // A modal picker edits its own working preset, so even when there is one neither a set nor
        // a command goes to the painting.
        EXPECT_TRUE(m_Papers.m_aSets.empty());
        EXPECT_TRUE(ui.m_aCommands.empty());
        EXPECT_TRUE(Alerts().empty());
        if (working)
        {
            EXPECT_EQ(uint32_t(pane->WorkingPreset()->CanvasInfo().m_pxPaperColour), 0xFF102030u);
            EXPECT_EQ(CPapers::FirstPixel(pane->WorkingPreset()->GrainImage()), 0x50);
        }
    }
}

TEST_F(CCanvasPanesTest, TheStoredPaperColourGoesToThePaintingByItsCommand)
{
    CClosingCanvasPane* pane = MakeCanvasPane(false);
    // With 0 the papers leave the request unanswered and the pane sends its default colour;
    // 0xFF102030 is sent as it is.
    for (uint32_t stored : {0u, 0xFF102030u})
    {
        SCOPED_TRACE(stored);
        m_Papers.m_nStoredColour = stored;
        ui.m_aCommands.clear();
        EXPECT_EQ(pane->HandlePopupSelection(CQK3CanvasPane::kActionsMenuID, CQK3CanvasPane::kStoredColourItem), 2);
        ASSERT_EQ(ui.m_aCommands.size(), 1u);
        EXPECT_EQ(ui.m_aCommands[0].m_nId, CQK3CanvasPane::kCmdSetCanvasColour);
        EXPECT_EQ(uint32_t(ui.m_aCommands[0].m_nValue), stored ? stored : CQK3CanvasPane::kDefaultPaperColour);
    }
}

TEST_F(CCanvasPanesTest, AGrainFromThePickerIsAppliedAsOneLoadedFromAFile)
{
    const std::string grain = WriteGrainFile("Coarse.png", 0x60);
    // This file is named like a picture but holds none, so it takes both routes through their
    // failure.
    const std::string notes = m_Temp.Root() + "/grains/Notes.png";
    Touch(notes);
    CClosingCanvasPane* pane = MakeCanvasPane(false);
    CFakeGrainPicker* picker = OpenPicker(pane);
    ASSERT_NE(picker, nullptr);

    // Both helpers clear the record first and return a copy of it, so the results of the two
    // routes can be compared after the record has been reused.
    auto byFile = [&](const std::string& path)
    {
        m_Papers.m_aSets.clear();
        m_Dialogs.QueueFiles({G(path)});
        EXPECT_EQ(pane->HandlePopupSelection(CQK3CanvasPane::kActionsMenuID, CQK3CanvasPane::kGrainFileItem), 2);
        return m_Papers.m_aSets;
    };
    auto byPicker = [&](const std::string& path)
    {
        m_Papers.m_aSets.clear();
        (void)picker->Answer(pane, File(path));
        return m_Papers.m_aSets;
    };
    for (const std::string& path : {grain, notes})
    {
        SCOPED_TRACE(path);
        m_Alerts.Clear();
        const std::vector<CPapers::SSet> fromFile = byFile(path);
        // The alerts are copied before they are cleared for the second route, so that a failure
        // has to be reported alike as well.
        const std::vector<std::string> fileAlerts = Alerts();
        m_Alerts.Clear();
        EXPECT_EQ(byPicker(path), fromFile);
        EXPECT_EQ(Alerts(), fileAlerts);
    }
    // Equal results would also come from two routes that do nothing, so the picker's set is
    // checked against fixed values too.
    ASSERT_EQ(byPicker(grain).size(), 1u);
    EXPECT_EQ(m_Papers.m_aSets[0].m_nIndex, -1);
    EXPECT_EQ(m_Papers.m_aSets[0].m_nFirstGrainPixel, 0x60);
    // The same reply from anyone but the grain picker is not taken.
    m_Papers.m_aSets.clear();
    // The reply carries an address, so the file needs a name and has to live past the call. The
    // sender passed next is the opener target, not the picker.
    gCFRef file = File(grain);
    (void)pane->ProcessData(msgCanvasPickerChoice, &target, Addr(&file), 1);
    EXPECT_TRUE(m_Papers.m_aSets.empty());
}

// --- The layer paper pane ---

TEST_F(CCanvasPanesTest, SwitchingALayersOwnPaperOnBorrowsTheNearestGrainBelowElseThePaintings)
{
    // The pane edits layer 2, so the search goes through layers 1 and 0 and then the painting. In
    // the first case 0x40 on layer 1 wins over 0x30; in the last, 0x70 on layer 3 lies above and
    // is passed over for 0x10.
    const struct
    {
        const char* name;
        std::vector<std::pair<long, uint8_t>> grains; // layer (-1: the painting) and its grain
        int borrowed;
    } cases[] = {
        {"a layer below has one", {{-1, 0x10}, {0, 0x30}, {1, 0x40}}, 0x40},
        {"only the bottom layer", {{-1, 0x10}, {0, 0x30}}, 0x30},
        {"only the painting", {{-1, 0x10}, {3, 0x70}}, 0x10},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Papers.m_aPapers.clear();
        for (auto [layer, first] : c.grains)
            m_Papers.GiveGrain(layer, first);
        CQK3LayerCanvasPane* pane = MakeLayerPane(2);
        // Layer 2 has no grain in these cases, so the pane opens as following: no override, no
        // grain, and the cover over the controls.
        ASSERT_EQ(pane->LocalPrepareForShow(0), 0);
        EXPECT_EQ(pane->Override(), 0);
        EXPECT_EQ(pane->Grain(), nullptr);
        EXPECT_TRUE(pane->Contents()->FindByID(CQK3LayerCanvasPane::kCoverID)->Visible());
        CQK2Control* toggle = pane->GetControl(CQK3LayerCanvasPane::kFollowToggleID);
        ASSERT_NE(toggle, nullptr);
        float off = 0.0f; // the toggle down: the layer no longer follows
        (void)pane->ProcessData(msgControlValueChanged, toggle, Addr(&off), 1);
        EXPECT_EQ(pane->Override(), 1);
        EXPECT_EQ(CPapers::FirstPixel(pane->Grain()), c.borrowed);
        EXPECT_FALSE(pane->Contents()->FindByID(CQK3LayerCanvasPane::kCoverID)->Visible());
    }
}

TEST_F(CCanvasPanesTest, OnlyOKWritesTheLayersPaperAndOffMakesItFollowThePaintings)
{
    // A written row is the layer, first grain pixel, scale, depth and colour. With its own paper
    // on, layer 1 gets the new grain 0x55 and the dialled values. When following, the grain is
    // gone (-1), and the scale, depth and colour are those the layer had before the edits.
    const struct
    {
        const char* name;
        long result;
        bool on;
        std::vector<CPapers::SSet> written;
    } cases[] = {
        {"OK, own paper", CQK3ResourcePane::kAcceptValue, true, {{1, 0x55, 0.25f, -0.5f, 0xFFFFFFFAu}}},
        {"OK, following", CQK3ResourcePane::kAcceptValue, false, {{1, -1, 0.7f, 0.6f, 0xFF808080u}}},
        {"Cancel", 123032, true, {}},
        {"Escape", 0, true, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Papers.m_aPapers.clear();
        // A layer that has a grain opens with its own paper switched on, which the Override check
        // below confirms.
        m_Papers.GiveGrain(1, 0x33);
        m_Papers.Paper(1).m_Info.m_rPaperTextureScale = 0.7f;
        m_Papers.Paper(1).m_Info.m_rPaperTextureDepth = 0.6f;
        m_Papers.Paper(1).m_Info.m_pxPaperColour = CPixel(0xFF808080u);
        m_Papers.m_nActive = 1;
        CQK3LayerCanvasPane* pane = MakeLayerPane();
        ASSERT_EQ(pane->LocalPrepareForShow(0), 0);
        EXPECT_EQ(pane->LayerIndex(), 1);
        EXPECT_EQ(pane->Override(), 1);
        EXPECT_EQ(CPapers::FirstPixel(pane->Grain()), 0x33);
        // The dials report through the same message as the toggle, with the address of the new
        // value, so both locals have to outlive the calls.
        float depth = -0.5f, scale = 0.25f;
        (void)pane->ProcessData(msgControlValueChanged, pane->GetControl(CQK3LayerCanvasPane::kDepthDialID),
                                Addr(&depth), 1);
        (void)pane->ProcessData(msgControlValueChanged, pane->GetControl(CQK3LayerCanvasPane::kScaleDialID),
                                Addr(&scale), 1);
        gCFRef grain = File(WriteGrainFile("Own.png", 0x55));
        ASSERT_EQ(pane->SetPaperGrainFromFile(&grain, 0), 0);
        if (!c.on)
        {
            // Switching off comes after the edits, so the following case also shows that the
            // dialled values and the loaded grain are dropped.
            ASSERT_EQ(pane->SetOverrideState(0, 0), 0);
        }
        // Cleared right before the hide, so that what is compared is what the closing itself
        // wrote.
        m_Papers.m_aSets.clear();
        ASSERT_EQ(pane->PrepareForHide(0, 0, c.result), 0);
        EXPECT_EQ(m_Papers.m_aSets, c.written);
    }
}

TEST_F(CCanvasPanesTest, ALayerIndexPastTheLastLayerIsTheLastLayer)
{
    // There are four layers, so 9 is brought down to 3, while 3 is kept. An index of -1 takes the
    // active layer 2, and 0 is a real layer and stays 0 although layer 2 is active.
    const struct
    {
        int32_t asked;
        long active;
        long shown; // -1: the pane does not show
    } cases[] = {{9, 0, 3}, {3, 0, 3}, {-1, 2, 2}, {0, 2, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.asked);
        m_Papers.m_nActive = c.active;
        CQK3LayerCanvasPane* pane = MakeLayerPane(c.asked);
        EXPECT_EQ(pane->LocalPrepareForShow(0), 0);
        EXPECT_EQ(pane->LayerIndex(), c.shown);
    }
    // No layers: nothing to edit, and OK writes nothing.
    m_Papers.SetLayers(0);
    CQK3LayerCanvasPane* pane = MakeLayerPane(0);
    // With no layer to fall back on, the preparation ends with an error code in place of the 0
    // that lets the pane show.
    EXPECT_EQ(pane->LocalPrepareForShow(0), 24);
}

TEST_F(CCanvasPanesTest, OnlyAPictureFromTheGrainPickerReplacesTheLayersGrain)
{
    const std::string coarse = WriteGrainFile("Coarse.png", 0x66);
    const std::string notes = m_Temp.Root() + "/grains/Notes.png";
    Touch(notes);
    // The layer starts with grain 0x33. A file that cannot be read as a picture, or is not there,
    // has to leave that grain and the override as they were.
    const struct
    {
        const char* name;
        std::string path;
        int grain;
    } cases[] = {
        {"a picture", coarse, 0x66},
        {"no picture", notes, 0x33},
        {"a missing file", m_Temp.Root() + "/grains/Gone.png", 0x33},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Papers.m_aPapers.clear();
        m_Papers.GiveGrain(0, 0x33);
        CQK3LayerCanvasPane* pane = MakeLayerPane(0);
        ASSERT_EQ(pane->LocalPrepareForShow(0), 0);
        CFakeGrainPicker* picker = OpenPicker(pane);
        ASSERT_NE(picker, nullptr);
        (void)picker->Answer(pane, File(c.path));
        EXPECT_EQ(CPapers::FirstPixel(pane->Grain()), c.grain);
        EXPECT_EQ(pane->Override(), 1);
    }
}

TEST_F(CCanvasPanesTest, APresetTileGivesTheLayerThatPresetsGrainScaleAndDepth)
{
    // A backbone that makes crayons, so that the preview paints.
    CFakeBackbone crayons;
    // Requests this backbone does not answer itself still have to reach the papers, since the pane
    // asks for its layer's info there.
    crayons.m_pForward = &m_Papers;
    crayons.m_fnMakeTool = [](long type) -> CToolBaseFace*
    {
        // Just this one tool type is made; a request for another gets null.
        if (type != 4902)
            return nullptr;
        auto* crayon = new CCrayonNew;
        crayon->InitializeTool();
        return crayon;
    };
    // Replaces the fixture's backbone until the end of the test. It is declared after crayons so
    // that it is undone before that object is destroyed.
    CScopedBackboneModule scopedCrayons{&crayons};
    CQK3LayerCanvasPane* pane = MakeLayerPane(0);
    ASSERT_EQ(pane->LocalPrepareForShow(0), 0);
    ASSERT_EQ(pane->Override(), 0);
    // Exactly 0 also proves that the picture was found and locked, since NotWhite gives -1
    // otherwise.
    EXPECT_EQ(NotWhite(pane, CQK3LayerCanvasPane::kPreviewID), 0) << "the layer follows the painting's paper";
    ASSERT_EQ(pane->HandleButton(TileOf(*pane, "Tinted")), 2);
    EXPECT_EQ(pane->Override(), 1);
    EXPECT_EQ(CPapers::FirstPixel(pane->Grain()), 0x20);
    // The layer followed the painting's paper until the click: the preview
    // shows the stroke on the preset's paper all the same.
    EXPECT_GT(NotWhite(pane, CQK3LayerCanvasPane::kPreviewID), 100);
    EXPECT_FLOAT_EQ(pane->Scale(), 0.8f);
    EXPECT_FLOAT_EQ(pane->Depth(), -0.4f);
    EXPECT_NE(TintOf(TileOf(*pane, "Tinted")), 0xFFFFFFFFu);
    EXPECT_EQ(TintOf(TileOf(*pane, "Plain")), 0xFFFFFFFFu);
    // Nothing reaches the painting before OK.
    EXPECT_TRUE(m_Papers.m_aSets.empty());
    // The click changed just the pane's own state; accepting is what sends it, as a single set for
    // the layer.
    ASSERT_EQ(pane->PrepareForHide(0, 0, CQK3ResourcePane::kAcceptValue), 0);
    ASSERT_EQ(m_Papers.m_aSets.size(), 1u);
    EXPECT_EQ(m_Papers.m_aSets[0].m_nFirstGrainPixel, 0x20);
}
} // namespace canvaspanestest
