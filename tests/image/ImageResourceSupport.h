#pragma once
// What the tests of images and image lists loaded from the resource file
// share: resource files written by the project's resource compiler or byte by
// byte, an application object that hands them to the framework, and an image
// codec that knows a few encoded files by their bytes.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "CAppBase.h"
#include "CHeadlessAlertService.h"
#include "CImageCodecService.h"
#include "CNativePath.h"
#include "CScopedService.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCResourceIndex.h"
#include "gCString.h"
#include "ResourceCompiler.h"

namespace imagetest
{
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kTagVers = 0x76657273;
constexpr uint32_t kTagImag = 0x696D6167;
constexpr uint32_t kTagImlt = 0x696D6C74;
constexpr uint32_t kTagIml8 = 0x696D6C38;

inline std::string DataPath(const std::string& name)
{
    return std::string(PIGMORA_TEST_DATA) + "/image/" + name;
}

inline Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline gCString Text(const std::string& utf8)
{
    gCString text;
    CNativePath::ToString(utf8.data(), utf8.size(), text);
    return text;
}

using restest::BuildFolder;
using restest::Compile;
using restest::TempPath;

// Resource chunks byte by byte, little-endian.
class CGrfWriter
{
public:
    void Int32(int32_t value)
    {
        for (int k = 0; k < 4; ++k)
            m_aBytes.push_back(uint8_t(uint32_t(value) >> (8 * k)));
    }
    // UTF-16LE units of ASCII text, then CR LF.
    void Line(std::string_view text)
    {
        for (char c : text)
        {
            m_aBytes.push_back(uint8_t(c));
            m_aBytes.push_back(0);
        }
        const uint8_t end[] = {13, 0, 10, 0};
        m_aBytes.insert(m_aBytes.end(), end, end + 4);
    }
    void Raw(const Bytes& bytes) { m_aBytes.insert(m_aBytes.end(), bytes.begin(), bytes.end()); }
    // A chunk whose own data is given.
    void Chunk(uint32_t tag, int32_t id, std::string_view name, const Bytes& data)
    {
        Int32(int32_t(tag));
        Int32(int32_t(4 + 2 * (name.size() + 2) + data.size()));
        Int32(id);
        Line(name);
        Raw(data);
    }
    // An image chunk: a length and the encoded bytes.
    void Image(int32_t id, std::string_view name, const Bytes& file)
    {
        CGrfWriter data;
        data.Int32(int32_t(file.size()));
        data.Raw(file);
        Chunk(kTagImag, id, name, data.m_aBytes);
    }
    // An image-list chunk.
    void List(uint32_t tag, int32_t id, std::string_view name, int32_t exclusive, int32_t count,
              const std::vector<std::string>& names)
    {
        CGrfWriter data;
        data.Int32(exclusive);
        data.Int32(count);
        for (const std::string& n : names)
            data.Line(n);
        Chunk(tag, id, name, data.m_aBytes);
    }
    bool Save(const std::string& path) const
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(m_aBytes.data()), std::streamsize(m_aBytes.size()));
        return bool(out);
    }

    Bytes m_aBytes;
};

// The application object as far as resources go: it owns a resource file
// and its index and hands them to the framework, as the platform side does.
class CImageTestApp : public CAppBase
{
public:
    CImageTestApp()
    {
        m_pfileResource = &m_File;
        m_pResourceIndex = &m_Index;
    }

    long IsSystemCursorVisible() const override { return 1; }
    void HideSystemCursor() override {}
    void ShowSystemCursor() override {}
    long IsFenwixCursorVisible() const override { return 0; }
    void HideFenwixCursor() override {}
    void ShowFenwixCursor() override {}

    long Open(const std::string& path, bool index)
    {
        gCFRef ref(Text(path));
        if (long r = m_File.Open(&ref, 1))
            return r;
        return index ? m_Index.SetupIndex(&m_File) : 0;
    }
    // No resource file at all.
    void DropResourceFile() { m_pfileResource = nullptr; }

