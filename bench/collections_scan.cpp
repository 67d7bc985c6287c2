// A resource pane opening on a collection: the category scan and the listing
// of every category, 20 categories of 200 files each, with a validity test
// that reads each file's first bytes as an owner's does. The budget is the
// 100 ms a resource pane may take to open.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "gCFile.h"
#include "gCFolderRef.h"

namespace
{
namespace fs = std::filesystem;
constexpr int kCategories = 20;
constexpr int kFilesPerCategory = 200;
constexpr char kMagic[4] = {'P', 'G', 'R', 'S'};

long ValidByMagic(gCFile* file, CQK3ResourceCategory*)
{
    char head[4] = {};
    if (!file || file->ReadBlock(head, 4) != 0)
        return 0;
    return std::equal(head, head + 4, kMagic) ? 1 : 0;
}

class COwner : public gCCmdTarget
{
};

// The two roots in a folder of the bench's own, removed at the end.
struct STree
{
    STree()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/collections-scan-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        m_sRoot = mkdtemp(buffer.data()) ? buffer.data() : "";
        for (int c = 0; c < kCategories; ++c)
        {
            const std::string folder = m_sRoot + "/installed/Category " + std::to_string(c);
            fs::create_directories(folder);
            for (int f = 0; f < kFilesPerCategory; ++f)
                std::ofstream(folder + "/Item " + std::to_string(f) + ".res").write(kMagic, 4) << "payload";
        }
        fs::create_directories(m_sRoot + "/user");
    }
    ~STree()
    {
        std::error_code ignored;
        if (!m_sRoot.empty())
            fs::remove_all(m_sRoot, ignored);
    }
    static gCFolderRef Folder(const std::string& path)
    {
        gCString text;
        text.Format(u"%s", path.c_str());
        gCFolderRef folder;
        (void)folder.SetReference(text);
        return folder;
    }
    std::string m_sRoot;
};

void BM_ScanAndListCollection(benchmark::State& state)
{
    STree tree;
    COwner owner;
    CQK3ResourceCollection collection;
    collection.m_fRootIsCategory = 0;
    collection.SetValidityProc(&ValidByMagic);
    const gCFolderRef app = STree::Folder(tree.m_sRoot + "/installed/");
    const gCFolderRef user = STree::Folder(tree.m_sRoot + "/user/");
    if (collection.SetupCollection(0, &owner, &app, &user, 0, -1) != 0)
    {
        state.SkipWithError("set-up failed");
        return;
    }
    for (auto _ : state)
    {
        (void)collection.UpdateCategoryLists();
        long objects = 0;
        for (long k = 0; k < collection.CategoryCount(); ++k)
            objects += collection.CategoryByIndex(k)->ObjectCount();
        if (objects != kCategories * kFilesPerCategory)
        {
            state.SkipWithError("wrong count");
            return;
        }
        benchmark::DoNotOptimize(objects);
    }
    state.counters["budget_ms"] = 100;
}
} // namespace

BENCHMARK(BM_ScanAndListCollection)->Unit(benchmark::kMillisecond);
