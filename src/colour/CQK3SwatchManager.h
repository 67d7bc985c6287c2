#pragma once
#include <cstdint>
#include <memory>

#include "CPixel.h"
#include "CQK3SwatchInfo.h"
#include "CQK3SwatchManagerFace.h"
#include "CQK3UIBaseObject.h"
#include "SwatchFiles.h"
#include "gCArray.h"
#include "gCString.h"

class CQK3ResourceCategory;
class CQK3ResourceCollection;
class gCFRef;
class gCFile;
class gCStream;

// The user's swatches in two sets, the global set (0, kept in the
// preferences) and the painting's local set (1), with the swatch files they
// are read from and written to, the collection of swatch files and the
// sorting of each set. Every change is told to the interface, so that the
// swatch pane and the toolbox follow.
//
// The swatch block is the one swatch format of the program, and a swatch
// file the header line and one block (SwatchFiles.h).
//
// Interface thread only.
class CQK3SwatchManager : public CQK3UIBaseObject, public CQK3SwatchManagerFace
{
public:
    // One comparison key of a set's sort: key, ascending flag, and a word
    // that is always 0.
    struct CSwatchSortParam
    {
        int32_t m_nKey = 0;
        int32_t m_fAscending = 1;
        int32_t m_nReserved = 0;
    };
    // The keys, in the order of the sort commands' names.
    static constexpr int32_t kSortName = 1;
    static constexpr int32_t kSortRed = 2;
    static constexpr int32_t kSortGreen = 3;
    static constexpr int32_t kSortBlue = 4;
    static constexpr int32_t kSortHue = 5;
    static constexpr int32_t kSortLightness = 6;
    static constexpr int32_t kSortSaturation = 7;

    // What msgSwatchesRemoved carries: {id, -1} one swatch, {-1, set} a set.
    struct CSwatchRetriever
    {
        int32_t m_nUID;
        int32_t m_nSet;
    };
    // What msgSwatchByUID fills: the swatch of the id, or null.
    struct SSwatchQuery
    {
        int32_t m_nUID = -1;
        int32_t m_nUnused = 0;
        CQK3SwatchInfo* m_pSwatch = nullptr;
    };

    static constexpr uint32_t kBlockTag = swatchfiles::kBlockTag;
    static constexpr uint32_t kPersistedTag = 0xFF003F89u;
    static constexpr int32_t kCollectionPersistencyID = int32_t(0xFF003707u);
    static constexpr long kFileKind = 0xFF004106;
    static constexpr int32_t kWrittenVersion = swatchfiles::kWrittenVersion;
    // The texts: the header line, the version prefix, the file-name suffix.
    static constexpr uint32_t kHeaderText = 281;
    static constexpr uint32_t kVersionText = 266;
    static constexpr uint32_t kSuffixText = 211;
    // The failures told to the user.
    static constexpr uint32_t kAddFileFailedText = 0xB2D05EEA;
    static constexpr uint32_t kAddFileExistsText = 0xB2D05EEB;
    static constexpr uint32_t kFileNotFoundText = 0xB2D05EEF;
    static constexpr uint32_t kFileUnreadableText = 0xB2D05EF1;
    static constexpr uint32_t kBadSetText = 0xB2D05EF7;
    static constexpr uint32_t kAddToCategoryTitle = 0xB2D060A7;
    // The collection pane that hands back a chosen swatch file.
    static constexpr int32_t kCollectionPanel = 151350;
    // The commands that load a file chosen in the collection pane.
    static constexpr long kImportGlobalFromCollection = long(0xB2DFA0DB);
    static constexpr long kImportLocalFromCollection = long(0xB2DFA0DC);
    static constexpr long kAddGlobalFromCollection = long(0xB2DFA0DD);
    static constexpr long kAddLocalFromCollection = long(0xB2DFA0DE);

    CQK3SwatchManager();
    ~CQK3SwatchManager() override;

    // --- Set-up and the preferences ---
    // The collection of swatch files and the global set from the
    // preferences: 0; 24 when the collection cannot be made, or the
    // folder look-up's or the collection's failure.
    [[nodiscard]] long SetupManager();
    // The collection's validity test: 1 for a swatch file, else 0.
    static long IsObjectValid(gCFile* file, CQK3ResourceCategory* category);
    // Replaces the global set with the preferences' record when there is
    // one with data. 0.
    long ReadPersistedGlobalSwatches();
    // The global set as the preferences' record: nothing when it is empty.
    // 6 for a null stream; else the writer's code, or 0.
    [[nodiscard]] long PersistGlobalSwatches(gCStream* stream);

