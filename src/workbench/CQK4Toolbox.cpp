/*
 * Keeps a list of toolbox objects, a pinboard of pointers into that list, and a separate list of
 * pinned swatch ids. The typed Add functions build an object and hand it to AddUserObject, which
 * drops duplicates, appends, starts the name prompt where a name can be given, and pins. The
 * prompt's answer comes back through ProcessData to TakeNameReply, which finds the object again by
 * its id and then announces it or removes it. Single removals go through DropAt, which clears both
 * arrays before deleting. Each pinned object's m_nPinboardSlot mirrors its index on the board, so
 * code that changes the board must renumber it before announcing.
 */
#include "CQK4Toolbox.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "CLayerBase.h"
#include "CQK2Reference.h"
#include "CQK3PromptPane.h"
#include "CQK3StringPromptSetup.h"
#include "CQK3SwatchManagerFace.h"
#include "CQK4ToolboxLayer.h"
#include "CQK4ToolboxPicker.h"
#include "CQK4ToolboxPreset.h"
#include "CQK4ToolboxRef.h"
#include "CQK4ToolboxStencil.h"
#include "CQK4ToolboxTracing.h"
#include "CTracingImageDef.h"
#include "gCFRef.h"
#include "gCFileIO.h"
#include "MessageIds.h"
#include "SLayerProp.h"
#include "ToolboxSupport.h"


CQK4Toolbox::CQK4Toolbox()
{
    m_pInstalled = this;
}

CQK4Toolbox::~CQK4Toolbox()
{
    // A toolbox constructed after this one has already taken the pointer; clearing it
    // unconditionally would uninstall that newer one.
    if (m_pInstalled == this)
        m_pInstalled = nullptr;
    // The pinboard only points into the list: empty it first, so that
    // nothing can reach an object being deleted through it.
    m_aPinboard.RemoveAll();
    // Objects that do not say the toolbox manages them are only forgotten here; they outlive the
    // list.
    for (long k = 0; k < m_aUserObjects.GetSize(); ++k)
        if (m_aUserObjects[k]->ManagedByToolbox())
            delete m_aUserObjects[k];
    m_aUserObjects.RemoveAll();
}

long CQK4Toolbox::Announce(uint32_t id, int64_t value)
{
    return SetUIData(id, this, value);
}

// The value is the object's address, not its id, so this must be called while the object still
// exists. Notices sent after a deletion carry the id through Announce instead.
long CQK4Toolbox::AnnounceObject(uint32_t id, const CQK4ToolboxObject* object)
{
    return Announce(id, toolbox::At(object));
}

void CQK4Toolbox::MarkModified()
{
    (void)SetBackboneData(msgDocumentModified, nullptr, 0);
}

// Ids handled here return 0 whatever the called function returned; the rest go to the base class
// and its result is passed on.
long CQK4Toolbox::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    switch (id)
    {
    case msgCanvasRefresh:
        if (value)
            (void)UpdateAllLayerObjects();
        break;
    // Both answers share one handler, which tells them apart by the message id and ignores prompts
    // that do not carry the toolbox's custom data.
    case msgPromptAccepted:
    case msgPromptCancelled:
        TakeNameReply(id, data, value);
        break;
    case msgStencilRemoved:
        (void)RemoveStencil(uint32_t(value), 0);
        break;
    case msgDeleteReference:
    case msgCloseReferences:
        // The value is the panel that goes, or none for every panel. A
        // value that is no reference panel (another listener's) removes
        // nothing: taken as "every panel" it would empty the toolbox of
        // references the painting still shows.
        if (!value)
            (void)RemoveReference(0, 0);
        else if (const CQK2Reference* panel =
                     CQK2Reference::FromNotice(reinterpret_cast<const void*>(intptr_t(value))))
            if (panel->m_nUniqueID)
                (void)RemoveReference(uint32_t(panel->m_nUniqueID), 0);
        break;
    case msgClearToolbox:
        (void)ClearToolbox(1);
        break;
    default:
        return CQK3UIBaseObject::ProcessData(id, data, value, flag);
    }
    return 0;
}

// --- Objects ---

