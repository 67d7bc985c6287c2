#pragma once
#include <cstdint>
#include <memory>

#include "CQK3CanvasPresetManagerFace.h"
#include "CQK3UIBaseObject.h"

class CCanvasInfo;
class CColouredPaperInfo;
class CImage;
class CImage8;
class CQK3CanvasPreset;
class CQK3FileLocationManager;
class CQK3PersistencyManager;
class CQK3ResourceCategory;
class CQK3ResourceCollection;
class CTextList;
class gCFile;
class gCFolderRef;
class gCString;

// The canvas presets and the paper grains: two collections of files in
// category folders (the shipped ones and the user's own), and the default
// canvas new paintings start from, kept in the settings. The manager gives
// a preset's paper to the painting, keeps the painting's paper as a new
// preset, copies preset and grain files the user chooses into a category,
// loads or clears the painting's grain and pattern, and shows the canvas
// preset menu with the collection's presets under its own items. It talks
// to the painting only through backbone messages.
//
// Interface thread only.
class CQK3CanvasPresetManager : public CQK3UIBaseObject, public CQK3CanvasPresetManagerFace
{
public:
    // File kinds, settings records and messages.
    static constexpr long kPresetFileKind = 0xFF004103;
    static constexpr long kGrainFileKind = 0xFF004104;
    static constexpr long kPresetCollectionRecord = 0xFF003703;
    static constexpr long kGrainCollectionRecord = 0xFF003704;
    static constexpr uint32_t kDefaultCanvasRecord = 0xFF003F88;
    // To the interface, value the category's unique id.
    static constexpr uint32_t kPresetAdded = 0xFF001112;
    static constexpr uint32_t kGrainAdded = 0xFF001144;
    // The tier-3 command that hands a grain picture's stream back here.
    static constexpr long kLoadGrainFromStream = 0xB2DFA1C7;
    // The failures told to the user.
    static constexpr uint32_t kAddFailedText = 3000000234u;
    static constexpr uint32_t kApplyFailedText = 3000000236u;
    static constexpr uint32_t kWrongFileText = 3000000238u;
    static constexpr uint32_t kDefaultNameText = 3000000532u;
    static constexpr uint32_t kExtensionText = 213;
    // The menu items that need a default canvas.
    static constexpr uint32_t kApplyDefaultItem = 3000000742u;
    static constexpr uint32_t kBuiltInDefaultItem = 3000000388u;

    CQK3CanvasPresetManager();
    ~CQK3CanvasPresetManager() override;

    // Both collections and the default canvas of the settings. 0, 24 when a
    // collection cannot be made, or the first folder or set-up failure.
    [[nodiscard]] long SetupManager();
    // Validity tests of the two collections: 1 for a file whose first line
    // is the canvas preset header in any letter case, 1 for a picture.
    static long IsObjectValid(gCFile* file, CQK3ResourceCategory* category);
    static long IsGrainValid(gCFile* file, CQK3ResourceCategory* category);

    // The preset file's paper goes to the painting (value -1) or to a
    // layer. Always 0; failures are told.
    long ActivatePreset(const gCFRef* file, long value) override;
    // Keeps the paper (the painting's for none given) as a new preset file
    // in the category (-1: the first): at the target given, else where the
    // user says. 24 without such a category or its folder; else 0, failures
    // told.
    long AddPreset(long category, const CCanvasInfo* info, const CColouredPaperInfo* paper, const gCFRef* target);
    long AddPreset(long category) override { return AddPreset(category, nullptr, nullptr, nullptr); }
    // Copies a preset (a picture) file the user chooses into the category,
    // never over a file of that name. 24 without such a category; else 0,
    // failures told.
    long ImportPreset(long category);
    // A grain keeps its file's name, numbered when the category holds it
    // already; the copy is complete before it takes that name.
    long AddNewGrain(long category) override;
    // Copies the file into the folder under its own name, numbered when
    // taken, through a hidden temporary file renamed into place. 0, 6 for a
    // name that would leave the folder, or 16.
    [[nodiscard]] static long CopyNumberedInto(gCFRef& source, gCFolderRef& folder);

