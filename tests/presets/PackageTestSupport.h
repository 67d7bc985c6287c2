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
    return block && block->m_pData ? std::string(reinterpret_cast<const char*>(block->m_pData), size_t(memory.Length()))
                                   : std::string();
}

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

    CRawImageCodec m_Codec;
};
} // namespace packagetest
