#pragma once
#include <cstdint>

#include "CQK3UIBaseObject.h"
#include "CQK4ToolboxFace.h"
#include "gCArray.h"
#include "ToolboxFile.h"
#include "gCString.h"

class CQK4ToolboxObject;
class CQK4ToolboxPreset;
class gCFRef;
class gCFile;
class gCStream;

// The toolbox: the user's saved things (tool presets, custom pickers,
// layers, references, stencils, the tracing image) as toolbox objects, the
// pinboard (the pinned objects in the workbench's tool-tray order) and the
// ids of the painting's swatches pinned to the workbench's swatch tray.
//
// It owns the objects that say the toolbox manages them. Every change is
// announced with SetUIData (the msgToolbox* ids), which the UI manager
// offers to the toolbox panel and the workbench; pinning, unpinning and
// moving also mark the painting modified, since the painting file keeps the
// toolbox. One exists, made by the UI manager at its set-up.
//
// Interface thread only.
class CQK4Toolbox : public CQK3UIBaseObject, public CQK4ToolboxFace
{
public:
    // The naming prompt: its title (also its purpose as custom data) and
    // the keys of the custom data that mark it as the toolbox's.
    static constexpr uint32_t kNamePromptText = 0xB2D060B2;
    static constexpr int32_t kPromptPurposeKey = int32_t(0xB2DFA1DA);
    static constexpr int32_t kPromptObjectKey = int32_t(0xB2DFA206);
    static constexpr long kShowStringPrompt = 0xB2DFA190;
    // The line under the prompt's title: an empty name keeps the object's.
    static constexpr int32_t kNamePromptCaption = int32_t(0xB2D0617A);
    // The failures' texts: an object that cannot be made, and the tracing
    // image that cannot be found (field 0 the start, field 1 "none").
    static constexpr uint32_t kObjectFailedText = 0xB2D05EF7;
    static constexpr uint32_t kTracingMissingText = 0xB2D060B8;
    // Asks the backbone for the tracing image's settings and path (value
    // the address of a CTracingImageDef).
    static constexpr uint32_t kTracingDefinition = 0xFF000033;

    // The new toolbox is the installed one.
    CQK4Toolbox();
    // Deletes the objects it manages, and is no longer installed.
    ~CQK4Toolbox() override;

    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;
    long SetupToolbox() { return 0; }

    // --- Objects ---
    // 6 for none. An object matching one held is dropped (deleted when
    // managed): 0. Otherwise appended; quiet announces it at once and pins
    // nothing; else an object the user names is announced once the name
    // prompt answers, the others at once, and either is pinned at the end.
    long AddUserObject(CQK4ToolboxObject* object, long ignored, long quiet);
    // Asks the user for the object's name: 0.
    long GetNameForUserObject(CQK4ToolboxObject* object);
    // The current tracing image with its settings: 9 (reported) when it has
    // no file or the file has gone.
    long AddTracingImage() override;
    // The layer of the index as a layer object: 24 (reported) when there
    // is no such layer.
    [[nodiscard]] long AddLayer(long index) override;
    // The reference panel or stencil of the unique id, added as the user's;
    // an object that cannot be made is reported.
    long AddReference(uint32_t referenceUID, long ignored) override;
    long AddStencil(uint32_t stencilUID, long ignored) override;
    // Every object of the id goes (off the pinboard, deleted when
    // managed); with notify msgToolboxObjectRemoved follows, found or not.
    long RemoveUserObject(uint32_t uid, long notify) override;
    // Every reference (stencil) object of the unique id goes; 0: all.
    long RemoveReference(uint32_t referenceUID, long ignored);
    long RemoveStencil(uint32_t stencilUID, long ignored);
    CQK4ToolboxObject* GetUserObjectWithID(uint32_t uid) const;
    CQK4ToolboxObject* GetUserObjectByIndex(long index) const;
    long UserObjectCount() const { return m_aUserObjects.GetSize(); }
    long ClearUserObjects(long notify);
    long ClearToolbox(long notify) override;
    long HasContent() const override;
    // The first preset object of the tool command with exactly that
    // category and name; null when none.
    CQK4ToolboxPreset* GetPresetObject(long toolCommandID, const gCString& category, const gCString& name) const;
    uint32_t PresetObjectUID(long toolCommandID, const gCString& category, const gCString& name) const override;
    // A new preset object of the request, added as the user's, quietly.
    long AddPresetObject(const CQK4CreatePresetData& request, long toolCommandID) override;
    long RenamePresetObject(uint32_t uid, const gCString& category, const gCString& name) override;
    // An empty object of the kind; null for another kind or one that
    // cannot be made here, or when the stream's record does not read.
    static CQK4ToolboxObject* CreateObject(long type, gCStream* stream);
    // Pinned layer objects whose layer has gone are removed; the others
    // are drawn again.
    long UpdateAllLayerObjects();
    // A custom picker by its category and file name, added as the user's.
    long AddCustomPicker(const gCString& category, const gCString& file) override;

    // --- Pinboard ---
    // 6 for none or one pinned already. Slot -1 or beyond the end appends;
    // an empty entry is filled, else the object is inserted there.
    long PinToBoard(CQK4ToolboxObject* object, long slot, long ignored = 0);
    long SlotForObject(const CQK4ToolboxObject* object) const;
    bool IsOnPinboard(const CQK4ToolboxObject* object) const;
    bool IsOnPinboard(uint32_t uid) const;
    CQK4ToolboxObject* PinnedObject(long slot) const;
    long PinnedCount() const { return m_aPinboard.GetSize(); }
    // 6 for none or one not pinned.
    long UnpinObject(CQK4ToolboxObject* object);
    // 2 for a slot out of range or empty.
    long UnpinFromSlot(long slot);
    // 6 for none, one not pinned or a slot beyond the end; below 0 is 0.
    long MovePinnedItem(CQK4ToolboxObject* object, long newSlot);
    // Builds the pinboard from the slots the objects read from a file.
    long SetupPinboardFromObjectArray();

