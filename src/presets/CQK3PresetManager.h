#pragma once
#include <cstdint>
#include <memory>

#include "CQK3PresetManagerFace.h"
#include "CQK3UIBaseObject.h"
#include "gCArray.h"
#include "gCString.h"

class CQK3FileLocationManager;
class CQK3ResourceCategory;
class CQK3ResourceCollection;
class CQK3ToolPreset;
class CQK4CreatePresetData;
class CTextList;
class gCFile;
class gCFolderRef;
class gCFRef;
class gCStream;

// The tool presets of every tool: one resource collection of preset files
// per tool, made the first time the tool's presets are asked for, whose
// categories are the sub-folders of the tool's shipped and user folders.
// The manager writes new presets, copies preset files into a category,
// shows the preset menu of the tool settings pane and the pods, keeps the
// chosen preset in the toolbox, and remembers per tool the last category
// and the last preset chosen (settings-store block 0xFF003F98).
//
// Interface thread only.
class CQK3PresetManager : public CQK3UIBaseObject, public CQK3PresetManagerFace
{
public:
    static constexpr uint32_t kPersistencyID = 0xFF003F98;
    static constexpr long kFileKind = 0xFF00410F;
    // The application's folder of the shipped presets, and the suffix of a
    // preset file.
    static constexpr uint32_t kFolderText = 234;
    static constexpr uint32_t kSuffixText = 283;
    // The texts of the failures told to the user.
    static constexpr uint32_t kNoSuffixText = 0xB2D05EDA;
    static constexpr uint32_t kWriteFailedText = 0xB2D05EDB;
    static constexpr uint32_t kReadFailedText = 0xB2D05EDC;
    static constexpr uint32_t kListFailedText = 0xB2D05EDD;
    static constexpr uint32_t kNotChosenText = 0xB2D05EDE;
    static constexpr uint32_t kNameTakenText = 0xB2D05EDF;
    static constexpr uint32_t kOtherToolText = 0xB2D05EE0;
    static constexpr uint32_t kSettingsReadText = 0xB2D05EE2;
    static constexpr uint32_t kNoFolderText = 0xB2D05EE9;
    static constexpr uint32_t kCopyFailedText = 0xB2D05EEA;
    static constexpr uint32_t kCopyExistsText = 0xB2D05EEB;
    static constexpr uint32_t kNotActivatedText = 0xB2D05EEC;
    static constexpr uint32_t kToolboxRefusedText = 0xB2D060B7;
    // The menu: its list of the menu resources, the id the menu manager
    // knows it by, and its commands.
    static constexpr long kPopupListID = 100019;
    static constexpr long kPopupMenuID = 100025;
    static constexpr long kCmdResetTool = 0xB2DFA06D;
    static constexpr long kCmdSeparator = 0xB2DFA1CE;
    static constexpr long kCmdStylusPanel = 0xB2DFA165;
    static constexpr long kCmdStylusCentre = 0xB2DFA166;
    static constexpr long kCmdTogglePresets = 0xB2DFA0B3;
    static constexpr long kCmdCreatePreset = 0xB2DFA10B;
    static constexpr long kCmdAddToToolbox = 0xB2DFA15E;
    static constexpr long kCmdManagePresets = 0xB2DFA130;
    // The input-effect sub-menus the menu manager builds for the stylus
    // items.
    static constexpr long kFirstInputMenu = 0xB2D05EA2;
    static constexpr long kLastInputMenu = 0xB2D05EA5;
    // To the interface, data the category, value the tool command: a preset
    // was added to the category.
    static constexpr uint32_t kPresetAdded = 0xFF001111;
    static constexpr long kPresetsPanel = 112160;
    static constexpr long kAddPresetPanel = 128200;

    CQK3PresetManager();
    ~CQK3PresetManager() override;

