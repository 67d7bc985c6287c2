#pragma once
// What the package, receipt and installed-packages tests share: the preset
// fixture (built resources and texts, a private home) with the tests' own
// picture format installed, the fixtures of tests/data/presets, and the
// receipts folder.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "CQK3PackageFile.h"
#include "CQK3PackageFileGroup.h"
#include "CQK3PackageFileGroupData.h"
#include "CQK3UIManager.h"
#include "CQtImageCodecService.h"
#include "CRawImageCodec.h"
#include "ImagePixels.h"
#include "PresetManagerTestSupport.h"
#include "gCFolderRef.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"

namespace packagetest
{
using namespace presettest;

inline std::string Fixture(const std::string& name)
{
    return std::string(PIGMORA_TEST_DATA) + "/presets/" + name;
}

// The tags of the records of a run of bytes, in order.
inline std::vector<int32_t> Tags(const std::string& bytes)
{
    std::vector<int32_t> tags;
    size_t at = 0;
    while (at + 12 <= bytes.size())
    {
        int32_t tag = 0;
        int64_t size = 0;
        std::memcpy(&tag, bytes.data() + at, 4);
        std::memcpy(&size, bytes.data() + at + 4, 8);
        tags.push_back(tag);
        if (size < 0)
            break;
        at += 12 + size_t(size);
    }
    return tags;
}

inline std::string Bytes(gCMemFile& memory)
{
    const CMemBlock* block = memory.GetBlock();
    return block && block->m_pData
               ? std::string(reinterpret_cast<const char*>(block->m_pData), size_t(memory.Length()))
               : std::string();
}

// The tests' own pictures for previews, and the platform's for the
// interface's resources.
class CPackageCodec : public CRawImageCodec
{
public:
    long Decode(const void* data, uint64_t size, CDecodeTarget& target, SResolution* resolution,
                int32_t* hasResolution) override
    {
        uint32_t magic = 0;
        if (size >= 4)
            std::memcpy(&magic, data, 4);
        return magic == kMagic
                   ? CRawImageCodec::Decode(data, size, target, resolution, hasResolution)
                   : m_Platform.Decode(data, size, target, resolution, hasResolution);
    }

    // PNG files are pictures, by their signature as the program tells them.
    gCString MimeTypeOf(const void* data, uint64_t size) override
    {
        static const unsigned char kPNG[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        return size >= 8 && std::memcmp(data, kPNG, 8) == 0 ? gCString(u"image/png")
                                                            : CRawImageCodec::MimeTypeOf(data, size);
    }

private:
    CQtImageCodecService m_Platform;
};

class CPackageFixture : public CPresetFixture
{
protected:
    // The receipts folder of the private home, made.
    std::string Receipts()
    {
        gCFolderRef folder;
        EXPECT_EQ(CQK3PackageFile::GetReceiptsFolder(folder), 0);
        return Utf8(folder.Reference());
    }
    // A fixture copied into the receipts folder under the name.
    std::string PlaceReceipt(const std::string& fixture, const std::string& name)
    {
        const std::string path = Receipts() + name;
        fs::copy_file(Fixture(fixture), path, fs::copy_options::overwrite_existing);
        return path;
    }

    CPackageCodec m_Codec;
};
} // namespace packagetest
