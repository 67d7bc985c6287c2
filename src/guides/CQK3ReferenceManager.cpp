/*
 * Keeps the list of open reference panels and answers the messages and calls that make, load,
 * find, show and remove them. ProcessData turns a message's integer back into a pointer and hands
 * it to the method concerned. A new panel is set up and shown while a unique_ptr holds it, then
 * passes to Adopt, which lists it in m_aPanels and tells the listeners. The create methods and
 * RemoveReferenceImage also mark the document as modified, and some changes go to the script
 * manager while it records. A panel's index is its position in m_aPanels, so it shifts when an
 * earlier panel is removed.
 */
#include "CQK3ReferenceManager.h"

#include <memory>

#include "CAppBase.h"
#include "CImage.h"
#include "CCanvas.h"
#include "CQK2Reference.h"
#include "CQK3FileLocationManager.h"
#include "CQK3ReferencePanelFace.h"
#include "CQK3UIManagerFace.h"
#include "CRefImageInfo.h"
#include "CScrapReference.h"
#include "CScriptManagerFace.h"
#include "CSubCanvasReference.h"
#include "CStartupUIManager.h"
#include "CVTLApp.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCImageIO.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace refmanager
{
// Reverses the cast by which messages carry addresses. Nothing checks the type, so T must be the
// very type whose address the sender stored.
template <class T> T* At(int64_t value)
{
    return reinterpret_cast<T*>(intptr_t(value));
}

// Null unless a script is being recorded, so callers use the result itself as the condition for
// recording.
CScriptManagerFace* RecordingScript()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CScriptManagerFace* script = backbone ? backbone->ScriptManager() : nullptr;
    return script && script->State() == CScriptManagerFace::kRecording ? script : nullptr;
}

// Null when the application is not a CVTLApp or has no UI manager; the cast also lets a null
// application through as null.
CQK3FileLocationManager* FileLocations()
{
    const auto* app = dynamic_cast<const CVTLApp*>(CAppBase::m_pApp);
    CStartupUIManager* ui = app ? app->UIManager() : nullptr;
    return ui ? ui->FileLocationManager() : nullptr;
}

// The value is read as a CQK3ReferencePanelFace address, the form in which Adopt sends it, and
// cast down from there. Reading it straight as a CQK2Reference could give a wrong address if the
// face is not its first base. Zero or another class of panel gives null.
CQK2Reference* AsPanel(int64_t value)
{
    return dynamic_cast<CQK2Reference*>(At<CQK3ReferencePanelFace>(value));
}
} // namespace refmanager

CQK3ReferenceManager::~CQK3ReferenceManager()
{
    (void)DeletePanels();
}

// The meaning of value depends on the id: for the queries it is the address the answer is written
// to, for the load messages the length of the data in the stream, and for the create messages the
// address of the source.
long CQK3ReferenceManager::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    switch (id)
    {
    case msgCursorIDQuery:
        for (long k = 0; k < m_aPanels.GetSize(); ++k)
            (void)m_aPanels[k]->ProcessData(id, data, value, flag);
        return 0;
    case msgReferenceCount:
        if (value)
            *refmanager::At<int32_t>(value) = int32_t(m_aPanels.GetSize());
        return 0;
    // A value of 0 removes all panels, because RemoveReferenceImage takes null as that request. A
    // panel of another class also casts to null, and without the second test it would empty the
    // list.
    case msgDeleteReference:
        // Another listener's panel (or none of ours) is no removal here.
        if (!value || refmanager::AsPanel(value))
            (void)RemoveReferenceImage(refmanager::AsPanel(value), 0);
        return 0;
    case msgCloseReferences:
        (void)DeletePanels();
        return 0;
    case msgReferenceAtIndex:
        // An index out of range leaves m_pPanel as the sender set it.
        if (auto* ask = refmanager::At<SReferenceAtIndex>(value))
            if (ask->m_nIndex >= 0 && ask->m_nIndex < m_aPanels.GetSize())
                ask->m_pPanel = m_aPanels[ask->m_nIndex];
        return 0;
    case msgLoadReference:
    case msgLoadScrapReference:
    case msgLoadSubCanvasReference:
        if (!data || !value)
            return 0;
        return LoadReferenceImageFromProjectFile(static_cast<gCStream*>(const_cast<void*>(data)), value,
                                                 id == msgLoadReference ? 0 : id == msgLoadScrapReference ? 1 : 2);
    case msgCreateReferenceFromStream:
        return CreateReferenceImage(refmanager::At<CRefImageInfo>(value), 0);
    case msgCreateReferenceFromImage:
        return CreateReferenceImage(refmanager::At<CImage>(value), 0);
    default:
        return 0;
    }
}