long CQK4Toolbox::AddUserObject(CQK4ToolboxObject* object, long, long quiet)
{
    // A managed object belongs to the toolbox from here on: it is deleted on a duplicate, on a
    // failed append and on a cancelled prompt. A caller must therefore not use its pointer after
    // the call, even when the result is 0.
    if (!object)
        return 6;
    // A duplicate counts as success, but it is neither announced nor pinned, and the object
    // already held stays as it was.
    for (long k = 0; k < m_aUserObjects.GetSize(); ++k)
        if (m_aUserObjects[k]->Matches(object))
        {
            if (object->ManagedByToolbox())
                delete object;
            return 0;
        }
    if (const long r = m_aUserObjects.Add(object))
    {
        if (object->ManagedByToolbox())
            delete object;
        return r;
    }
    if (quiet)
    {
        (void)AnnounceObject(msgToolboxObjectAdded, object);
        return 0;
    }
    // The object may be gone when the prompt returns (a cancel that
    // answers at once): only its id is trusted afterwards.
    const uint32_t uid = object->m_nUID;
    // An object that can be named is announced by TakeNameReply, once the name is settled;
    // announcing it here too would report it twice.
    if (object->CanOverrideName())
        (void)GetNameForUserObject(object);
    else
        (void)AnnounceObject(msgToolboxObjectAdded, object);
    // If the prompt was cancelled before it returned, the lookup finds nothing and nothing is
    // pinned. If the prompt is still open, the object is pinned now under its present name, and a
    // later cancel takes it off again.
    if (CQK4ToolboxObject* held = GetUserObjectWithID(uid))
        (void)PinToBoard(held, -1);
    return 0;
}

// Only starts the prompt; a return of 0 does not mean that a name was given.
long CQK4Toolbox::GetNameForUserObject(CQK4ToolboxObject* object)
{
    if (!object)
        return 0;
    CQK3StringPromptSetup setup(int32_t(kNamePromptText), gCPoint(-1, -1), object->ObjectName(), -1, gCString(), -1,
                                0);
    // Without a report of the cancel, TakeNameReply would never remove an object whose naming the
    // user gave up.
    setup.m_fReportCancel = 1;
    setup.m_nCaptionID = kNamePromptCaption;
    // The prompt carries the object's id rather than its address, because the object may be
    // deleted before the answer arrives. TakeNameReply ignores an answer that lacks either entry.
    if (setup.m_aCustomData.Add(CQK3StringPromptCustomData(kPromptPurposeKey, int64_t(kNamePromptText))) ||
        setup.m_aCustomData.Add(CQK3StringPromptCustomData(kPromptObjectKey, int64_t(object->m_nUID))))
        return 5;
    // The setup is a local passed by address, so it is valid only until ExecuteCommand returns.
    if (CQK3UIManagerFace* ui = toolbox::UI())
        (void)ui->ExecuteCommand(kShowStringPrompt, toolbox::At(&setup), this, 0);
    return 0;
}

void CQK4Toolbox::TakeNameReply(uint32_t id, const void* data, int64_t value)
{
    const auto* prompt = static_cast<const CQK3PromptPane*>(data);
    if (!prompt)
        return;
    // Ids compare as the unsigned 32-bit values they are: a purpose that
    // arrives sign-extended is another asker's.
    const CQK3StringPromptCustomData* purpose = prompt->GetCustomData(kPromptPurposeKey);
    const CQK3StringPromptCustomData* named = prompt->GetCustomData(kPromptObjectKey);
    // The purpose was stored from an unsigned constant, so it reads 0x00000000B2D060B2. The same
    // bits sign-extended, 0xFFFFFFFFB2D060B2, do not match.
    if (!purpose || !named || uint64_t(purpose->m_nValue) != uint64_t(kNamePromptText))
        return;
    // The cast below would cut a larger value down to some other object's id: 0x100000005 would
    // become 5.
    if (uint64_t(named->m_nValue) > UINT32_MAX)
        return;
    const uint32_t uid = uint32_t(named->m_nValue);
    CQK4ToolboxObject* object = GetUserObjectWithID(uid);
    // The object may have been removed while the prompt was open.
    if (!object)
        return;
    // Cancelling undoes the add. Notify is 0 because the object was never announced as added;
    // RemoveUserObject still reports it leaving the pinboard.
    if (id == msgPromptCancelled)
    {
        (void)RemoveUserObject(uid, 0);
        return;
    }
    // The value is the address of the entered text and may be null. A missing or empty text, or
    // one that differs only in case, keeps the present name: entering "Ink" for "ink" changes
    // nothing. The object is announced in each of these cases.
    const auto* text = reinterpret_cast<const gCString*>(static_cast<intptr_t>(value));
    if (text && !text->IsEmpty() && gCString::CompareStringsNoCase(*text, object->ObjectName()) != 0 &&
        object->CanOverrideName())
        object->m_csName = *text;
    (void)AnnounceObject(msgToolboxObjectAdded, object);
}

