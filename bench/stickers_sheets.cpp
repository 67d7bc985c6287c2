// The sticker sheets a painter waits for: the registry's scan of the sheet
// collection at start-up (each file's header read, nothing of its
// stickers), 500 sheet files in five categories, within a budget of 50 ms;
// and the reduced copies of a 1024 x 1024 sticker's eight maps, built before
// its first placement, within 40 ms, the maps shared over the application's
// worker pool.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "CAppBase.h"
#include "CExecutableRootsService.h"
#include "CHeadlessAlertService.h"
#include "CImNavBase.h"
#include "CImage.h"
#include "CImage8.h"
#include "CNativePath.h"
#include "CQtImageCodecService.h"
#include "CRootsService.h"
#include "CScopedService.h"
#include "CSticker.h"
#include "CStickerManager.h"
#include "CStickerSheet.h"
#include "CThreadPool.h"
#include "gCMemFile.h"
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

unsigned char* Row(const CImNavBase& nav, int32_t y)
{
    return static_cast<unsigned char*>(nav.m_pPixels) + ptrdiff_t(y) * nav.m_nRowBytes;
}

class CBenchApp : public CAppBase
{
public:
    explicit CBenchApp(gCStringTable* table) { m_pStringTable = table; }
    ~CBenchApp() override { m_pStringTable = nullptr; }
    long IsSystemCursorVisible() const override { return 1; }
    void HideSystemCursor() override {}
    void ShowSystemCursor() override {}
    long IsFenwixCursorVisible() const override { return 0; }
    void HideFenwixCursor() override {}
    void ShowFenwixCursor() override {}
};

// An application root with the sheet files, removed at the end.
struct STree
{
    explicit STree(int files)
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/stickers-scan-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        m_sRoot = mkdtemp(buffer.data()) ? buffer.data() : "";
        setenv("HOME", (m_sRoot + "/home").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_sRoot + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_sRoot + "/config").c_str(), 1);
        fs::create_directories(m_sRoot + "/home/Documents");
        const std::pair<uint32_t, const char16_t*> texts[] = {
            {225, u"Prod"}, {284, u"Res"}, {233, u"Ship:Stick|Stick"}, {279, u"Pigmora Sticker Sheet 1"}};
        for (const auto& [id, text] : texts)
            (void)m_Strings.AddEntry(id, gCString(text), gCString());
        m_Roots.SetApplicationRoot(Text(m_sRoot + "/app/"));
        m_Roots.SetSupportRoot(Text(m_sRoot + "/"));
        // One sheet's file, its id changed per file: a sticker of 64 x 64
        // so that the stickers a quick read passes over are not nothing.
        CStickerSheet sheet;
        sheet.m_ptSize = gCPoint(256, 256);
        sheet.m_ptGrid = gCPoint(4, 4);
        for (long i = 0; i < 4; ++i)
            (void)sheet.SetImage(i, 0, new CImage(64, 64));
        std::memset(sheet.m_aID, 0x5A, 16);
        gCMemFile file;
        (void)sheet.SaveData(file, 1);
        std::vector<uint8_t> bytes(file.GetBlock()->m_pData, file.GetBlock()->m_pData + file.GetSize());
        // The header, its zero byte, the record's head and the id item's.
        const size_t idAt = size_t(CStickerSheet::FileHeaderText().GetLength()) + 1 + 12 + 12;
        for (int f = 0; f < files; ++f)
        {
            const std::string folder = m_sRoot + "/app/Ship/Stick/Category " + std::to_string(f % 5);
            fs::create_directories(folder);
            std::memcpy(&bytes[idAt], &f, sizeof f);
            std::ofstream(folder + "/Sheet " + std::to_string(f) + ".stk", std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
    }
    ~STree()
    {
        std::error_code ignored;
        if (!m_sRoot.empty())
            fs::remove_all(m_sRoot, ignored);
    }
    std::string m_sRoot;
    gCStringTable m_Strings;
    CBenchApp m_App{&m_Strings};
    CExecutableRootsService m_Roots;
    CScopedService<CRootsService> m_InstallRoots{&m_Roots};
    CHeadlessAlertService m_Alerts;
    CScopedService<CAlertService> m_InstallAlerts{&m_Alerts};
    CQtImageCodecService m_Codecs;
    CScopedService<CImageCodecService> m_InstallCodecs{&m_Codecs};
};

void BM_ScanSheetRegistry(benchmark::State& state)
{
    STree tree(int(state.range(0)));
    CStickerManager manager;
    (void)manager.ScanForStickerSheets(); // the collection is made once
    for (auto _ : state)
    {
        (void)manager.ScanForStickerSheets();
        benchmark::DoNotOptimize(manager.StickerSheetCount());
    }
    if (manager.StickerSheetCount() != state.range(0))
        state.SkipWithError("not every sheet was registered");
    state.counters["budget_ms"] = 50;
}
BENCHMARK(BM_ScanSheetRegistry)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_PrepareHelperMaps(benchmark::State& state)
{
    const int32_t side = int32_t(state.range(0));
    // As in the program: the maps' pyramids go to the application's pool.
    CThreadPool pool{20};
    CThreadPool::SetApplicationPool(&pool);
    for (auto _ : state)
    {
        state.PauseTiming();
        CSticker sticker;
        for (long m = 0; m < CSticker::kMapCount; ++m)
        {
            CImageBase* map = m == 0 || m == 4 ? static_cast<CImageBase*>(new CImage(side, side))
                                               : static_cast<CImageBase*>(new CImage8(side, side));
            CImNavBase nav(map, nullptr);
            for (int32_t y = 0; y < side; ++y)
                std::memset(Row(nav, y), (y * 7 + int(m)) & 0xFF, size_t(side) * size_t(map->GetBytesPerPixel()));
            (void)sticker.SetImage(m, map);
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(sticker.PrepareHelperMaps());
        state.PauseTiming();
        (void)sticker.Reset();
        state.ResumeTiming();
    }
    CThreadPool::SetApplicationPool(nullptr);
    state.counters["budget_ms"] = 40;
}
BENCHMARK(BM_PrepareHelperMaps)->Arg(1024)->Unit(benchmark::kMillisecond);
} // namespace