// --- Making ---

long CQK3ReferenceManager::LoadReferenceImage(gCStream* stream, long)
{
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    if (ui)
        ui->HideWorkbenchPopup();
    std::unique_ptr<gCFile> file;
    // Without a stream the user is asked for a file, which is opened, used and closed within this
    // method. A stream passed in stays the caller's and is not closed.
    if (!stream)
    {
        CQK3FileLocationManager* locations = refmanager::FileLocations();
        if (!locations)
            return kDialogFailedText;
        gCFRef ref;
        const long asked = locations->GetFileReferenceForID(kPictureKind, 1, &ref, gCString(), 0);
        // An answer of 2 ends quietly with 0, while any other nonzero answer gives an error text.
        if (asked == 2)
            return 0;
        if (asked)
            return kDialogFailedText;
        file = std::make_unique<gCFile>();
        if (!file)
            return kNoFileText;
        if (file->Open(&ref, 1))
            return kNotMadeText;
        stream = file.get();
    }
    if (!gCImageIO::IsImage(*stream))
    {
        if (file)
            (void)file->Close();
        return kNotAnImageText;
    }
    CRefImageInfo info;
    info.m_pStream = stream;
    if (ui)
        (void)ui->ExecuteCommand(long(kCreateFromStreamCommand), int64_t(intptr_t(&info)), this, 1); // the command system tells its failures
    if (file)
        (void)file->Close();
    return 0;
}

long CQK3ReferenceManager::CreateReferenceImage(CRefImageInfo* info, long)
{
    gCStream* stream = info ? info->m_pStream : nullptr;
    if (!stream)
        return kNotMadeText;
    gCString name;
    // A stream that is a file lends the panel its file name; with any other the name stays empty.
    if (stream->m_nStreamKind == 1)
        if (auto* file = dynamic_cast<gCFile*>(stream))
            name = gCFRef(file->GetFileName()).FileName();
    auto panel = std::make_unique<CQK2Reference>(name);
    if (panel->SetupRoot(nullptr, nullptr, 0))
        return kNotMadeText;
    // Until the release below, an early return deletes the panel through the unique_ptr, so a
    // panel that failed to show is never listed.
    if (panel->Show(1, 1, int64_t(intptr_t(stream)), nullptr))
        return kNotMadeText;
    CQK2Reference* made = panel.release();
    Adopt(made);
    (void)SetBackboneData(msgDocumentModified, this, 1);
    if (CScriptManagerFace* script = refmanager::RecordingScript())
    {
        // The new panel is the last in the list: with three panels its index is 2.
        info->m_nIndex = int32_t(m_aPanels.GetSize() - 1);
        (void)stream->Rewind(); // the recording reads the picture again from its start
        return script->ScriptLoadRefImage(info->m_nIndex, stream);
    }
    return 0;
}

long CQK3ReferenceManager::CreateReferenceImage(CImage* image, long)
{
    if (!image)
        return kNotMadeText;
    auto panel = std::make_unique<CQK2Reference>(gCString());
    if (panel->SetupRoot(nullptr, nullptr, 0))
        return kNotMadeText;
    (void)panel->SetSourceImage(image);
    // The unique_ptr destroys the panel on this way out, so its pointer to the image has to be
    // cleared before the return.
    if (panel->Show(0, 1, 0, nullptr))
    {
        // The image stays the caller's when no panel takes it.
        panel->m_pSourceImage = nullptr;
        return kNotMadeText;
    }
    Adopt(panel.release());
    (void)SetBackboneData(msgDocumentModified, this, 1);
    return 0;
}