long CQK4Toolbox::AddTracingImage()
{
    std::unique_ptr<CQK4ToolboxTracing> object(
        dynamic_cast<CQK4ToolboxTracing*>(CreateObject(CQK4ToolboxObject::kTracing, nullptr)));
    if (!object)
    {
        toolbox::Report(24, kObjectFailedText);
        return 24;
    }
    // Points into the object itself, so the backbone's answer fills the object's own definition.
    CTracingImageDef* definition = object->Definition();
    (void)GetBackboneData(kTracingDefinition, definition, toolbox::At(definition));
    gCString text = toolbox::TableText(kTracingMissingText, 0);
    gCFRef file(definition->m_csPath);
    if (definition->m_csPath.IsEmpty() || !gCFileIO::Verify(file))
    {
        // The message is the opening text followed by either the "none" text, when there is no
        // path, or the reference of the file that was not found.
        text += definition->m_csPath.IsEmpty() ? toolbox::TableText(kTracingMissingText, 1) : file.FileReference();
        ReportError(9, text);
        return 9;
    }
    // The settings the backbone gave stay; the source adds the thumbnail.
    const CTracingImageDef settings = *definition;
    (void)object->SetSourceFile(&file);
    // Puts back the copy taken before SetSourceFile, which works on the same definition.
    object->SetDefinition(settings);
    // Ownership is released before the call because AddUserObject deletes a managed object itself
    // when it does not keep it; holding on to it here would delete it twice.
    return AddUserObject(object.release(), 0, 0);
}

long CQK4Toolbox::AddLayer(long index)
{
    SLayerProp ask;
    ask.m_nLayer = int32_t(index);
    (void)GetBackboneData(msgLayerByUID, this, toolbox::At(&ask));
    // The same structure carries the index out and the layer's pointer back; a null pointer means
    // no such layer.
    const CLayerBase* layer = ask.PointerValue<CLayerBase>();
    std::unique_ptr<CQK4ToolboxLayer> object;
    // The request carries a 32-bit index: a larger one would name another
    // layer.
    if (layer && index >= 0 && index <= INT32_MAX)
        object.reset(dynamic_cast<CQK4ToolboxLayer*>(CreateObject(CQK4ToolboxObject::kLayer, nullptr)));
    // An absent layer and an index out of range both arrive here, since the object was then never
    // created.
    if (!object)
    {
        toolbox::Report(24, kObjectFailedText);
        return 24;
    }
    // Stores the layer's unique id instead of the index passed in, which may stand for another
    // layer once the order changes.
    object->m_nLayerUID = uint32_t(layer->m_nLayerUID);
    return AddUserObject(object.release(), 0, 0);
}

long CQK4Toolbox::AddReference(uint32_t referenceUID, long)
{
    std::unique_ptr<CQK4ToolboxRef> object(
        dynamic_cast<CQK4ToolboxRef*>(CreateObject(CQK4ToolboxObject::kReference, nullptr)));
    if (!object)
    {
        toolbox::Report(24, kObjectFailedText);
        return 0;
    }
    // The id is stored unchecked; RemoveGuides later compares the guide id with the one whose
    // panel goes.
    object->m_nReferenceUID = referenceUID;
    return AddUserObject(object.release(), 0, 0);
}

long CQK4Toolbox::AddStencil(uint32_t stencilUID, long)
{
    std::unique_ptr<CQK4ToolboxStencil> object(
        dynamic_cast<CQK4ToolboxStencil*>(CreateObject(CQK4ToolboxObject::kStencil, nullptr)));
    if (!object)
    {
        toolbox::Report(24, kObjectFailedText);
        return 24;
    }
    object->m_nStencilUID = stencilUID;
    return AddUserObject(object.release(), 0, 0);
}

