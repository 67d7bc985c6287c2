#pragma once
#include <cstdint>

#include "gCArray.h"
#include "gCCmdTarget.h"
#include "ToolboxFile.h"
#include "gCString.h"

class CImWidget;
class CTextList;
class gCRect;
class gCStream;

// One thing the user keeps in the toolbox to bring back with a click: a
// tool preset, a custom picker, a layer of the painting, a reference image,
// a stencil or the tracing image. It does not copy the thing; it remembers
// where to find it, names itself, draws its picture and brings the thing
// back (activation). The toolbox keeps the pin slot in step with the
// pinboard.
//
// Interface thread only.
class CQK4ToolboxObject : public gCCmdTarget
{
public:
    // The kinds (m_nType). 1 is the panel's block of swatches, no object.
    enum EKind : int32_t
    {
        kPreset = 0,
        kLayer = 2,
        kStencil = 3,
        kReference = 4,
        kTracing = 5,
        kPicker = 6,
    };

    CQK4ToolboxObject();
    ~CQK4ToolboxObject() override = default;
    CQK4ToolboxObject(const CQK4ToolboxObject&) = delete;
    CQK4ToolboxObject& operator=(const CQK4ToolboxObject&) = delete;

    // --- What each kind answers; the base does nothing and answers 0 ---
    virtual long RenderUserObject(CImWidget*, long) { return 0; }
    virtual long SetupPreviewWidget(CImWidget*, gCRect*) { return 0; }
    // The kind's own name for the object; empty in the base.
    virtual gCString LocalObjectName() { return gCString(); }
    // Whether the user names the object when it is added.
    virtual long CanOverrideName() { return 1; }
    virtual long ActivateUserObject() { return 0; }
    virtual long AppendRightClickItems(CTextList*, gCArray<long>*, gCArray<long>*) { return 0; }
    virtual long SetRightClickItemStates(gCArray<long>*, gCArray<long>*, void*) { return 0; }
    // Whether another object of the same kind stands for the same thing.
    virtual long LocalMatches(CQK4ToolboxObject*) { return 1; }
    // Whether the toolbox deletes the object.
    virtual long ManagedByToolbox() = 0;
    virtual long LocalWritePersistencyData(gCStream*) { return 0; }
    virtual long LocalParsePersistencyBlock(long, int64_t, gCStream*) { return 0; }
    // The unique id of the reference panel or stencil a guide object
    // stands for; 0 for the other kinds.
    virtual uint32_t GuideUID() const { return 0; }

    // The user's name when there is one, else the kind's.
    gCString ObjectName();
    // False for none and for another kind; else LocalMatches.
    bool Matches(CQK4ToolboxObject* other);
    // The object's data as one record (tag 2): its name when it has one,
    // its pinboard slot, then the kind's own records. 6 for a null stream,
    // else the first failing write's code; a failure writes no record.
    long WritePersistencyData(gCStream* stream, long ignored);
    // Reads object data up to the stream's end: 0; 2 when a record header
    // is cut off or its payload runs past the end; else the first failing
    // read's or own record's code. The unique id and the kind are never
    // stored.
    long ReadPersistencyData(gCStream* stream);
    // Pins the object at the end of the application's toolbox, respectively
    // unpins it; nothing without a toolbox or when already so. 0 or the
    // toolbox's code.
    long PinToPinboard();
    long RemoveFromPinboard();

    int32_t m_nType = -1;
    // Given from one counter for the run; never stored, never reused.
    uint32_t m_nUID;
    gCString m_csName;
    // The index on the pinboard; -1 when not pinned.
    int32_t m_nPinboardSlot = -1;

    static inline uint32_t m_nNextUserObjectUID = 0;

    // The records of the object data.
    static constexpr int32_t kTagData = toolboxfile::kTagData;
    static constexpr int32_t kTagName = toolboxfile::kTagName;
    static constexpr int32_t kTagSlot = toolboxfile::kTagSlot;
};
