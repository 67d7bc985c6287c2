#pragma once
#include <cstdint>

#include "CQK3UIBaseObject.h"
#include "gCArray.h"
#include "gCFTypeList.h"
#include "gCString.h"

class CQK3FileExportType;
class CQK3FileLocation;
class gCFRef;
class gCFolderRef;
class gCStream;

// Where the files of each file kind live, and the open and save dialogs of
// the kinds.
//
// Every file the user opens, saves, imports or keeps as a resource belongs
// to a kind, 0xFF004101 to 0xFF00411D (the constants below). For each kind
// the manager knows the user's own folder (under Documents or Pictures), the
// folder the application ships for it, the folder a dialog starts in when
// nothing is remembered, the name a new file gets, and the kind's own file
// types. Folder and file names come from the string tables: folder strings
// give the shipped folder's name relative to the application root in field
// 0 and the user's sub-folder in field 1; the user's resource root is
// Documents / field 0 of 225 / field 0 of 284.
//
// A dialog starts in the folder the user last used for the kind (when it is
// still a folder) and afterwards remembers the folder the user ended in and,
// for a save, the file type chosen. Both memories are kept in the
// preferences as record 0xFF004100, read back by SetupManager and written
// when the interface asks every object for its records
// (msgWritePersistentData).
//
// The folder operations are class operations; the dialogs and memories need
// the one manager. Interface thread only.
class CQK3FileLocationManager : public CQK3UIBaseObject
{
public:
    enum : uint32_t
    {
        kPaintings = 0xFF004101,
        kTracingImages = 0xFF004102,
        kCanvasPresets = 0xFF004103,
        kPaperGrains = 0xFF004104,
        kStickerSheets = 0xFF004105,
        kSwatches = 0xFF004106,
        kCustomPickers = 0xFF004107,
        kStencils = 0xFF004108,
        kStencilsUnused = 0xFF004109,
        kSizePresets = 0xFF00410A,
        kSizePresetsWrite = 0xFF00410B,
        kImages = 0xFF00410C,
        kShortcuts = 0xFF00410D,
        kPresetPreviews = 0xFF00410E,
        kToolPresets = 0xFF00410F,
        kFilterPlugins = 0xFF004110,
        kResourceRoot = 0xFF004111,
        kStickerImages = 0xFF004112,
        kPhotoshopBrushes = 0xFF004113,
        kPackageReceipts = 0xFF004114,
        kResourcePackages = 0xFF004115,
        kTextFiles = 0xFF004116,
        kPreviewImages = 0xFF004117,
        kPackageTemplates = 0xFF004118,
        kScripts = 0xFF004119,
        kGradients = 0xFF00411A,
        kToolboxFiles = 0xFF00411B,
        kPatterns = 0xFF00411C,
        kStylusSettings = 0xFF00411D,
        kFirstKind = kPaintings,
        kLastKind = kStylusSettings
    };
    // The preferences record of the remembered folders and save types.
    static constexpr uint32_t kPersistencyID = 0xFF004100;
    // The kinds' own file formats.
    static constexpr int kFileTypeCount = 16;

    CQK3FileLocationManager();
    ~CQK3FileLocationManager() override;

    // Fills the kinds' file-type records from the string tables, then reads
    // the remembered folders and save types: 0, or 24 when they cannot be
    // read.
    [[nodiscard]] long SetupManager();
    // msgWritePersistentData (value: the address of the gCStream being
    // written) appends record 0xFF004100. 0 for every message.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;

    // --- Folders of the kinds ---
    // The user's folder of the kind; with `create`, a missing folder is made
    // with the folders above it (24 when that fails or a file stands there).
    // 6 without a folder or for a kind that has none; 22 when a folder name
    // is missing from the string tables; 24 without a home.
    [[nodiscard]] static long GetUserFolderForID(long kind, gCFolderRef* folder, long create);
    // The application's shipped folder of the kind (for some kinds the
    // user's folder), created with `create` as above. Codes as above.
    [[nodiscard]] static long GetAppFolderForID(long kind, gCFolderRef* folder, long create);
    // Where a dialog for the kind starts when nothing is remembered: a user
    // folder (made when missing), Pictures or Documents (also for ids that
    // are no kind). 6 without a folder; else the look-up's code (0 always
    // for a few kinds that proceed without one).
    [[nodiscard]] static long GetDefaultFolderForID(long kind, gCFolderRef* folder);
    // The name proposed for a new file of the kind; empty for kinds without
    // one and when a text of it is missing from the string tables.
    static gCString GetDefaultNameForID(long kind);
    // Shows the user's folder of the kind (made when missing) in the file
    // browser; a failure is reported to the user (code 24, string
    // 0xB2D05EE9) and never answered: always 0.
    long BrowseUserFolderForID(long kind);

