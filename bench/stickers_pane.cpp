// The sticker pane's page as a painter opens it: 40 tiles, each made from
// the shipped tile resource with its sheet's thumbnail drawn over white and
// its name fitted, within a budget of 150 ms.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "AppDouble.h"
#include "CExecutableRootsService.h"
#include "CFontService.h"
#include "CHeadlessAlertService.h"
#include "CHeadlessFontService.h"
#include "CImNavBase.h"
#include "CImage.h"
#include "CNativePath.h"
#include "CQK3StickerPane.h"
#include "CQtImageCodecService.h"
#include "CRootsService.h"
#include "CScopedService.h"
#include "CStickerManager.h"
#include "CStickerSheet.h"
#include "CWidgetConstructor.h"
#include "TextWidgetKinds.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCImageIO.h"
#include "gCMemFile.h"
#include "gCResourceIndex.h"
#include "gCStringTable.h"

namespace
{
namespace fs = std::filesystem;

gCString Text(const std::string& utf8)
{
    gCString text;
    CNativePath::ToString(utf8.data(), utf8.size(), text);
    return text;
}

// An application root with the sheet files (each with its thumbnail in its
// header, as the shipped ones have), removed at the end.
struct SPage
{
    explicit SPage(int files)
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/stickers-pane-XXXXXX";
        // mkdtemp replaces the X's in place, so it needs a writable, zero-terminated copy of the
        // pattern.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        // An empty root marks a failed mkdtemp, and the destructor then removes nothing.
        m_sRoot = mkdtemp(buffer.data()) ? buffer.data() : "";
        setenv("HOME", (m_sRoot + "/home").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_sRoot + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_sRoot + "/config").c_str(), 1);
        fs::create_directories(m_sRoot + "/home/Documents");
        const std::pair<uint32_t, const char16_t*> texts[] = {
            {225, u"Prod"}, {284, u"Res"}, {233, u"Ship:Stick|Stick"}, {279, u"Pigmora Sticker Sheet 1"}};
        for (const auto& [id, text] : texts)
            (void)m_Strings.AddEntry(id, gCString(text), gCString());
        m_App.SetStringTable(&m_Strings);
        gCImageIO::InstallEncoders();
        m_Roots.SetApplicationRoot(Text(m_sRoot + "/app/"));
        m_Roots.SetSupportRoot(Text(m_sRoot + "/"));
        gCFRef ref(Text(PIGMORA_BUILT_RESOURCES "/system.grf"));
        // The index is set up only if the file opened; the benchmark checks this flag before it
        // makes any tile.
        m_fResources = m_File.Open(&ref, 1) == 0 && m_Index.SetupIndex(&m_File) == 0;
        m_App.SetResources(&m_File, &m_Index);
        (void)CWidgetConstructor::RegisterWidgetKinds();
        (void)textwidgets::RegisterWidgetKinds();