    // Reads the remembered categories and presets. 0.
    long SetupManager();
    // The settings-store block: 0, or 2 after a damaged block was reported.
    long ReadPersistencyData();
    // Reads the block's records from a stream of its own.
    long ReadPersistencyData(gCStream& records);
    // Writes the block when a collection remembers anything: the write's
    // result, 0 when nothing was written or for no stream.
    long WritePersistencyData(gCStream* stream);

    // The tool command's collection (-1: the served tool), made with
    // `create` when there is none yet; null for a command without a name,
    // without the shipped folder's text, or when the folders fail.
    CQK3ResourceCollection* GetCollectionForTool(long toolCommand, long create);
    CQK3ResourceCollection* Collection(long index) const;
    long CollectionCount() const { return m_aCollections.GetSize(); }
    // The collections' validity test: 1 for a preset file.
    static long IsObjectValid(gCFile* file, CQK3ResourceCategory* category);
    // The collections' choice of an item: applies that preset; failures
    // are told. 6 for an item that does not exist, else 0.
    static long SelectCollectionItem(CQK3ResourceCollection* collection, long categoryID, long index);
    // Shows the category of the served tool in the open panes, or makes a
    // new one of that name. 24 without a collection; else the collection's
    // answer, 0.
    long AddCategory(const gCString& name);
    long ShowUserPresetsFolder() override;
    // Asks for a preset file and copies it into the category, never over a
    // file. 24 without a collection; else 0, failures told.
    long ImportPresetToCategory(long categoryID);
    // Writes a new preset of the current settings into the request's
    // category. 6 for no request; else 0, failures told. The request's name
    // takes the suffix. A file of the name is replaced, as a whole and only
    // once the new one is written, with `overwrite`; else refused.
    long CreatePreset(CQK4CreatePresetData* request, long overwrite, gCFRef* made);
    // Appends the presets of the category (prepared, not read) to the
    // caller's array, which owns them. Always 0; failures told.
    long GetPresetsForTool(long toolCommand, long categoryID, gCArray<CQK3ToolPreset*>* presets);
    // Remembers the preset as the one chosen in the category and applies
    // it to its tool: every place that applies a preset the painter picked
    // (the tool presets pane, the toolbox) goes this one way. The preset's
    // answer: 0 when it was applied.
    [[nodiscard]] static long ApplyPreset(CQK3ResourceCollection* collection, long categoryID,
                                          CQK3ToolPreset& preset);
    // A new prepared preset for an existing file, the caller's; null else.
    CQK3ToolPreset* GetPresetForFileReference(gCFRef* file);
    CQK3ToolPresetFace* GetPresetForFileReference(const gCFRef& file) override;
    long PresetCount();
    long DoPresetPopupMenu() override;
    // Always 2.
    long HandlePopupSelection(long menuID, long itemID);
    long AddPresetToToolbox() override;
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;

    // --- The face ---
    gCString SelectedPresetFile(long toolCommand) override;
    long ForgetSelectedPreset(long toolCommand) override;
    long RescanToolPresets(long toolCommand) override;

    // The command the presets are served for (-1: the current tool).
    long PresetToolCommand() const { return m_nPresetToolCommand; }
    // The served command, the current tool's for -1; -1 without one.
    long ServedToolCommand() const;
    // The current tool's command; -1 without one.
    static long CurrentToolCommand();
    CTextList* PopupList() const { return m_pPopupList.get(); }
    // The file kinds' manager whose open dialog offers preset files: the
    // application's unless one is given here (not owned).
    void SetFileLocations(CQK3FileLocationManager* locations) { m_pLocations = locations; }

private:
    [[nodiscard]] long WriteNewPreset(CQK4CreatePresetData& request, gCFRef& file);

    int32_t m_nPresetToolCommand = -1;
    gCArray<CQK3ResourceCollection*> m_aCollections;
    std::unique_ptr<CTextList> m_pPopupList;
    CQK3FileLocationManager* m_pLocations = nullptr;
};
