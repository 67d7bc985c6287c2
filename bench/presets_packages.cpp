// What a painter waits for with resource packages: a package read with its
// groups and file blocks (4 groups of 50 files of 8 KB, as a large sticker
// or brush package is), beside a plain read of the same file's bytes as the
// floor; and the installed packages pane's list, 100 receipts of the
// receipts folder each read for its name.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CQK3PackageFile.h"
#include "CQK3PackageFileGroup.h"
#include "gCArray.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"

namespace
{
// One package holds 4 × 50 = 200 files of 8,192 bytes, so 1,638,400 bytes of content before any
// framing. The item counts below use the same constants, which keeps the rates right if they
// change.
constexpr int kPackageBenchGroups = 4;
constexpr int kPackageBenchFiles = 50;
constexpr int kPackageBenchReceipts = 100;

// mkdtemp writes the unique name over the six X's, so the pattern has to be a writable local
// array; the returned string is a copy that outlives it. Each call makes a new folder, which the
// caller removes.
std::string PackageBenchFolder()
{
    char pattern[] = "/tmp/packages-XXXXXX";
    return mkdtemp(pattern);
}

// The package file, built from the group writer's blocks; empty on failure.
std::string WriteBenchPackage(const std::string& folder)
{
    const std::string bytes(8192, 'p');
    const std::string path = folder + "/bench.pigpack";
    gCFRef ref{gCString(path.c_str())};
    gCFile out;
    // A nonzero result means failure, and || stops at the first one. The header text (tag 0) and
    // the number 2 (tag 1) go in ahead of the group blocks.
    if (out.Open(&ref, 3) ||
        gCPersistencyUtils::WritePersistencyData(&out, 0,
                                                 gCString(u"PIGMORA 4 RESOURCE PACKAGE FILE")) ||
        gCPersistencyUtils::WritePersistencyData(&out, 1, int32_t(2)))
        return std::string();
    for (int g = 0; g < kPackageBenchGroups; ++g)
    {
        CQK3PackageFileGroup group(CQK3PackageFileGroup::kStickerSheets, gCString(long(g)), -1);
        for (int k = 0; k < kPackageBenchFiles; ++k)
        {
            // Both indexes are in the name, g2-7.stk for example, so no file overwrites another
            // group's.
            const std::string file =
                folder + "/g" + std::to_string(g) + "-" + std::to_string(k) + ".stk";
            // The unnamed stream is destroyed at the end of this statement, which flushes and
            // closes the file before AddFile is given its path.
            std::ofstream(file, std::ios::binary) << bytes;
            if (group.AddFile(gCString(file.c_str())))
                return std::string();
        }
        // The group is written to memory first because the enclosing block, tag 6, needs its data
        // pointer and length together. GetBlock is tested for null before m_pData is read through
        // it.
        gCMemFile block;
        if (group.WritePersistencyData(&block) || !block.GetBlock() ||
            gCPersistencyUtils::WritePersistencyBlock(&out, 6, block.GetBlock()->m_pData,
                                                      block.Length()))
            return std::string();
    }
    const uint8_t id[16] = {1, 2, 3};
    // Close is part of the check, so a path is returned only after the whole file was written and
    // closed without an error.
    if (gCPersistencyUtils::WritePersistencyBlock(&out, 7, id, 16) || out.Close())
        return std::string();
    return path;
}

void BM_ReadPackage(benchmark::State& state)
{
    const std::string folder = PackageBenchFolder();
    const std::string path = WriteBenchPackage(folder);
    if (path.empty())
    {
        state.SkipWithError("cannot write the package");
        return;
    }
    const gCFRef ref{gCString(path.c_str())};
    for (auto _ : state)
    {
        // A new package object for each pass keeps the groups of one read out of the next count;
        // its construction and destruction are part of the measured time.
        CQK3PackageFile package;
        const long r = package.ReadPackageFile(ref);
        benchmark::DoNotOptimize(r);
        if (r || package.GroupCount() != kPackageBenchGroups)
            state.SkipWithError("the package did not read");
    }
    state.SetItemsProcessed(state.iterations() * kPackageBenchGroups * kPackageBenchFiles);
    // The byte count is the size of the package on disk, framing included. It must be taken before
    // the next statement deletes the folder.
    state.SetBytesProcessed(state.iterations() * int64_t(std::filesystem::file_size(path)));
    std::system(("rm -rf '" + folder + "'").c_str());
}
BENCHMARK(BM_ReadPackage)->Unit(benchmark::kMillisecond);

// The floor: the same file's bytes read into memory in one go.
void BM_ReadPackageBytesOnly(benchmark::State& state)
{
    const std::string folder = PackageBenchFolder();
    const std::string path = WriteBenchPackage(folder);
    if (path.empty())
    {
        state.SkipWithError("cannot write the package");
        return;
    }
    const gCFRef ref{gCString(path.c_str())};
    // The buffer is allocated once at the file's full size, outside the loop, so the floor
    // measures opening, reading and closing but no allocation.
    std::vector<char> bytes(size_t(std::filesystem::file_size(path)));
    for (auto _ : state)
    {
        gCFile file;
        if (file.Open(const_cast<gCFRef*>(&ref), 1) ||
            file.ReadBlock(bytes.data(), int64_t(bytes.size())) || file.Close())
            state.SkipWithError("the bytes did not read");
        benchmark::DoNotOptimize(bytes.data());
    }
    // Counted in the same 200 files per pass as BM_ReadPackage, so the two item rates can be
    // compared directly.
    state.SetItemsProcessed(state.iterations() * kPackageBenchGroups * kPackageBenchFiles);
    state.SetBytesProcessed(state.iterations() * int64_t(std::filesystem::file_size(path)));
    std::system(("rm -rf '" + folder + "'").c_str());
}
BENCHMARK(BM_ReadPackageBytesOnly)->Unit(benchmark::kMillisecond);

void BM_ListReceiptNames(benchmark::State& state)
{
    const std::string folderPath = PackageBenchFolder();
    for (int k = 0; k < kPackageBenchReceipts; ++k)
    {
        // Receipt k has k as its name and in every byte of its ID; 0 to 99 fits a byte, so the IDs
        // differ.
        CQK3PackageFile package;
        package.m_aID.fill(uint8_t(k));
        package.m_csName = gCString(long(k));
        package.m_csAuthor = gCString(u"Bench");
        for (int line = 0; line < 40; ++line)
            if (package.m_aReceiptLines.Add(
                    gCString(u"Leaves.stk|/home/me/Stickers/Garden/Leaves.stk")))
                break;
        gCFRef ref{gCString((folderPath + "/receipt" + std::to_string(k)).c_str())};
        gCFile out;
        if (out.Open(&ref, 3) || package.WriteReceiptFile(&out) || out.Close())
        {
            state.SkipWithError("cannot write the receipts");
            return;
        }
    }
    gCFolderRef folder;
    (void)folder.SetFolderReference(gCString((folderPath + "/").c_str()));
    for (auto _ : state)
    {
        // The array holds plain pointers, and this loop takes on deleting each reference. The
        // folder is listed again in every pass, so the listing is timed too.
        gCArray<gCFRef*> files;
        (void)gCFileIO::GetDirectoryContents(folder, &files, nullptr);
        long named = 0;
        for (long k = 0; k < files.GetSize(); ++k)
        {
            gCFile file;
            gCString name;
            if (file.Open(files[k], 1) == 0)
            {
                // Only the name is given a destination. The comparison adds 1 for a receipt that
                // was read and 0 for one that failed.
                named += CQK3PackageFile::GetReceiptFileContents(&file, &name, nullptr, nullptr,
                                                                 nullptr, nullptr) == 0;
                (void)file.Close();
            }
            // Outside the if, so the reference is freed even when its file did not open.
            delete files[k];
        }
        benchmark::DoNotOptimize(named);
    }
    state.SetItemsProcessed(state.iterations() * kPackageBenchReceipts);
    std::system(("rm -rf '" + folderPath + "'").c_str());
}
BENCHMARK(BM_ListReceiptNames)->Unit(benchmark::kMillisecond);
} // namespace