    // --- The product's private folders, made when missing ---
    // The preferences folder, $XDG_CONFIG_HOME/Pigmora: 0; 24 without a
    // home or when it cannot be made; 6 for a null folder.
    [[nodiscard]] static long GetPigmoraPrefsFolder(gCFolderRef& folder);
    [[nodiscard]] static long GetPigmoraPrefsFolder(gCFolderRef* folder);
    // The application data folder, $XDG_DATA_HOME/Pigmora: codes as above.
    [[nodiscard]] static long GetPigmoraAppDataFolder(gCFolderRef& folder);
    [[nodiscard]] static long GetPigmoraAppDataFolder(gCFolderRef* folder);

    // --- Dialogs ---
    // Runs the open (load 1) or save (load 0) dialog of the kind, proposing
    // `name` (for a save with no name, the kind's default name) in the
    // remembered or default folder. 0 when the user chose a file, which the
    // reference then names; the chosen folder and, for a save, the type are
    // remembered unless `noMemory` is set (which also ignores the remembered
    // folder). 2 when cancelled, nothing remembered; 16, with no dialog, when
    // the default folder does not exist; 24 when it cannot be determined; 6
    // without a reference.
    [[nodiscard]] long GetFileReferenceForID(long kind, long load, gCFRef* ref, gCString name,
                                             long noMemory);
    // The same, a save dialog starting on the type named `startType` (names
    // compared as gCFTypeList::SetDefaultEntry compares them) when the
    // kind's list holds it, whatever the kind would start on.
    [[nodiscard]] long GetFileReferenceForID(long kind, long load, gCFRef* ref, gCString name,
                                             long noMemory, const gCString& startType);
    // The proposed file: the name in the remembered folder of the kind
    // (unless ignored) when it still is a folder, else in the default
    // folder. 0; 24 without a reference or when no folder is there; 6 for a
    // name that would leave the folder.
    [[nodiscard]] long GetFileLocation(long kind, gCString name, gCFRef* ref,
                                       long ignoreRemembered);
    // Remembers the folder that holds the file for the kind: 0; 6 without a
    // reference; the look-up's or the record's failure.
    [[nodiscard]] long StoreFileLocation(long kind, gCFRef* ref);
    // The index of the kind's first remembered folder, or -1.
    long LocationIndexByID(long kind) const;
    // Fills the type list of the kind's dialog (the list's default entry
    // and whether other types may be chosen included): 0; 6 without a list;
    // else the list's failure.
    [[nodiscard]] long SetupTypeListForID(long kind, gCFTypeList* list, long load);
    // Selects the save type: the one remembered for the kind when listed,
    // else the kind's usual one. 0; 24 without a list.
    [[nodiscard]] long SetTypeListDefaultType(long kind, gCFTypeList* list);
    // Remembers the type the kind was saved in: 0; 24 without memory.
    [[nodiscard]] long SetFileTypeForID(long kind, long type);
    // The kind's first remembered save type; null when there is none.
    CQK3FileExportType* ExportTypeForID(long kind) const;

    // --- The remembered folders and save types ---
    // Reads record 0xFF004100 from the settings store: 0 also when there is
    // none.
    [[nodiscard]] long ReadPersistencyData();
    // Reads the record's payload (a run of sub-records) from the stream's
    // start. Sub-records that fit are read in order; the first that does
    // not ends the reading and what was read stays. 0; 6 without a stream.
    [[nodiscard]] long ReadPersistencyData(gCStream* record);
    // Appends record 0xFF004100 to the stream, and nothing when nothing is
    // remembered. 0; 6 without a stream; 24 when the record cannot be
    // written.
    [[nodiscard]] long WritePersistencyData(gCStream* stream);

    // Owned records.
    gCArray<CQK3FileLocation*> m_aFileLocations;
    gCFTypeList::sCustomFileType m_aFileTypes[kFileTypeCount];
    gCArray<CQK3FileExportType*> m_aExportTypes;

    // True when the path names a folder (a link to one counts); a file
    // there does not.
    static bool IsExistingFolder(const gCFolderRef& folder);
    // Field `field` of a text of the application's string tables; the
    // tables' "no text" mark when there are none.
    static gCString Text(uint32_t id, long field);
    // Whether a text is the string tables' "no text" ("%%" first).
    static bool IsNoText(const gCString& text);
};
