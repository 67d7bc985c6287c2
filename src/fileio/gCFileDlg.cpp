/*
 * Turns a type list and a starting place into a request for the dialog service, and the service's
 * answer back into a path or reference. Both dialogs go the same way: `AddTypes` fills the popup
 * items, `Run` shows the dialog, and the caller's data is touched only once a path has been
 * chosen. Popup items stand in list index order, so the item number in the answer leads straight
 * back to the list entry that becomes the new default.
 */
#include "gCFileDlg.h"

#include "CAppBase.h"
#include "CShowSystemCursor.h"
#include "gCFRef.h"
#include "gCFTypeList.h"

gCFileDlg::gCFileDlg() : m_fMultipleSelection(0) {}

gCFileDlg::~gCFileDlg() = default;

CDialogService::SFileType gCFileDlg::TypeOfEntry(const gCFTypeList& list, long index)
{
    CDialogService::SFileType type;
    // Indexes run through the type entries first and the custom ones after them: with 3 types,
    // index 4 is custom entry 1 (4 - 3). The MIME lookup takes the undivided index.
    const long types = list.GetTypeCount();
    type.csTitle = index < types ? list.GetNameFromIndex(index)
                                 : list.GetCustomNameFromIndex(index - types);
    type.csExtensions = index < types ? list.GetPCTypeFromIndex(index)
                                      : list.GetCustomPCTypeFromIndex(index - types);
    const gCString mime = list.GetMimeFromIndex(index);
    if (!mime.IsEmpty())
    {
        type.csType = mime;
        type.fMime = 1;
        return type;
    }
    type.csType = type.csExtensions;
    if (type.csType[0] == u'.')
    {
        type.csType = type.csType.GetClipLeft(1);
        type.csType.TrimLeft(gCString(u"\t \r\n"));
    }
    return type;
}

void gCFileDlg::AddTypes(const gCFTypeList& list, CDialogService::SFileRequest& request)
{
    const long count = list.GetTypeCount() + list.GetCustomCount();
    request.aTypes.reserve(size_t(count));
    for (long k = 0; k < count; ++k)
        request.aTypes.push_back(TypeOfEntry(list, k));
    request.nSelectedType = list.GetIndexFromEntry(list.m_nDefaultEntry);
    request.fAllowOtherTypes = list.m_fAllowOtherTypes ? 1 : 0;
}

long gCFileDlg::Run(const CDialogService::SFileRequest& request,
                    CDialogService::SFileAnswer& answer)
{
    // The framework draws its own cursor, which a dialog would leave on the
    // screen; the system's is shown instead while the dialog is up.
    CAppBase* app = CAppBase::m_pApp;
    const long hidFenwixCursor = app && app->IsFenwixCursorVisible() ? 1 : 0;
    if (hidFenwixCursor)
        app->HideFenwixCursor();
    long result;
    {
        // This scope ends the system cursor's time before the framework's cursor is shown again.
        CShowSystemCursor systemCursor;
        result = CDialogService::Current()->RunFileDialog(request, answer);
    }
    // The application pointer is compared again because it was read before the dialog ran; one
    // that is no longer current is not used.
    if (hidFenwixCursor && CAppBase::m_pApp == app)
        app->ShowFenwixCursor();
    return result;
}

long gCFileDlg::ShowLoadFile(gCString& path, gCFTypeList* list)
{
    CDialogService::SFileRequest request;
    request.eKind = CDialogService::kOpenFile;
    request.fMultipleSelection = m_fMultipleSelection ? 1 : 0;
    request.fAllowOtherTypes = 1;
    if (list)
        AddTypes(*list, request);
    request.csFolder = path;

    CDialogService::SFileAnswer answer;
    // A failing service, a cancelled dialog and an empty choice all end here, before the path or
    // the list changes.
    if (Run(request, answer) != 0 || answer.nResult != 0 || answer.aPaths.empty())
        return 2;
    gCFRef chosen;
    // A path the reference refuses leaves the caller's `path` as it was.
    if (long r = chosen.SetReference(answer.aPaths.front()))
        return r;
    path = chosen.Reference();
    // Setting a default entry by number never fails.
    if (list)
        (void)list->SetDefaultEntry(list->GetEntryFromIndex(answer.nSelectedType));
    return 0;
}

long gCFileDlg::ShowSaveFile(gCFRef* ref, gCFTypeList* list)
{
    if (!ref)
        return 6;
    CDialogService::SFileRequest request;
    request.eKind = CDialogService::kSaveFile;
    request.fAllowOtherTypes = 1;
    if (list)
        AddTypes(*list, request);
    if (ref->IsValid())
    {
        request.csName = ref->FullName();
        request.csFolder = ref->Path();
    }
    else
        request.csName = u"untitled";

    CDialogService::SFileAnswer answer;
    if (Run(request, answer) != 0 || answer.nResult != 0 || answer.aPaths.empty())
        return 2;
    if (long r = ref->SetReference(answer.aPaths.front()))
        return r;
    // Setting a default entry by number never fails.
    if (list)
        (void)list->SetDefaultEntry(list->GetEntryFromIndex(answer.nSelectedType));
    return 0;
}