long CQK4Toolbox::AddCustomPicker(const gCString& category, const gCString& file)
{
    auto picker = std::make_unique<CQK4ToolboxPicker>();
    (void)picker->SetSourceData(category, file);
    return AddUserObject(picker.release(), 0, 0);
}

// The index must be in range, as it is not checked. Both arrays let go of the pointer before the
// object is deleted, so neither is left holding a dead one.
bool CQK4Toolbox::DropAt(long index)
{
    CQK4ToolboxObject* object = m_aUserObjects[index];
    const long slot = SlotForObject(object);
    if (slot >= 0)
    {
        m_aPinboard.RemoveAt(slot, 1);
        // Slots above the gap move down by one: with four pinned and slot 1 removed, the objects
        // at 2 and 3 become 1 and 2.
        RenumberPinboard();
    }
    m_aUserObjects.RemoveAt(index, 1);
    // Matters for an object the toolbox does not manage: it lives on and must not keep a slot it
    // no longer has.
    object->m_nPinboardSlot = -1;
    if (object->ManagedByToolbox())
        delete object;
    return slot >= 0;
}

long CQK4Toolbox::RemoveUserObject(uint32_t uid, long notify)
{
    // Runs backwards because DropAt shifts later entries down; the indexes still to be visited
    // stay valid. It does not stop at the first match, so all objects sharing the id go.
    for (long k = m_aUserObjects.GetSize() - 1; k >= 0; --k)
    {
        CQK4ToolboxObject* object = m_aUserObjects[k];
        if (object->m_nUID != uid)
            continue;
        // An object dropped without notice (a cancelled name prompt) may
        // already stand in the tool tray: the tray hears it leave the
        // pinboard, while the object still exists.
        if (!notify && SlotForObject(object) >= 0)
            (void)AnnounceObject(msgToolboxObjectUnpinned, object);
        (void)DropAt(k);
    }
    // Sends the id, since the object may already be deleted.
    if (notify)
        (void)Announce(msgToolboxObjectRemoved, int64_t(uid));
    return 0;
}

void CQK4Toolbox::RemoveGuides(int32_t kind, uint32_t uid)
{
    for (long k = m_aUserObjects.GetSize() - 1; k >= 0; --k)
    {
        // A removal takes every object of the id, so the list may have
        // shrunk below k.
        if (k >= m_aUserObjects.GetSize())
            continue;
        CQK4ToolboxObject* object = m_aUserObjects[k];
        // Removal goes by the object's own id, not the guide's, and is announced for each object
        // in turn.
        if (object->m_nType == kind && (!uid || object->GuideUID() == uid))
            (void)RemoveUserObject(object->m_nUID, 1);
    }
}

long CQK4Toolbox::RemoveReference(uint32_t referenceUID, long)
{
    RemoveGuides(CQK4ToolboxObject::kReference, referenceUID);
    return 0;
}

long CQK4Toolbox::RemoveStencil(uint32_t stencilUID, long)
{
    RemoveGuides(CQK4ToolboxObject::kStencil, stencilUID);
    return 0;
}

CQK4ToolboxObject* CQK4Toolbox::GetUserObjectWithID(uint32_t uid) const
{
    for (long k = 0; k < m_aUserObjects.GetSize(); ++k)
        if (m_aUserObjects[k]->m_nUID == uid)
            return m_aUserObjects[k];
    return nullptr;
}

CQK4ToolboxObject* CQK4Toolbox::GetUserObjectByIndex(long index) const
{
    return index >= 0 && index < m_aUserObjects.GetSize() ? m_aUserObjects[index] : nullptr;
}

// Sends at most one notice for the whole list, none per object. The pinned swatch ids are left
// alone.
long CQK4Toolbox::ClearUserObjects(long notify)
{
    m_aPinboard.RemoveAll();
    for (long k = 0; k < m_aUserObjects.GetSize(); ++k)
    {
        CQK4ToolboxObject* object = m_aUserObjects[k];
        object->m_nPinboardSlot = -1;
        if (object->ManagedByToolbox())
            delete object;
    }
    m_aUserObjects.RemoveAll();
    if (notify)
        (void)Announce(msgToolboxCleared, 0);
    return 0;
}

