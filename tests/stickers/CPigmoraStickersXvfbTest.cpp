// The real program's sticker sheets: the shipped sheets register at start-up
// under the splash screen's scanning text, and a painting that carries its
// own sheet in a pool block opens and is saved with Ctrl+S, the block
// written back as it was read.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CImNavBase.h"
#include "CImage.h"
#include "CImageCodecService.h"
#include "CQtImageCodecService.h"
#include "CScopedService.h"
#include "CStickerSheet.h"
#include "../platform/PigmoraSession.h"
#include "QtTestSupport.h"
#include "../platform/SavedPainting.h"
#include "gCFRef.h"
#include "gCFile.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace stickersxvfb
{
namespace fs = std::filesystem;
constexpr long kScanningText = 3000000206;

std::vector<char> FileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), {});
}

// The pool block of one sheet of two stickers, written by the program's
// own sheet code to a file stream, as the painting's saver writes it.
std::vector<char> PoolBlock(const fs::path& scratch)
{
    CQtImageCodecService codecs;
    CScopedService<CImageCodecService> install(&codecs);
    CStickerSheet sheet;
    std::memset(sheet.m_aID, 0x6C, 16);
    sheet.m_csName = gCString(u"Travelling Sheet");
    sheet.m_ptSize = gCPoint(64, 32);
    sheet.m_ptGrid = gCPoint(2, 1);
    for (long s = 0; s < 2; ++s)
    {
        auto* colour = new CImage(20, 16);
        CImNavBase nav(colour, nullptr);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 20; ++x)
            {
                const uint32_t pixel = 0xFF000000u | uint32_t(x * 12) << 16 | uint32_t(y * 15) << 8 | uint32_t(s * 200);
                std::memcpy(static_cast<unsigned char*>(nav.m_pPixels) + ptrdiff_t(y) * nav.m_nRowBytes + x * 4,
                            &pixel, 4);
            }
        EXPECT_EQ(sheet.SetImage(s, 0, colour), 0);
        sheet.Sticker(s)->SetSheetPosition(gCRPoint(0.25f + 0.5f * float(s), 0.5f));
    }
    {
        gCFRef ref(gCString(scratch.u16string().c_str()));
        gCFile file;
        EXPECT_EQ(file.Open(&ref, 2), 0);
        EXPECT_EQ(file.WriteUint32(0xFF003B80u), 0);
        EXPECT_EQ(file.WriteInt64(0), 0);
        EXPECT_EQ(sheet.SaveData(file, 0), 0);
        const int64_t end = file.GetFilePos();
        EXPECT_EQ(file.SetFilePos(4), 0);
        EXPECT_EQ(file.WriteInt64(end - 12), 0);
        EXPECT_EQ(file.Close(), 0);
    }
    return FileBytes(scratch);
}

// The splash texts the program showed, in order.
std::vector<long> SplashTexts(const CPigmoraSession& session)
{
    std::vector<long> texts;
    const std::string word = "splash ";
    for (const std::string& line : TestLogLines(session.Log()))
        if (line.compare(0, word.size(), word) == 0)
            texts.push_back(std::stol(line.substr(word.size())));
    return texts;
}

bool Holds(const std::vector<char>& file, const std::vector<char>& block)
{
    return std::search(file.begin(), file.end(), block.begin(), block.end()) != file.end();
}

TEST(Pigmora, StickerSheetsRegisterUnderTheSplashAndAPaintingKeepsItsPoolBlock)
{
    const fs::path shipped = fs::path(PIGMORA_BUILT_RESOURCES) / "Stickers";
    ASSERT_TRUE(fs::is_regular_file(shipped / "Nature" / "Leaves.stk"));
    ASSERT_TRUE(fs::is_regular_file(shipped / "Shapes" / "Stars.stk"));

    CPigmoraSession session;
    const fs::path folder = fs::temp_directory_path() / ("pigmora-pool-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path painting = folder / "pool.ptg";
    SaveOneLayerPainting(painting, u"pool", 320, 240, [](CLayer&) {});
    const std::vector<char> block = PoolBlock(folder / "block.bin");
    ASSERT_GT(block.size(), 100u);
    {
        std::ofstream out(painting, std::ios::binary | std::ios::app);
        out.write(block.data(), std::streamsize(block.size()));
    }
    const std::vector<char> before = FileBytes(painting);
    ASSERT_TRUE(Holds(before, block));

    ASSERT_TRUE(session.Start({painting.string()})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("pool");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.WaitForMenuBar(window));

    // The scan ran under the splash, which then went on to other texts.
    const std::vector<long> splash = SplashTexts(session);
    const auto scanning = std::find(splash.begin(), splash.end(), kScanningText);
    ASSERT_NE(scanning, splash.end()) << "the splash showed the scanning text";
    EXPECT_NE(std::find(scanning, splash.end(), -1L), splash.end()) << "and was cleared after it";

    // A stroke, so that the painting has something to save.
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 120, 200) + " mousedown 1"));
    for (int step = 1; step <= 12; ++step)
        ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 120 + 10 * step, 200 + 3 * step) + " sleep 0.01"));
    ASSERT_TRUE(session.Run("xdotool mouseup 1"));
    const std::string id = std::to_string(window);
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + id + " sleep 0.3 key ctrl+s"));
    ASSERT_TRUE(WaitUntil([&] { return FileBytes(painting) != before && !FileBytes(painting).empty(); }))
        << "Ctrl+S wrote the painting";
    // The save is complete once the file holds its last block: wait for
    // the block, then for the file to stop changing.
    EXPECT_TRUE(WaitUntil([&] { return Holds(FileBytes(painting), block); })) << "the pool block came back unchanged";
    EXPECT_EQ(session.Close(window), 0);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
} // namespace stickersxvfb