    // --- Swatch files and streams ---
    // Reads a swatch file (asking for one when null) into set 0 or 1,
    // replacing the set or adding to it. Failures are told to the user; 0.
    long LoadSwatches(long set, gCFRef* file, long replace) override;
    // Checks the header, then reads the block that follows: into the
    // caller's array (swatches of the given set, nothing told), or into set
    // 0 or 1 (6 for another). A replacement takes effect only when the
    // whole block was read. 0 for a null stream; 17 for a wrong header or
    // tag, or a size beyond the data; else the block reader's code.
    [[nodiscard]] long LoadSwatchesFromStream(long set, gCStream* stream, long replace,
                                              gCArray<CQK3SwatchInfo*>* array);
    [[nodiscard]] long LoadSwatchBlock(long set, gCStream* stream, gCArray<CQK3SwatchInfo*>* array) override;
    gCArray<CQK3SwatchInfo*>* SwatchArray(long set);
    // Writes set 0 or 1 to a swatch file (asking for one when null): the
    // stream writer's code, or 0 when nothing was written; failures are
    // told to the user. The file is replaced only once complete.
    long SaveSwatches(long set, gCFRef* file) override;
    // 6 for a null stream, 24 without a header text; else the block's code.
    [[nodiscard]] long SaveSwatchesToStream(long set, gCStream* stream, gCArray<CQK3SwatchInfo*>* array);
    // 6 for a null stream or another set; nothing and 0 for no swatches.
    [[nodiscard]] long SaveSwatchBlock(long set, gCStream* stream, gCArray<CQK3SwatchInfo*>* array);

    // --- Swatches ---
    [[nodiscard]] long AddSwatch(long set, CPixel colour, const gCString& name, long notify,
                                 int32_t* uid) override;
    long RemoveSwatch(long uid, long set, long notify) override;
    // The colour when given, the name when not empty; 6 for no such swatch.
    [[nodiscard]] long SetSwatchData(long uid, const CPixel* colour, const gCString& name);
    CQK3SwatchInfo* SwatchByUID(long uid);
    gCArray<CQK3SwatchInfo*>* SwatchArrayForItemByUID(long uid, long* index);
    long SwatchCount(long set) const override;

    // --- The collection ---
    long SaveSwatchesToCollection(long set) override;
    long GetFromCollectionForCommand(long command, gCFRef* file) override;
    // 24 without a collection or such a category; else 0.
    long AddSwatchFile(long categoryUID);
    CQK3ResourceCollection* Collection() const { return m_pCollection.get(); }
    long PendingCommand() const { return m_nPendingCommand; }

    // --- Sorting ---
    // 5 when a parameter list cannot grow; else 0.
    [[nodiscard]] long SortBy(long key, long ascending, long set, long notify) override;
    long Sort(long set, long notify);
    [[nodiscard]] long AddSortParam(const CSwatchSortParam& parameter, long set);
    long ClearSortParams(long set);
    CSwatchSortParam SortParam(long index, long set) const;
    static long SortProc(const void* a, const void* b, uint64_t context);

    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;

    // The texts a swatch file is written with, and the language's, which
    // are also accepted on reading (SwatchFiles.h).
    using STexts = swatchfiles::STexts;
    static STexts Texts();

private:
    // LoadSwatchesFromStream; a replacing load of a set of the manager's
    // tells the interface of the removal, when asked, once the new swatches
    // have been read.
    [[nodiscard]] long LoadFromStream(long set, gCStream* stream, long replace, gCArray<CQK3SwatchInfo*>* array,
                                      bool tellRemoval);
    void OnCategoryFileChosen(const void* dialog, int64_t value);
    bool IsCollectionPane(const void* sender) const;
    void Notify(uint32_t id, int64_t value);
    void DocumentChanged();
    void PinToBoard(int32_t uid);
    void ClearSet(gCArray<CQK3SwatchInfo*>& set);
    void SortSet(long which);

    std::unique_ptr<CQK3ResourceCollection> m_pCollection;
    long m_nPendingCommand = -1;
    gCArray<CQK3SwatchInfo*> m_aLocal;
    gCArray<CQK3SwatchInfo*> m_aGlobal;
    gCArray<CSwatchSortParam> m_aLocalSort;
    gCArray<CSwatchSortParam> m_aGlobalSort;
    int32_t m_nSortTarget = 2;
    int32_t m_nLastGlobalKey = 0, m_nLastGlobalDirection = 0;
    int32_t m_nLastLocalKey = 0, m_nLastLocalDirection = 0;
};