    // --- Pinned swatches ---
    long PinSwatchToBoard(long swatchID, long ignored) override;
    long IsSwatchOnBoard(long swatchID) const override;
    long UnpinSwatchFromBoard(long swatchID) override;
    uint32_t PinboardSwatchByIndex(long index) const;
    long PinnedSwatchCount() const { return m_aPinnedSwatches.GetSize(); }

    // --- The toolbox file and the painting's block ---
    // The toolbox block (one record kBlockTag) at the stream's position.
    // With toolboxFile non-zero the objects that belong to one painting
    // (layers, stencils, references) are left out. 6 for a null stream;
    // else the code of the write that ended it, or 0. Objects and swatch
    // entries that fail are only left out.
    long WritePersistencyData(gCStream* stream, long toolboxFile) override;
    // A toolbox block's payload from the stream's start replaces the
    // content: objects, pinboard, the painting's swatches and the
    // workbench's trays. A cut-off or overrunning record ends the reading;
    // what was read stays. 0; nothing for a null stream.
    long ParsePersistencyData(gCStream* stream) override;
    // One object record's payload: 0; 6 when the records do not fit or the
    // second is not the data; 5 without memory; 24 when the object cannot
    // be made or read (an unknown kind is skipped so).
    long ParsePersistedObject(gCStream* stream);
    // A swatch record's payload: the swatches join the painting's set, the
    // tool-tray swatch slot goes to traySlot and the swatch ids by tray
    // position, gaps closed, to traySwatches. 0.
    long ParsePersistedSwatches(gCStream* stream, long* traySlot, gCArray<long>* traySwatches);
    // The commands: the file is asked for with the dialogs of its kind;
    // failures are reported to the user. 0 always.
    long LoadToolbox() override;
    long SaveToolbox() override;
    // The file's whole toolbox file replaces the content; 0 or the string
    // of the failure reported (0xB2D05EF1, 0xB2D05EF2).
    long LoadToolboxFrom(gCFRef* file);
    // The toolbox file written aside and put in the file's place only
    // when complete, so that a failure leaves the old file as it was. 0,
    // or the string of the failure reported.
    long SaveToolboxTo(gCFRef* file);
    // Header and block of a toolbox file at the stream's position.
    long WriteToolboxFile(gCStream* stream);
    // 1 when one of the file's first five records is the toolbox header
    // (case and surrounding blanks ignored); else 0, also for none.
    static long IsToolboxFile(gCFile* file);
    static long IsToolboxFile(gCStream* stream);

    static constexpr int32_t kBlockTag = toolboxfile::kBlockTag;
    static constexpr long kFileKind = 0xFF00411B;
    static constexpr int32_t kHeaderTag = toolboxfile::kHeaderTag;
    static constexpr const char16_t* kHeaderText = toolboxfile::kHeaderText;
    // The block's records.
    static constexpr int32_t kTagObject = toolboxfile::kTagObject;
    static constexpr int32_t kTagKind = toolboxfile::kTagKind;
    static constexpr int32_t kTagVersion = toolboxfile::kTagVersion;
    static constexpr int32_t kTagSwatches = toolboxfile::kTagSwatches;
    static constexpr int32_t kTagTraySlot = toolboxfile::kTagTraySlot;
    static constexpr int32_t kTagSwatch = toolboxfile::kTagSwatch;
    static constexpr int32_t kTagColour = toolboxfile::kTagColour;
    static constexpr int32_t kTagSwatchName = toolboxfile::kTagSwatchName;
    static constexpr int32_t kTagTrayPosition = toolboxfile::kTagTrayPosition;
    static constexpr int32_t kBlockVersion = toolboxfile::kBlockVersion;
    // The toolbox file's failures, all reported with code 16: the dialog,
    // opening to write, not a toolbox file, opening or reading, writing.
    static constexpr uint32_t kDialogFailedText = 0xB2D05EEF;
    static constexpr uint32_t kNotWritableText = 0xB2D05EF0;
    static constexpr uint32_t kNotToolboxText = 0xB2D05EF1;
    static constexpr uint32_t kUnreadableText = 0xB2D05EF2;
    static constexpr uint32_t kWriteFailedText = 0xB2D05EF3;

private:
    long Announce(uint32_t id, int64_t value);
    long AnnounceObject(uint32_t id, const CQK4ToolboxObject* object);
    void MarkModified();
    // Pinned objects' slots become their indexes.
    void RenumberPinboard();
    // The prompt's answer.
    void TakeNameReply(uint32_t id, const void* data, int64_t value);
    // Every object of the kind whose guide id is `uid` (0: all) goes.
    void RemoveGuides(int32_t kind, uint32_t uid);
    // The object goes from the list and the pinboard and is deleted when
    // managed; whether it was pinned.
    bool DropAt(long index);

    gCArray<CQK4ToolboxObject*> m_aUserObjects;
    gCArray<CQK4ToolboxObject*> m_aPinboard;
    gCArray<uint32_t> m_aPinnedSwatches;
};