// ClearUserObjects gets a fixed 1, so msgToolboxCleared goes out even when notify is 0; notify
// governs only the content notice at the end.
long CQK4Toolbox::ClearToolbox(long notify)
{
    (void)ClearUserObjects(1);
    if (CQK3SwatchManagerFace* swatches = CQK3SwatchManagerFace::Current())
        (void)swatches->RemoveSwatch(-1, 1, 1);
    if (notify)
        (void)SetUIData(msgToolboxContentChanged, nullptr, 0);
    return 0;
}

long CQK4Toolbox::HasContent() const
{
    if (!m_aUserObjects.IsEmpty())
        return 1;
    // Without a swatch manager the painting counts as having no swatches.
    const CQK3SwatchManagerFace* swatches = CQK3SwatchManagerFace::Current();
    return swatches && swatches->SwatchCount(1) > 0 ? 1 : 0;
}

CQK4ToolboxPreset* CQK4Toolbox::GetPresetObject(long toolCommandID, const gCString& category,
                                                const gCString& name) const
{
    // Command ids are compared as 32-bit values, so one that was sign-extended in a wider long
    // still matches: -1 equals 0xFFFFFFFF.
    for (long k = 0; k < m_aUserObjects.GetSize(); ++k)
        if (auto* preset = dynamic_cast<CQK4ToolboxPreset*>(m_aUserObjects[k]))
            if (preset->m_nType == CQK4ToolboxObject::kPreset && uint32_t(preset->m_nToolCommandID) == uint32_t(toolCommandID) &&
                preset->m_csCollection == category && preset->m_csItem == name)
                return preset;
    return nullptr;
}

uint32_t CQK4Toolbox::PresetObjectUID(long toolCommandID, const gCString& category, const gCString& name) const
{
    const CQK4ToolboxPreset* preset = GetPresetObject(toolCommandID, category, name);
    // 0 stands for no such preset.
    return preset ? preset->m_nUID : 0;
}

// The 1 given to AddUserObject lands in its unnamed parameter. Quiet is 0, so a new preset is
// announced or named, and pinned, like other added objects.
long CQK4Toolbox::AddPresetObject(const CQK4CreatePresetData& request, long toolCommandID)
{
    auto preset = std::make_unique<CQK4ToolboxPreset>();
    if (preset->SetCreationData(&request, toolCommandID) != 0)
        return 24;
    (void)AddUserObject(preset.release(), 1, 0); // a copy of one held is dropped: nothing to tell
    return 0;
}

// An id that is unknown or belongs to another kind of object changes nothing, sends no notice and
// still returns 0.
long CQK4Toolbox::RenamePresetObject(uint32_t uid, const gCString& category, const gCString& name)
{
    auto* preset = dynamic_cast<CQK4ToolboxPreset*>(GetUserObjectWithID(uid));
    if (!preset)
        return 0;
    (void)preset->SetSourceData(category, name); // the names are all it keeps
    (void)SetUIData(msgToolboxObjectRenamed, this, int64_t(uid));
    return 0;
}

// The caller owns the result; nothing is added to a toolbox here.
CQK4ToolboxObject* CQK4Toolbox::CreateObject(long type, gCStream* stream)
{
    std::unique_ptr<CQK4ToolboxObject> object;
    switch (type)
    {
    case CQK4ToolboxObject::kPreset:
        object = std::make_unique<CQK4ToolboxPreset>();
        break;
    case CQK4ToolboxObject::kLayer:
        object = std::make_unique<CQK4ToolboxLayer>();
        break;
    case CQK4ToolboxObject::kPicker:
        object = std::make_unique<CQK4ToolboxPicker>();
        break;
    case CQK4ToolboxObject::kStencil:
        object = std::make_unique<CQK4ToolboxStencil>();
        break;
    case CQK4ToolboxObject::kReference:
        object = std::make_unique<CQK4ToolboxRef>();
        break;
    case CQK4ToolboxObject::kTracing:
        object = std::make_unique<CQK4ToolboxTracing>();
        break;
    default:
        return nullptr;
    }
    // An object whose record fails to read is deleted by the unique_ptr rather than returned half
    // filled. Without a stream it keeps its constructed state.
    if (stream && object->ReadPersistencyData(stream))
        return nullptr;
    return object.release();
}