    // The painting's grain: none, a picture file's, or (the stream form) the
    // picture in the stream; without a stream the user chooses a file,
    // which comes back through the tier-3 command. File form: 0; 6 for no
    // reference; 16 when the file is missing, no picture or does not
    // decode. Stream form: 0, failures told.
    long ClearCanvasGrain();
    long LoadCanvasGrain(const gCFRef* file);
    long LoadCanvasGrain(gCStream* stream) override;
    // The painting's coloured-paper pattern: none, or a picture file's.
    // 0; 6 for no reference; 16 when the file is missing or no picture; the
    // reader's code when it does not decode.
    long ClearCanvasPattern() override;
    long LoadCanvasPattern(const gCFRef* file);
    long LoadCanvasPattern(gCStream* stream) override;

    // The menu of the text list, with the presets' categories after its
    // items; the choice goes to the receiver. 24 when the list cannot be
    // loaded or the categories added, else 0.
    long DoCanvasPresetPopupMenu(long listID, gCCmdTarget* receiver) override;
    // Passes a choice on: the menu's own items as they came, a preset as
    // msgCanvasPresetFileChosen with its file. 2.
    long HandlePopupSelection(long menuID, long itemID);

    // The default canvas as record kDefaultCanvasRecord; without one the
    // record is empty. 0 or the writer's code.
    long PersistCanvasPresetInfo(gCStream* stream);
    // A copy of the preset becomes the default canvas; none drops it. 0, or
    // 24 when it cannot be made.
    long SetDefaultCanvas(const CQK3CanvasPreset* preset) override;

    // --- The face ---
    const CQK3CanvasPreset* CurrentPreset() const override { return m_pDefaultCanvas.get(); }
    const CQK3CanvasPreset* DefaultPreset() const override { return m_pDefaultCanvas.get(); }
    long ReadPresetFile(const gCFRef* file, CQK3CanvasPreset* preset) override;
    long RescanGrains() override;
    long RescanCanvasPresets() override;
    long FindGrainFile(const gCString& name, gCFRef& file) override;
    long ReadGrainImage(const gCFRef& file, CImage8& grain) override;

    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;

    CQK3ResourceCollection* PresetCollection() const { return m_pPresets.get(); }
    CQK3ResourceCollection* GrainCollection() const override { return m_pGrains.get(); }
    CTextList* PopupList() const { return m_pPopupList.get(); }
    gCCmdTarget* PopupTarget() const { return m_pPopupTarget; }
    long PopupMenuID() const { return m_nPopupMenuID; }

    // The stores used instead of the application's (not owned): tests.
    void SetFileLocations(CQK3FileLocationManager* locations) { m_pLocations = locations; }
    void SetPersistencyManager(CQK3PersistencyManager* store) { m_pStore = store; }

private:
    CQK3FileLocationManager* FileLocations() const;
    CQK3PersistencyManager* Store() const;
    [[nodiscard]] long MakeCollection(long fileKind, long (*valid)(gCFile*, CQK3ResourceCategory*), long record,
                                      std::unique_ptr<CQK3ResourceCollection>& made);
    long ImportInto(CQK3ResourceCollection* collection, long category, long fileKind, bool grains);
    [[nodiscard]] long ApplyGrain(CImage8* grain);
    [[nodiscard]] long ApplyPattern(CImage* pattern);

    std::unique_ptr<CQK3ResourceCollection> m_pPresets;
    std::unique_ptr<CQK3ResourceCollection> m_pGrains;
    std::unique_ptr<CTextList> m_pPopupList;
    gCCmdTarget* m_pPopupTarget = nullptr;
    long m_nPopupMenuID = -1;
    std::unique_ptr<CQK3CanvasPreset> m_pDefaultCanvas;
    CQK3FileLocationManager* m_pLocations = nullptr;
    CQK3PersistencyManager* m_pStore = nullptr;
};
