#pragma once
#include <cstdint>

#include "CDialogService.h"
#include "gCBaseObject.h"
#include "gCString.h"

class gCFRef;
class gCFTypeList;

// The open and save dialogs of the file services, run through the dialog
// service. A type list decides which files the dialog offers: one popup item
// per entry (type entries, then custom ones), starting on the list's default
// entry; the item the user confirms with becomes the list's default entry, so
// the next dialog for the same list starts there. Cancelling leaves the list
// as it was. While a dialog is up the framework's cursor is hidden and the
// system's shown. A short-lived local of its caller; interface thread only.
class gCFileDlg : public gCBaseObject
{
public:
    gCFileDlg();
    virtual ~gCFileDlg();

    // Starts in the folder `path` names when it is not empty; on success the
    // path becomes the chosen file's (the first, with multiple selection on)
    // and the result is 0; 2 when cancelled or nothing was chosen.
    [[nodiscard]] long ShowLoadFile(gCString& path, gCFTypeList* list);
    // Proposes the reference's name and folder when it is valid, "untitled"
    // otherwise; on success the reference names the chosen file (the dialog
    // gives a name typed without the chosen type's extension that extension)
    // and the result is 0; 2 when cancelled, 6 without a reference.
    [[nodiscard]] long ShowSaveFile(gCFRef* ref, gCFTypeList* list);

    // The popup item of a list entry (list index): its display name and what
    // it allows, its MIME type when it has one, else its extension text
    // without the first dot and the blanks after it (".psd" gives "psd").
    static CDialogService::SFileType TypeOfEntry(const gCFTypeList& list, long index);

    int32_t m_fMultipleSelection;

private:
    static void AddTypes(const gCFTypeList& list, CDialogService::SFileRequest& request);
    [[nodiscard]] static long Run(const CDialogService::SFileRequest& request,
                    CDialogService::SFileAnswer& answer);
};