// Walks the pinboard only, so layer objects that are not pinned are neither checked nor redrawn.
long CQK4Toolbox::UpdateAllLayerObjects()
{
    for (long k = m_aPinboard.GetSize() - 1; k >= 0; --k)
    {
        // A removal takes every object of the id off the board.
        if (k >= m_aPinboard.GetSize())
            continue;
        // An empty entry is null, which dynamic_cast passes through as null, so it is skipped here
        // too.
        auto* layer = dynamic_cast<CQK4ToolboxLayer*>(m_aPinboard[k]);
        if (!layer || layer->m_nType != CQK4ToolboxObject::kLayer)
            continue;
        // A negative index means the layer is gone; the object then leaves the whole toolbox, not
        // just the board.
        if (layer->LayerIndex() < 0)
            (void)RemoveUserObject(layer->m_nUID, 1);
        else
            (void)AnnounceObject(msgToolboxLayerRedraw, layer);
    }
    return 0;
}

// --- Pinboard ---

void CQK4Toolbox::RenumberPinboard()
{
    // The stored slots are what SetupPinboardFromObjectArray rebuilds the board from, so a stale
    // number would bring the objects back in the wrong order.
    for (long k = 0; k < m_aPinboard.GetSize(); ++k)
        if (CQK4ToolboxObject* object = m_aPinboard[k])
            object->m_nPinboardSlot = int32_t(k);
}

long CQK4Toolbox::PinToBoard(CQK4ToolboxObject* object, long slot, long)
{
    if (!object || IsOnPinboard(object))
        return 6;
    const long count = m_aPinboard.GetSize();
    long r = 0;
    // With three pinned, slot -1 or 3 appends; slot 1 inserts there and moves the old 1 and 2 to 2
    // and 3, unless entry 1 is empty and is simply filled.
    if (slot < 0 || slot >= count)
        r = m_aPinboard.Add(object);
    else if (!m_aPinboard[slot])
        r = m_aPinboard.SetAt(slot, object);
    else
        r = m_aPinboard.InsertAt(slot, object);
    if (r)
        return r;
    // Numbers come before the notice, so that a listener reading the object's slot sees the new
    // one.
    RenumberPinboard();
    MarkModified();
    (void)AnnounceObject(msgToolboxObjectPinned, object);
    return 0;
}

long CQK4Toolbox::SlotForObject(const CQK4ToolboxObject* object) const
{
    // A null object must give -1: compared directly, it would match an empty entry.
    if (object)
        for (long k = 0; k < m_aPinboard.GetSize(); ++k)
            if (m_aPinboard[k] == object)
                return k;
    return -1;
}

bool CQK4Toolbox::IsOnPinboard(const CQK4ToolboxObject* object) const
{
    return SlotForObject(object) >= 0;
}

bool CQK4Toolbox::IsOnPinboard(uint32_t uid) const
{
    for (long k = 0; k < m_aPinboard.GetSize(); ++k)
        if (m_aPinboard[k] && m_aPinboard[k]->m_nUID == uid)
            return true;
    return false;
}

CQK4ToolboxObject* CQK4Toolbox::PinnedObject(long slot) const
{
    return slot >= 0 && slot < m_aPinboard.GetSize() ? m_aPinboard[slot] : nullptr;
}

long CQK4Toolbox::UnpinObject(CQK4ToolboxObject* object)
{
    const long slot = SlotForObject(object);
    if (slot < 0)
        return 6;
    m_aPinboard.RemoveAt(slot, 1);
    // Reset by hand, because RenumberPinboard reaches only objects still on the board.
    object->m_nPinboardSlot = -1;
    RenumberPinboard();
    MarkModified();
    (void)AnnounceObject(msgToolboxObjectUnpinned, object);
    return 0;
}

long CQK4Toolbox::UnpinFromSlot(long slot)
{
    CQK4ToolboxObject* object = PinnedObject(slot);
    return object ? UnpinObject(object) : 2;
}