    gCFile m_File;
    gCResourceIndex m_Index;
};

// Decodes the encoded files it was given, recognised by their exact bytes,
// into the pictures set for them; any other bytes are no picture (16). The
// platform's decoders are tested with the platform; here it matters that the
// loader hands over exactly the block's bytes and keeps the picture.
class CKnownFilesCodec : public CImageCodecService
{
public:
    void Know(const Bytes& file, int32_t width, int32_t height, std::vector<uint32_t> pixels)
    {
        m_Files[file] = SPicture{width, height, std::move(pixels)};
    }

    long Decode(const void* data, uint64_t size, CDecodeTarget& target, SResolution*,
                int32_t* hasResolution) override
    {
        if (hasResolution)
            *hasResolution = 0;
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        auto found = m_Files.find(Bytes(bytes, bytes + size));
        if (found == m_Files.end())
            return 16;
        const SPicture& picture = found->second;
        SPixels pixels;
        if (!target.Prepare(picture.width, picture.height, pixels))
            return 16;
        for (int32_t y = 0; y < picture.height; ++y)
        {
            uint8_t* row = static_cast<uint8_t*>(pixels.pPixels) + size_t(y) * pixels.nRowBytes;
            for (int32_t x = 0; x < picture.width; ++x)
            {
                const uint32_t p = picture.pixels[size_t(y) * picture.width + x];
                const uint32_t grey = (((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255)) / 3;
                if (pixels.nBitsPerPixel == 32)
                    reinterpret_cast<uint32_t*>(row)[x] = p;
                else if (pixels.nBitsPerPixel == 8)
                    row[x] = uint8_t(grey);
                else
                    return 16;
            }
        }
        return 0;
    }
    long Encode(const SPixels&, const char*, int32_t, const SResolution&, CByteSink&) override
    {
        return 16;
    }
    long DrawImage(void*, const SPixels&, int32_t, int32_t) override { return 6; }

private:
    struct SPicture
    {
        int32_t width;
        int32_t height;
        std::vector<uint32_t> pixels;
    };
    std::map<Bytes, SPicture> m_Files;
};

// Installs the codec and a recording alert service for a test's life, and
// knows the resource fixtures: res-red.png (2 × 2 red), res-blue.png (3 × 1
// blue, the middle pixel half transparent) and res-grey.png (2 × 1 grey).
class CResourceTest : public ::testing::Test
{
protected:
    CResourceTest()
    {
        m_Codec.Know(Red(), 2, 2, std::vector<uint32_t>(4, 0xFFFF0000));
        m_Codec.Know(Blue(), 3, 1, {0xFF0000FF, 0x800000FF, 0xFF0000FF});
        m_Codec.Know(Grey(), 2, 1, {0xFF808080, 0xFF808080});
    }
    ~CResourceTest() override
    {
        // The files this process made.
        const std::filesystem::path folder = std::filesystem::path(TempPath("")).parent_path();
        const std::string prefix = std::to_string(getpid()) + "-";
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                std::filesystem::remove(entry.path(), error);
    }

    static Bytes Red() { return ReadBytes(DataPath("res-red.png")); }
    static Bytes Blue() { return ReadBytes(DataPath("res-blue.png")); }
    static Bytes Grey() { return ReadBytes(DataPath("res-grey.png")); }

    // "code text\nmessage" of every alert shown.
    std::vector<gCString> Shown() const
    {
        std::vector<gCString> out;
        for (const auto& alert : m_Alerts.Shown())
            out.push_back(alert.message);
        return out;
    }

    CKnownFilesCodec m_Codec;
    CHeadlessAlertService m_Alerts;
    CScopedService<CImageCodecService> m_InstallCodec{&m_Codec};
    CScopedService<CAlertService> m_InstallAlerts{&m_Alerts};
};
} // namespace imagetest