        // One sheet of two 96-pixel stickers serves for all the files; only its id changes between
        // saves.
        CStickerSheet sheet;
        sheet.m_ptSize = gCPoint(256, 128);
        sheet.m_ptGrid = gCPoint(2, 1);
        for (long i = 0; i < 2; ++i)
        {
            auto* image = new CImage(96, 96);
            CImNavBase nav(image, nullptr);
            for (int32_t y = 0; y < 96; ++y)
                for (int32_t x = 0; x < 96; ++x)
                {
                    // Each term stays within its own byte, as x * 2 and y * 2 reach 190 at most
                    // and i * 200 is 0 or 200. For x = 10, y = 20 in the second image the pixel is
                    // 0xFF1428C8.
                    const uint32_t p = 0xFF000000u | uint32_t(x * 2) << 16 | uint32_t(y * 2) << 8 | uint32_t(i * 200);
                    std::memcpy(static_cast<uint8_t*>(nav.m_pPixels) + ptrdiff_t(y) * nav.m_nRowBytes + x * 4, &p, 4);
                }
            (void)sheet.SetImage(i, 0, image);
        }
        // The sheet is put together in memory rather than read from a file, so its largest size
        // and loaded flag are set by hand before the thumbnail is made.
        sheet.m_nLargestWidth = sheet.m_nLargestHeight = 96;
        sheet.m_fLoaded = 1;
        (void)sheet.GenerateThumbnail();
        std::memset(sheet.m_aID, 0x5A, 16);
        const std::string folder = m_sRoot + "/app/Ship/Stick/Shapes";
        fs::create_directories(folder);
        for (int f = 0; f < files; ++f)
        {
            // Overwrites only the first bytes of the id with the file number and leaves the rest
            // at 0x5A, so no two sheets share an id.
            std::memcpy(sheet.m_aID, &f, sizeof f);
            gCMemFile file;
            (void)sheet.SaveData(file, 1);
            std::ofstream(folder + "/Sheet number " + std::to_string(f) + ".stk", std::ios::binary)
                .write(reinterpret_cast<const char*>(file.GetBlock()->m_pData), std::streamsize(file.GetSize()));
        }
    }
    ~SPage()
    {
        // m_File and m_Index are declared after m_App and so are destroyed before it; the
        // application has to let go of them first, and before the file is closed.
        m_App.SetResources(nullptr, nullptr);
        m_App.SetStringTable(nullptr);
        (void)m_File.Close();
        std::error_code ignored;
        if (!m_sRoot.empty())
            fs::remove_all(m_sRoot, ignored);
    }
    std::string m_sRoot;
    gCStringTable m_Strings;
    CAppDouble m_App;
    gCFile m_File;
    gCResourceIndex m_Index;
    bool m_fResources = false;
    // Each service is declared just before the scoped installer that takes its address, so the
    // installer is destroyed while its service still exists. Keep the pairs in this order.
    CExecutableRootsService m_Roots;
    CScopedService<CRootsService> m_InstallRoots{&m_Roots};
    CHeadlessAlertService m_Alerts;
    CScopedService<CAlertService> m_InstallAlerts{&m_Alerts};
    CQtImageCodecService m_Codecs;
    CScopedService<CImageCodecService> m_InstallCodecs{&m_Codecs};
    CHeadlessFontService m_Fonts;
    CScopedService<CFontService> m_InstallFonts{&m_Fonts};
};

void BM_StickerPanePage(benchmark::State& state)
{
    const int tiles = int(state.range(0));
    // Declared before the manager and the pane so that the files, strings and services outlive
    // both.
    SPage page(tiles);
    if (!page.m_fResources)
    {
        state.SkipWithError("the built resources are missing");
        return;
    }
    CStickerManager manager;
    // Kept so that the backbone can be put back before the local manager is destroyed.
    gCCmdTarget* previous = gCCmdTarget::m_pBackboneModule;
    // The manager answers the backbone's sticker requests itself.
    gCCmdTarget::SetBackboneModule(&manager);
    (void)manager.ScanForStickerSheets(); // the collection is made once
    (void)manager.ScanForStickerSheets();
    CQK3StickerPane pane;
    // The page is filled by hand with one file reference for each sheet the scan registered.
    for (CStickerSheet* sheet : manager.Lists().Registry())
        (void)pane.m_aPageObjects.Add(new gCFRef(sheet->m_File));
    long made = 0;
    for (auto _ : state)
    {
        // A new parent for each pass; its construction and destruction fall inside the timed span
        // along with the tiles.
        CWidget parent;
        // Reset on each pass, so after the loop it holds the count of the last pass alone.
        made = 0;
        for (long k = 0; k < pane.PageObjectCount(); ++k)
            made += pane.GetWidgetForObject(CQK3ResourcePane::kFirstCategoryGroup, k, &parent) ? 1 : 0;
        benchmark::DoNotOptimize(made);
    }
    gCCmdTarget::SetBackboneModule(previous);
    // Helps to place a shortfall: 38 sheets and 38 tiles point to the scan, while 40 sheets and 39
    // tiles point to the making of a tile.
    state.counters["sheets"] = double(manager.StickerSheetCount());
    state.counters["tiles"] = double(made);
    if (made != tiles)
        state.SkipWithError("not every tile was made");
    // Only reported beside the timing; nothing here compares the two or fails a slow run.
    state.counters["budget_ms"] = 150;
}
// The argument is both the number of sheet files written and the number of tiles that must be
// made.
BENCHMARK(BM_StickerPanePage)->Arg(40)->Unit(benchmark::kMillisecond);
} // namespace