// The new slot is where the item ends up, counted with the item already taken out. Moving A to 2
// in A B C D leaves B C D, then gives B C A D; moving it to 3 puts it last.
long CQK4Toolbox::MovePinnedItem(CQK4ToolboxObject* object, long newSlot)
{
    const long slot = SlotForObject(object);
    if (slot < 0 || newSlot >= m_aPinboard.GetSize())
        return 6;
    newSlot = std::max(newSlot, 0L);
    m_aPinboard.RemoveAt(slot, 1);
    if (const long r = m_aPinboard.InsertAt(newSlot, object))
        return r;
    RenumberPinboard();
    MarkModified();
    (void)Announce(msgToolboxPinMoved, newSlot);
    return 0;
}

// Needs the object list filled first, with the slots as read. For slots 0, 5 and 0 on three
// objects, the first takes 0, the second is cut to 3, and the third finds 0 taken and is appended
// at 4. Closing the gaps at 1 and 2 leaves them in that order as 0, 1 and 2.
long CQK4Toolbox::SetupPinboardFromObjectArray()
{
    m_aPinboard.RemoveAll();
    // A slot comes from a file: no pinboard holds more entries than there
    // are objects, so a larger slot appends rather than growing the board
    // to whatever the file says.
    const long most = m_aUserObjects.GetSize();
    for (long k = 0; k < most; ++k)
    {
        CQK4ToolboxObject* object = m_aUserObjects[k];
        if (object->m_nPinboardSlot < 0)
            continue;
        // The limit is one past the last regular index, so an oversized slot lands behind those in
        // range.
        const long slot = std::min(long(object->m_nPinboardSlot), most);
        while (m_aPinboard.GetSize() <= slot)
            if (const long r = m_aPinboard.Add(nullptr))
                return r;
        if (!m_aPinboard[slot])
            (void)m_aPinboard.SetAt(slot, object);
        else if (const long r = m_aPinboard.Add(object))
            return r;
    }
    // Runs backwards, so that removing an entry does not shift one still to be looked at.
    for (long k = m_aPinboard.GetSize() - 1; k >= 0; --k)
        if (!m_aPinboard[k])
            m_aPinboard.RemoveAt(k, 1);
    // Replaces the slots read from the file with the real ones. The notice that follows carries 0
    // instead of an object's address, as it concerns the whole board.
    RenumberPinboard();
    (void)Announce(msgToolboxObjectPinned, 0);
    return 0;
}

// --- Pinned swatches ---

long CQK4Toolbox::PinSwatchToBoard(long swatchID, long)
{
    const auto id = uint32_t(swatchID);
    // Pinning a swatch twice succeeds without a second entry, notice or modified mark.
    if (IsSwatchOnBoard(swatchID))
        return 0;
    if (const long r = m_aPinnedSwatches.Add(id))
        return r;
    (void)Announce(msgToolboxSwatchPinned, int64_t(id));
    MarkModified();
    return 0;
}

long CQK4Toolbox::IsSwatchOnBoard(long swatchID) const
{
    // Ids are stored as 32 bits, so the argument is narrowed the same way before comparing.
    const auto id = uint32_t(swatchID);
    for (long k = 0; k < m_aPinnedSwatches.GetSize(); ++k)
        if (m_aPinnedSwatches[k] == id)
            return 1;
    return 0;
}

long CQK4Toolbox::UnpinSwatchFromBoard(long swatchID)
{
    const auto id = uint32_t(swatchID);
    // Stops at the first hit, since PinSwatchToBoard refuses an id already held. An id that is not
    // pinned returns 0 as well, with no notice and no modified mark.
    for (long k = m_aPinnedSwatches.GetSize() - 1; k >= 0; --k)
        if (m_aPinnedSwatches[k] == id)
        {
            m_aPinnedSwatches.RemoveAt(k, 1);
            (void)Announce(msgToolboxSwatchUnpinned, int64_t(id));
            MarkModified();
            return 0;
        }
    return 0;
}

uint32_t CQK4Toolbox::PinboardSwatchByIndex(long index) const
{
    // An index out of range gives 0, so callers should take the range from PinnedSwatchCount.
    return index >= 0 && index < m_aPinnedSwatches.GetSize() ? m_aPinnedSwatches[index] : 0;
}