long CQK3ReferenceManager::CreateScrapReference(CRefImageInfo*, long)
{
    if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current())
        ui->HideWorkbenchPopup();
    auto panel = std::make_unique<CScrapReference>();
    if (panel->SetupRoot(nullptr, nullptr, 0))
        return kNotMadeText;
    if (panel->Show(1, 1, 0, nullptr))
        return kNotMadeText;
    Adopt(panel.release());
    (void)SetBackboneData(msgDocumentModified, this, 1);
    return 0;
}

long CQK3ReferenceManager::CreateSubCanvasReference(CRefImageInfo*, long)
{
    if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current())
        ui->HideWorkbenchPopup();
    CCanvas* document = nullptr;
    (void)GetBackboneData(msgGetCanvas, this, int64_t(intptr_t(&document))); // none: answered below
    // The message writes the canvas through the address of the local pointer. If nobody answers,
    // it is still null and the caller gets 6.
    if (!document)
        return 6;
    auto panel = std::make_unique<CSubCanvasReference>();
    if (panel->SetupRoot(nullptr, nullptr, 0))
        return kNotMadeText;
    if (panel->Show(1, 1, int64_t(intptr_t(document)), nullptr))
        return kNotMadeText;
    Adopt(panel.release());
    (void)SetBackboneData(msgDocumentModified, this, 1);
    return 0;
}

// Kind 1 makes a scrap panel, 2 a view of the document and any other value a plain reference, as
// ProcessData maps them. The saved data is read before the panel is shown. Unlike the create
// methods, this neither marks the document as modified nor records anything, and it returns the
// errors of the steps unchanged.
long CQK3ReferenceManager::LoadReferenceImageFromProjectFile(gCStream* stream, int64_t length, long kind)
{
    if (!stream)
        return 6;
    std::unique_ptr<CQK2Reference> panel;
    int64_t shownWith = 0;
    if (kind == 1)
        panel = std::make_unique<CScrapReference>();
    else if (kind == 2)
    {
        // The view shows the document the file is being read into.
        CCanvas* document = nullptr;
        (void)GetBackboneData(msgGetCanvas, this, int64_t(intptr_t(&document))); // none: answered below
        if (!document)
            return 6;
        shownWith = int64_t(intptr_t(document));
        panel = std::make_unique<CSubCanvasReference>();
    }
    else
        panel = std::make_unique<CQK2Reference>(gCString());
    if (long r = panel->SetupRoot(nullptr, nullptr, 0))
        return r;
    if (long r = panel->LoadData(*stream, length))
        return r;
    if (long r = panel->Show(0, 0, shownWith, nullptr))
        return r;
    Adopt(panel.release());
    return 0;
}

// Takes the panel over whatever happens: if the list cannot hold it, it is deleted and the caller
// is not told. Callers must therefore not use the pointer afterwards. On success the listeners get
// it as a CQK3ReferencePanelFace, the type that AsPanel expects back.
void CQK3ReferenceManager::Adopt(CQK2Reference* panel)
{
    if (m_aPanels.Add(panel))
    {
        delete panel;
        return;
    }
    (void)SetUIData(msgReferencesChanged, static_cast<CQK3ReferencePanelFace*>(panel), 0);
}

// --- Removing ---

long CQK3ReferenceManager::RemoveReferenceImage(CQK2Reference* panel, long hide)
{
    // A given panel is removed by itself, and null removes them all. In both cases a panel leaves
    // the list before it is hidden and is not deleted here. A panel that is not listed changes
    // nothing.
    if (panel)
    {
        for (long k = m_aPanels.GetSize() - 1; k >= 0; --k)
        {
            if (m_aPanels[k] != panel)
                continue;
            // k keeps the position the panel had before its removal, and that is the number the
            // script records.
            m_aPanels.RemoveAt(k, 1);
            (void)panel->Hide(hide, hide, 0); // hidden, it goes to the UI manager's remove list
            (void)SetBackboneData(msgDocumentModified, this, 1);
            if (CScriptManagerFace* script = refmanager::RecordingScript())
                return script->ScriptRemoveRefImage(k);
            return 0;
        }
        return 0;
    }
    // Recorded before anything is removed, with -1 standing for all, so that a failure to record
    // leaves the panels in place.
    if (CScriptManagerFace* script = refmanager::RecordingScript())
        if (long r = script->ScriptRemoveRefImage(-1))
            return r;
    // Noted now because the loop empties the list. If there was no panel, the document is not
    // marked as modified.
    const bool any = m_aPanels.GetSize() > 0;
    while (m_aPanels.GetSize() > 0)
    {
        const long last = m_aPanels.GetSize() - 1;
        CQK2Reference* going = m_aPanels[last];
        m_aPanels.RemoveAt(last, 1);
        (void)going->Hide(hide, hide, 0);
    }
    if (any)
        (void)SetBackboneData(msgDocumentModified, this, 1);
    return 0;
}

