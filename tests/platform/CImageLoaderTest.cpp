/*
 * Drives CImageLoader against real files: painted images are saved as PNG, parsed chunk by chunk
 * and loaded back, while loads, saves and mask reads that must fail are checked for their return
 * code and for what they leave untouched. The fixture gives a test an empty folder, the Qt codecs
 * and a roots service, against whose application root relative names are resolved. The image type
 * list has to be filled before the PNG type id can be looked up in it, and is cleared again when
 * the test ends.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "CExecutableRootsService.h"
#include "CImNav.h"
#include "CImage.h"
#include "CImageLoader.h"
#include "CQtImageCodecService.h"
#include "CScopedService.h"
#include "eFileType.h"
#include "gCFRef.h"
#include "gCFTypeList.h"
#include "gCFile.h"
#include "gCString.h"
#include "ImagePixels.h"

namespace
{
namespace fs = std::filesystem;

gCString Text(const std::string& s)
{
    return gCString(s.c_str());
}

std::vector<unsigned char> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // The empty braces make the end-of-stream iterator. A file that cannot be opened gives an
    // empty vector, just as an empty file does.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// The CRC-32 of PNG chunks, worked bit by bit from the low end: the register starts as all ones
// and is inverted at the end, so no bytes at all give 0.
uint32_t Crc32(const unsigned char* p, size_t n)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i)
    {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

uint32_t BigEndian(const unsigned char* p)
{
    // The casts come before the shifts because a first byte of 0x80 or more would otherwise be
    // shifted into an int's sign bit. The bytes 0, 0, 1, 2 give 258.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The chunk names of a PNG whose signature, chunk lengths and CRCs are all
// sound; empty when anything is not.
std::vector<std::string> PngChunks(const std::vector<unsigned char>& bytes)
{
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 8 || !std::equal(signature, signature + 8, bytes.begin()))
        return {};
    std::vector<std::string> names;
    size_t at = 8;
    // Twelve bytes are the least a chunk takes: four each for length, name and CRC. Having them
    // here also keeps the subtraction below from wrapping.
    while (at + 12 <= bytes.size())
    {
        const uint32_t length = BigEndian(&bytes[at]);
        if (length > bytes.size() - at - 12)
            return {};
        const unsigned char* type = &bytes[at + 4];
        // The CRC covers the name and the data but not the length, and is stored right behind the
        // data.
        if (Crc32(type, length + 4) != BigEndian(type + 4 + length))
            return {};
        names.emplace_back(reinterpret_cast<const char*>(type), 4);
        at += 12 + length;
    }
    // One to eleven stray bytes at the end stop the loop short of the size, and the whole file is
    // refused.
    return at == bytes.size() ? names : std::vector<std::string>{};
}

class ImageLoader : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(gCFTypeList::InitOSImageTypeList(), 0);
        m_nPng = gCFTypeList::GetImageWriteTypeIDByExtension(gCString(u"png"));
        ASSERT_NE(m_nPng, 0);
        // The process id keeps test runs going side by side out of each other's folders; what an
        // earlier run with the same id left is removed first.
        m_Folder = fs::path(std::getenv("TMPDIR")) / ("loader-" + std::to_string(::getpid()));
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder);
        m_Roots.SetApplicationRoot(Text(std::string(PIGMORA_TEST_DATA) + "/"));
    }
    void TearDown() override
    {
        gCFTypeList::ClearOSImageTypeList();
        fs::remove_all(m_Folder);
    }

    // An image with opaque, transparent and half-transparent pixels.
    static void Paint(CImage& image)
    {
        // The pattern repeats along x + y: (0, 0) is clear, (1, 0) opaque, (2, 0) and (3, 0) half
        // transparent, (4, 0) clear again. Clear pixels are all zero, so a round trip says nothing
        // about colour kept under zero alpha.
        CImNav nav(&image);
        for (int32_t y = 0; y < nav.m_nHeight; ++y)
            for (int32_t x = 0; x < nav.m_nWidth; ++x)
                nav.Row(y)[x] = (x + y) % 4 == 0 ? CPixel(0u)
                                                 : CPixel((x + y) % 4 == 1 ? 0xFF : 0x80,
                                                          uint32_t(x * 40), uint32_t(y * 50), 0x7F);
    }

    gCString Path(const char* name) const { return Text((m_Folder / name).string()); }

    // Each service stands before the scoped installer that points to it, so the installer is
    // destroyed first and never outlives its service.
    CQtImageCodecService m_Codecs;
    CScopedService<CImageCodecService> m_InstallCodecs{&m_Codecs};
    CExecutableRootsService m_Roots;
    CScopedService<CRootsService> m_InstallRoots{&m_Roots};
    int32_t m_nPng = 0;
    fs::path m_Folder;
};

TEST_F(ImageLoader, SavedPngIsSoundAndLoadsBack)
{
    CImage image(7, 5);
    Paint(image);
    gCFRef ref(Path("saved.png"));
    ASSERT_EQ(CImageLoader::SaveImage(&ref, &image, uint32_t(m_nPng)), 0);
    const std::vector<std::string> chunks = PngChunks(ReadAll(m_Folder / "saved.png"));
    // This must stop the test on failure: an unsound file gives an empty list, on which front and
    // back may not be called.
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks.front(), "IHDR");
    EXPECT_EQ(chunks.back(), "IEND");
    // Nothing is left beside the file.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_Folder), fs::directory_iterator()), 1);

    CImage back;
    ASSERT_EQ(CImageLoader::LoadImage(Path("saved.png"), &back, 0), 0);
    EXPECT_EQ(Pixels(back), Pixels(image));
    CImage byRef;
    ASSERT_EQ(CImageLoader::LoadImage(&ref, &byRef), 0);
    EXPECT_EQ(Pixels(byRef), Pixels(image));
}

TEST_F(ImageLoader, SavedPngPassesPngcheck)
{
    if (std::system("command -v pngcheck >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pngcheck is not installed";
    CImage image(33, 17);
    Paint(image);
    gCFRef ref(Path("checked.png"));
    ASSERT_EQ(CImageLoader::SaveImage(&ref, &image, uint32_t(m_nPng)), 0);
    const std::string command = "pngcheck -q '" + (m_Folder / "checked.png").string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

// A mask pixel's alpha is the plain mean of its three channels: red gives 255 / 3 = 85, yellow 510
// / 3 = 170, and (10, 20, 31) gives 61 / 3, cut to 20. A brightness weighting would not give red
// and blue the same 85.
TEST_F(ImageLoader, SetAlphaFromAnImageMagickMask)
{
    // The mask (4 × 3, RGB with gamma and chromaticity chunks, made by
    // ImageMagick): white, black, red, (90, 120, 150); (30, 60, 90), yellow,
    // blue, (10, 20, 31); grey 128, (1, 2, 3), white, black.
    const uint32_t alphas[3][4] = {{255, 0, 85, 120}, {60, 170, 85, 20}, {128, 2, 255, 0}};
    CImage image(6, 5);
    // The starting alpha 0x77, 119, is none of the mask's values, so an untouched pixel cannot
    // pass for a covered one.
    CImNav(&image).Fill(CPixel(0x77102030));
    ASSERT_EQ(CImageLoader::SetAlphaFromFile(
                  Text(std::string(PIGMORA_TEST_DATA) + "/image/alpha-mask.png"), &image, 0),
              0);
    CImNav nav(&image);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x)
        {
            // Only the part the mask covers changes, and only the alpha.
            const uint32_t a = x < 4 && y < 3 ? alphas[y][x] : 0x77;
            ASSERT_EQ(nav.Row(y)[x].Value(), a << 24 | 0x102030) << x << "," << y;
        }

    // The same by a name relative to the application folder.
    CImage relative(2, 2);
    // Here the image is smaller than the mask and takes just its top left corner: white at (0, 0),
    // yellow at (1, 1).
    ASSERT_EQ(CImageLoader::SetAlphaFromFile(gCString(u"image/alpha-mask.png"), &relative, 1), 0);
    CImNav r(&relative);
    EXPECT_EQ(r.Row(0)[0].Value() >> 24, 255u);
    EXPECT_EQ(r.Row(1)[1].Value() >> 24, 170u);

    // A failed load leaves the image as it was.
    CImNav(&relative).Fill(CPixel(0x55000000));
    EXPECT_EQ(CImageLoader::SetAlphaFromFile(Path("missing.png"), &relative, 0), 14);
    EXPECT_EQ(CImNav(&relative).Row(0)[0].Value(), 0x55000000u);
    // No x.png exists either, so 6 instead of 14 shows that the null image is refused before the
    // file matters.
    EXPECT_EQ(CImageLoader::SetAlphaFromFile(Path("x.png"), nullptr, 0), 6);
}

TEST_F(ImageLoader, FailuresLeaveTheImageAlone)
{
    CImage image(3, 3);
    CImNav(&image).Fill(CPixel(0xFF123456));
    const std::vector<uint32_t> before = Pixels(image);

    // A full name that names nothing: 14, no dialog, nothing touched.
    EXPECT_EQ(CImageLoader::LoadImage(Path("nothing-here.png"), &image, 0), 14);
    EXPECT_EQ(CImageLoader::LoadImage(gCString(u"image/nothing-here.png"), &image, 1), 14);
    gCFRef missing(Path("nothing-here.png"));
    EXPECT_EQ(CImageLoader::LoadImage(&missing, &image), 14);
    gCFile closed;
    EXPECT_EQ(CImageLoader::LoadImage(&closed, &image), 14);
    EXPECT_EQ(CImageLoader::LoadImage(&closed, nullptr), 6);
    // A file that is no picture: the dispatcher's 16.
    {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the load.
        std::ofstream(m_Folder / "text.png") << "not a picture";
    }
    EXPECT_EQ(CImageLoader::LoadImage(Path("text.png"), &image, 0), 16);
    // The image was never repainted between the loads, so one comparison answers for all of them.
    EXPECT_EQ(Pixels(image), before);
}

TEST_F(ImageLoader, FailedSavesKeepThePreviousFile)
{
    const fs::path target = m_Folder / "keep.png";
    {
        std::ofstream(target) << "old";
    }
    CImage image(4, 4);
    Paint(image);
    gCFRef ref(Path("keep.png"));
    // A painting file is not written as a picture; a table row that is no
    // image is refused; neither touches the file.
    EXPECT_EQ(CImageLoader::SaveImage(&ref, &image, uint32_t(kFileTypePainting)), 6);
    EXPECT_EQ(CImageLoader::SaveImage(&ref, &image, uint32_t(kFileTypeText)), 6);
    CImage empty;
    EXPECT_NE(CImageLoader::SaveImage(&ref, &empty, uint32_t(m_nPng)), 0);
    EXPECT_EQ(ReadAll(target), (std::vector<unsigned char>{'o', 'l', 'd'}));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_Folder), fs::directory_iterator()), 1);

    // By a full name nothing is saved; into a closed file neither.
    EXPECT_EQ(CImageLoader::SaveImage(Path("keep.png"), &image, uint32_t(m_nPng), 0), 14);
    gCFile closed;
    EXPECT_EQ(CImageLoader::SaveImage(&closed, &image, uint32_t(m_nPng)), 14);
    EXPECT_EQ(ReadAll(target), (std::vector<unsigned char>{'o', 'l', 'd'}));

    // A save that succeeds replaces it.
    ASSERT_EQ(CImageLoader::SaveImage(&ref, &image, uint32_t(m_nPng)), 0);
    // The old text would give an empty list too, so a filled one proves both that the file was
    // replaced and that the new PNG is sound.
    EXPECT_FALSE(PngChunks(ReadAll(target)).empty());
}

TEST_F(ImageLoader, RelativeNamesLieUnderTheApplicationFolder)
{
    // The root moves from the test data to the scratch folder before the save, which would
    // otherwise write among the test data.
    m_Roots.SetApplicationRoot(Text(m_Folder.string() + "/"));
    CImage image(5, 3);
    Paint(image);
    ASSERT_EQ(CImageLoader::SaveImage(gCString(u"relative.png"), &image, uint32_t(m_nPng), 1), 0);
    EXPECT_TRUE(fs::exists(m_Folder / "relative.png"));
    CImage back;
    ASSERT_EQ(CImageLoader::LoadImage(gCString(u"relative.png"), &back, 1), 0);
    EXPECT_EQ(Pixels(back), Pixels(image));
    // An open file is read from its position.
    gCFRef ref(Path("relative.png"));
    gCFile file;
    ASSERT_EQ(file.Open(&ref, 1), 0);
    CImage fromFile;
    // The caller opens the file first; a closed one gives 14.
    ASSERT_EQ(CImageLoader::LoadImage(&file, &fromFile), 0);
    EXPECT_EQ(Pixels(fromFile), Pixels(image));
}
} // namespace
