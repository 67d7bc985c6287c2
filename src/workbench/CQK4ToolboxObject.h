#pragma once
#include <cstdint>

#include "gCArray.h"
#include "gCCmdTarget.h"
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
    // The object's record in the toolbox block.
    // INCOMPLETE: the toolbox file and block are not written or read yet.
    long WritePersistencyData(gCStream*, long) { return 0; }
    long ReadPersistencyData(gCStream*) { return 0; }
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
};