long CQK3ReferenceManager::DeletePanels()
{
    // Panels are deleted outright here instead of being hidden, and the document is not marked.
    // Each one leaves the list before its destructor runs, so code called from there cannot find
    // it through the manager.
    while (m_aPanels.GetSize() > 0)
    {
        const long last = m_aPanels.GetSize() - 1;
        CQK2Reference* going = m_aPanels[last];
        m_aPanels.RemoveAt(last, 1);
        delete going;
    }
    return 0;
}

// A position of -1 addresses all panels: with three of them, 1 changes the second and 3 changes
// none. The script gets the position as it was passed, whether or not a panel matched.
long CQK3ReferenceManager::SetReferenceVisibility(long visible, long position, long)
{
    for (long k = 0; k < m_aPanels.GetSize(); ++k)
        if (position == -1 || position == k)
            (void)m_aPanels[k]->SetTemporaryVisibilityState(visible, 0);
    if (CScriptManagerFace* script = refmanager::RecordingScript())
        return script->ScriptShowRefImage(position, visible);
    return 0;
}

// --- The canvas ---

long CQK3ReferenceManager::PassCanvasUpdate(CCanvas* canvas, const gCRect& rect, long redraw)
{
    // The first failure ends the round, so panels further down the list are not updated.
    for (long k = 0; k < m_aPanels.GetSize(); ++k)
        if (long r = m_aPanels[k]->UpdateSubCanvasReferences(canvas, rect, redraw))
            return r;
    return 0;
}

long CQK3ReferenceManager::PassCanvasResize(CCanvas* canvas)
{
    for (long k = 0; k < m_aPanels.GetSize(); ++k)
        if (long r = m_aPanels[k]->UpdateSubCanvasResizeCanvas(canvas))
            return r;
    return 0;
}

void CQK3ReferenceManager::UpdateSubCanvasReferences(CCanvas* canvas, const gCRect& rect, long redraw)
{
    (void)PassCanvasUpdate(canvas, rect, redraw); // a view that cannot follow shows what it had
}

void CQK3ReferenceManager::UpdateSubCanvasResizeCanvas(CCanvas* canvas)
{
    (void)PassCanvasResize(canvas); // likewise
}

// --- Lookups ---

CQK2Reference* CQK3ReferenceManager::ReferenceByIndex(long position) const
{
    return position >= 0 && position < m_aPanels.GetSize() ? m_aPanels[position] : nullptr;
}

// Compares face pointers, the form in which messages carry a panel. A null or unlisted panel gives
// -1, which must be caught before the result goes to SetReferenceVisibility, where -1 means all
// panels.
long CQK3ReferenceManager::ReferenceIndex(const CQK3ReferencePanelFace* panel) const
{
    for (long k = 0; k < m_aPanels.GetSize(); ++k)
        if (static_cast<const CQK3ReferencePanelFace*>(m_aPanels[k]) == panel)
            return k;
    return -1;
}

CQK2Reference* CQK3ReferenceManager::ReferenceByUID(int32_t id) const
{
    for (long k = 0; k < m_aPanels.GetSize(); ++k)
        if (m_aPanels[k]->m_nUniqueID == id)
            return m_aPanels[k];
    return nullptr;
}

// Compares m_nStoredUniqueID, a different field from the m_nUniqueID that ReferenceByUID uses, so
// the same number can lead to different panels. The first match wins, and null means there was
// none.
CQK2Reference* CQK3ReferenceManager::ReferenceByLastUID(uint32_t id) const
{
    for (long k = 0; k < m_aPanels.GetSize(); ++k)
        if (m_aPanels[k]->m_nStoredUniqueID == id)
            return m_aPanels[k];
    return nullptr;
}
