#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CPSFilterPluginManagerFace.h"
#include "gCFolderRef.h"
#include "gCString.h"

class CPSFilter;
class gCStream;
struct CPluginFilterStartInfo;

// The registry of filter plug-ins: finds the bundles ("Name.plugin"
// folders) in the plug-in folders, keeps their filters by category, marks
// the ones listed as incompatible, answers the menus and the preferences
// page through ProcessData and runs a filter on a layer.
//
// The plug-in folders are only ever read: a folder the user chose may be
// any folder at all ('/', the home folder, one that cannot be read), so
// the walk is bounded in depth, visits each real folder once (links to
// folders above it cannot make it loop) and registers each bundle once by
// its canonical path.
class CPSFilterPluginManager : public CPSFilterPluginManagerFace
{
public:
    // One plug-in bundle.
    class CPSFilterPluginDLL
    {
    public:
        explicit CPSFilterPluginDLL(const gCString& path) : m_csPath(path) {}
        virtual ~CPSFilterPluginDLL() = default;
        gCString m_csPath;
    };

    // The filters of one category, in order of discovery.
    class CPSFilterCategory
    {
    public:
        explicit CPSFilterCategory(const gCString& name) : m_csName(name) {}
        virtual ~CPSFilterCategory();
        CPSFilter* GetFilter(long index) const;
        gCString m_csName;
        std::vector<std::unique_ptr<CPSFilter>> m_aFilters;
    };

    // The file kind of the plug-in folders and the record of the extra ones.
    static constexpr long kPluginFolderKind = 0xFF004110;
    static constexpr uint32_t kFoldersRecord = 0xFF003F8F;
    static constexpr uint32_t kScanTitle = 0xB2D05ECD;
    // Deepest sub-folder level listed below a plug-in folder.
    static constexpr long kMaxDepth = 8;

    CPSFilterPluginManager();
    ~CPSFilterPluginManager() override;

    [[nodiscard]] long SetupManager() override;
    gCString GetDLLBundlePath(long index) const override;
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;

    // Rescans every folder: 0, or the first failing AddDLLFile result.
    [[nodiscard]] long ScanDirectories();
    // Adds the bundles found in the sub-folders, depth levels down.
    void RecurseDirectories(std::vector<gCString>& bundles, const std::vector<gCString>& folders, long depth);
    // Examines one bundle: 0 examined, 2 not a bundle or already known, 5
    // when an entry cannot be made.
    [[nodiscard]] long AddDLLFile(const gCString& bundle);
    // Runs the filter of the start record's id on its layer: 6 without
    // such a filter, else the run's result.
    [[nodiscard]] long ApplyFilter(const CPluginFilterStartInfo& start, long repeat);
    CPSFilterPluginDLL* GetDLL(long index) const;
    // The incompatible list's order: the difference of the first UTF-16
    // units that differ; an empty text before any other.
    static long StringCompareProc(const gCString& a, const gCString& b, void* user);
    // Reads the incompatible list at the path (UTF-16 with a byte-order
    // mark, else 8-bit) into its keys "CATEGORY|FILTER".
    static std::set<std::u16string> ReadIncompatibleList(const gCString& path);

    // The extra folders' record: written only when there is an extra folder.
    [[nodiscard]] long WritePersistencyData(gCStream* stream);
    // Its payload read back: the folders appended, each path trimmed.
    void ReadPersistencyData(gCStream* payload, int64_t size);

    std::vector<std::unique_ptr<CPSFilterPluginDLL>> m_aDLLs;
    std::vector<std::unique_ptr<CPSFilterCategory>> m_aCategories;
    std::vector<gCFolderRef> m_aFolders;
    gCFolderRef m_AppFolder;
    gCFolderRef m_UserFolder;
    long m_fScanned = 0;
    long m_nLastFilterID = -1;
    // The list of incompatible filters; empty for none.
    gCString m_csIncompatibleList;
    // What the last scan counted: its progress total and the folders walked.
    long m_nProgressTotal = 0;
    // Fails the allocation of entries (tests).
    bool m_fFailAllocation = false;

private:
    std::set<std::string> m_aVisited;
};
