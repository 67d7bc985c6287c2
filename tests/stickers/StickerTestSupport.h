/*
 * Test helpers in three layers that feed one another. Put32 and its relatives append little-endian
 * values to a byte vector, Item wraps such bytes as a tagged record, and Fill turns the result
 * into a stream ready for reading. The image helpers build, change and read back bitmaps through
 * Row, so that tests can compare plain vectors. The fixture redirects the environment and creates
 * folders in SetUp, then undoes the environment and the application's string table in TearDown.
 */
#pragma once
// The stickers' tests on folders and texts of their own: HOME, the XDG
// folders and the application root in a fresh temporary folder, a string
// table of the test's texts (the sheet file header among them), the real
// PNG codec, and headless alerts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AppDouble.h"
#include "CAlertService.h"
#include "CExecutableRootsService.h"
#include "CHeadlessAlertService.h"
#include "CImNavBase.h"
#include "CImage.h"
#include "CImage8.h"
#include "CQtImageCodecService.h"
#include "CRootsService.h"
#include "CScopedService.h"
#include "CTempFolder.h"
#include "gCImageIO.h"
#include "gCMemFile.h"
#include "gCStringTable.h"

namespace stickertest
{
namespace fs = std::filesystem;

// Also stored as text 279 in SetUp, so a sheet built from this constant and a lookup of that text
// agree.
inline constexpr const char16_t* kHeader = u"Pigmora Test Sticker Sheet";

// Copies the stream's whole block whatever the current position; a stream without a block or data
// gives an empty vector.
inline std::vector<uint8_t> Bytes(gCMemFile& file)
{
    const uint8_t* data = file.GetBlock() ? file.GetBlock()->m_pData : nullptr;
    return data ? std::vector<uint8_t>(data, data + file.GetSize()) : std::vector<uint8_t>();
}

// A memory stream holding the bytes, rewound.
inline void Fill(gCMemFile& file, const std::vector<uint8_t>& bytes)
{
    if (!bytes.empty())
    {
        EXPECT_EQ(file.WriteBlock(bytes.data(), int64_t(bytes.size())), 0);
    }
    // Writing leaves the position behind the last byte, so without this a reader would start at
    // the end.
    EXPECT_EQ(file.Rewind(), 0);
}

// Lowest byte first, on any host: 0x01020304 becomes 04 03 02 01.
inline void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

inline void Put64(std::vector<uint8_t>& out, int64_t v)
{
    // The shift works on the unsigned value, so negative sizes keep their two's complement bytes:
    // -2 gives FE and then seven FF.
    for (int i = 0; i < 8; ++i)
        out.push_back(uint8_t(uint64_t(v) >> (8 * i)));
}

inline void PutFloat(std::vector<uint8_t>& out, float f)
{
    // The bit pattern is copied, not converted: 1.0f is 0x3F800000 and is stored as 00 00 80 3F.
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(out, v);
}

// One item {tag, size, payload}; `size` overrides the payload's length.
inline void Item(std::vector<uint8_t>& out, uint32_t tag, const std::vector<uint8_t>& payload,
                 int64_t size = INT64_MIN)
{
    Put32(out, tag);
    // INT64_MIN means "not given", which leaves 0, -1 and other wrong sizes free for tests of
    // malformed items. The payload is written in full either way.
    Put64(out, size == INT64_MIN ? int64_t(payload.size()) : size);
    out.insert(out.end(), payload.begin(), payload.end());
}

inline std::vector<uint8_t> Int32s(std::initializer_list<int32_t> values)
{
    std::vector<uint8_t> out;
    for (int32_t v : values)
        Put32(out, uint32_t(v));
    return out;
}

inline unsigned char* Row(const CImNavBase& nav, int32_t y)
{
    // Steps by the row stride, not by width times pixel size, so padded rows work; y is widened
    // before the multiplication.
    return static_cast<unsigned char*>(nav.m_pPixels) + ptrdiff_t(y) * nav.m_nRowBytes;
}

inline std::vector<uint8_t> Png(CImageBase* image)
{
    gCMemFile file;
    EXPECT_EQ(gCImageIO::WriteImage(file, image, gCString(u"PNG"), gCImageIO::m_sDefaultSaveParams), 0);
    return Bytes(file);
}

// A 32-bit image of one colour and an 8-bit image of one value.
inline CImage* Colour(int32_t w, int32_t h, uint32_t pixel)
{
    // The caller owns the returned image.
    auto* image = new CImage(w, h);
    CImNavBase nav(image, nullptr);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            std::memcpy(Row(nav, y) + size_t(x) * 4, &pixel, 4);
    return image;
}

inline CImage8* Grey(int32_t w, int32_t h, uint8_t value)
{
    auto* image = new CImage8(w, h);
    CImNavBase nav(image, nullptr);
    for (int32_t y = 0; y < h; ++y)
        std::memset(Row(nav, y), value, size_t(w));
    return image;
}

// Every pixel as 32 bits (8-bit images: the value), row by row.
inline std::vector<uint32_t> Pixels(CImageBase* image)
{
    std::vector<uint32_t> out;
    if (!image)
        return out;
    CImNavBase nav(image, nullptr);
    for (int32_t y = 0; y < image->GetHeight(); ++y)
        for (int32_t x = 0; x < image->GetWidth(); ++x)
        {
            uint32_t v = 0;
            // Depths other than 32 are read as one byte per pixel.
            if (image->GetBitsPerPixel() == 32)
                std::memcpy(&v, Row(nav, y) + size_t(x) * 4, 4);
            else
                v = Row(nav, y)[x];
            out.push_back(v);
        }
    return out;
}

// The coordinates must lie inside the image. In an 8-bit image only the low byte of v is kept:
// 0x1FF stores 0xFF.
inline void SetPixel(CImageBase* image, int32_t x, int32_t y, uint32_t v)
{
    CImNavBase nav(image, nullptr);
    if (image->GetBitsPerPixel() == 32)
        std::memcpy(Row(nav, y) + size_t(x) * 4, &v, 4);
    else
        Row(nav, y)[x] = uint8_t(v);
}

class CStickerTestBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Root = m_Temp.Root();
        // Bound by reference, because the old value and the was-set flag are kept in the tuples
        // for TearDown.
        for (auto& [name, before, had, folder] : m_aVariables)
        {
            const char* value = std::getenv(name);
            // An unset variable and an empty one both save "", so this flag decides between setenv
            // and unsetenv later.
            had = value != nullptr;
            before = value ? value : "";
            setenv(name, (m_Root + "/" + folder).c_str(), 1);
        }
        fs::create_directories(m_Root + "/home/Documents");
        fs::create_directories(m_Root + "/app");
        m_Roots.SetApplicationRoot(CTempFolder::Text(m_Root + "/app/"));
        m_Roots.SetSupportRoot(CTempFolder::Text(m_Root + "/"));
        const std::pair<uint32_t, const char16_t*> texts[] = {
            {225, u"Prod"},
            {284, u"Res"},
            {233, u"Ship:Stick|Stick"},
            {279, kHeader},
            {0xB2D05ECE, u"Looking for sticker sheets"},
            {0xB2D05EE6, u"No sticker folder"},
            {0xB2D05EEA, u"Not added"},
            {0xB2D05EEB, u"Not copied"},
            {0xB2D05EF1, u"Not a sheet"},
            {0xB2D05EF2, u"Not opened"},
        };
        // A failure here leaves SetUp at once, but GoogleTest still runs TearDown, so the
        // environment is restored.
        for (const auto& [id, text] : texts)
            ASSERT_EQ(m_Strings.AddEntry(id, gCString(text), gCString()), 0);
        m_App.SetStringTable(&m_Strings);
    }
    void TearDown() override
    {
        m_App.SetStringTable(nullptr);
        for (const auto& [name, before, had, folder] : m_aVariables)
            if (had)
                setenv(name, before.c_str(), 1);
            else
                unsetenv(name);
    }

    // The application's sticker folder (text 233) and one category in it.
    std::string ShippedFolder(const std::string& category) const
    {
        const std::string path = m_Root + "/app/Ship/Stick/" + category;
        fs::create_directories(path);
        return path;
    }
    static void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        // Replaces an existing file; the folder must already exist, since a stream does not create
        // it.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    CTempFolder m_Temp;
    std::string m_Root;
    // Name, former value, whether it was set, and the folder under m_Root that it points to during
    // the test.
    std::tuple<const char*, std::string, bool, const char*> m_aVariables[3] = {
        {"HOME", "", false, "home"}, {"XDG_CONFIG_HOME", "", false, "config"}, {"XDG_DATA_HOME", "", false, "data"}};
    // Members are destroyed in reverse order, so each service is declared before the
    // CScopedService that holds its address.
    CExecutableRootsService m_Roots;
    CScopedService<CRootsService> m_InstallRoots{&m_Roots};
    CHeadlessAlertService m_Alerts;
    CScopedService<CAlertService> m_InstallAlerts{&m_Alerts};
    CQtImageCodecService m_Codecs;
    CScopedService<CImageCodecService> m_InstallCodecs{&m_Codecs};
    gCStringTable m_Strings;
    CAppDouble m_App;
};
} // namespace stickertest
