#pragma once
#include <vector>

#include "gCString.h"

// The platform's open, save and choose-folder dialogs. Current() never answers null: until a
// platform service is installed it is a built-in headless one
// (CHeadlessDialogService) that shows nothing and answers every dialog as
// cancelled. The installed service must outlive its use; Install(nullptr) goes
// back to the built-in one. Main thread only; a dialog is modal and returns
// when the user has answered it.
//
// A dialog offers a list of file types as its type popup, one item per type.
// The item chosen restricts which files are shown (and, when saving, gives a
// name that names no listed type its extension; a name that does is saved as
// that type); a last item, "All Files", is offered when other types
// are acceptable. The open dialog starts offering all the types together, the
// save dialog on the selected type.
class CDialogService
{
public:
    enum EFileDialog
    {
        kOpenFile,
        kSaveFile,
        // Lets the user choose one existing folder; the request's types,
        // name and selection are not used. The answer's one path is the
        // folder's.
        kChooseFolder
    };

    // One type of the popup.
    struct SFileType
    {
        // The popup item, shown as it stands.
        gCString csTitle;
        // What the type allows: a MIME type ("image/png") when fMime is
        // non-zero, else extensions without their first dot, separated by
        // ';' or ',' ("psd"; "*" allows every file; empty allows nothing).
        gCString csType;
        long fMime = 0;
        // The type's own extension list with dots (".png"): the extensions a
        // MIME type stands for when the platform does not know it.
        gCString csExtensions;
    };

    struct SFileRequest
    {
        EFileDialog eKind = kOpenFile;
        // The folder to start in; empty for the platform's choice.
        gCString csFolder;
        // The proposed file name (save dialogs).
        gCString csName;
        std::vector<SFileType> aTypes;
        // The popup item selected at the start: an index into aTypes, -1 for
        // none, aTypes.size() for "All Files".
        long nSelectedType = -1;
        // Non-zero: files of types not in the list are acceptable.
        long fAllowOtherTypes = 1;
        // Non-zero: the open dialog lets the user choose several files.
        long fMultipleSelection = 0;
    };

    struct SFileAnswer
    {
        // 0 when the user confirmed, 2 when the dialog was cancelled.
        long nResult = 2;
        // The chosen files' full paths, in the user's order.
        std::vector<gCString> aPaths;
        // The popup item in effect when the dialog closed, counted as
        // nSelectedType is; for a save, the item the typed name's extension
        // chose (ChooseSaveName). An open dialog left on all the types
        // together answers the request's nSelectedType.
        long nSelectedType = -1;
    };

    virtual ~CDialogService();

    // Runs the dialog; the answer's result is also returned.
    virtual long RunFileDialog(const SFileRequest& request, SFileAnswer& answer) = 0;

    // The system's font panel, modeless: it stays open beside the
    // application until hidden. Showing and hiding answer 0, or 24 when the
    // platform cannot do it; showing a visible panel or hiding a hidden one
    // changes nothing.
    virtual long ShowFontPanel() = 0;
    virtual long HideFontPanel() = 0;
    // 1 while the panel is visible, else 0.
    virtual long IsFontPanelVisible() = 0;

    // The item a save dialog starts on: the selected type; "All Files" when
    // that is selected and offered; otherwise the first type (-1 when there
    // is none).
    static long SaveStartType(const SFileRequest& request);
    // The extensions a type allows, lower-cased and without dots, in order:
    // the pieces of csType, or of csExtensions for a MIME type. "*" stands
    // for every extension.
    static std::vector<gCString> TypeExtensions(const SFileType& type);
    // The name a save dialog answers when the user typed `path` with a type
    // whose extensions are given: unchanged when its extension is one of
    // them (without regard to case) or when they are empty or hold "*";
    // else with '.' and the first of them appended, when the name has no
    // extension or when other types are not acceptable.
    static gCString WithTypeExtension(const gCString& path,
                                      const std::vector<gCString>& extensions,
                                      long allowOtherTypes);

    // What a save dialog answers.
    struct SSaveChoice
    {
        gCString csPath;
        // The popup item the file is saved as, counted as nSelectedType is.
        long nType = -1;
    };
    // The file and type a save dialog answers when the user typed `path`
    // with the popup on `selected`, given the extensions of each type
    // (typeExtensions[k] for aTypes[k]). The name says what the file is: one
    // whose extension belongs to a listed type keeps it and is saved as that
    // type, the selected one when it is among them, else the first. Any
    // other name gets the selected type's extension (WithTypeExtension) and
    // stays of the selected type.
    static SSaveChoice ChooseSaveName(const gCString& path,
                                      const std::vector<std::vector<gCString>>& typeExtensions,
                                      long selected, long allowOtherTypes);

    static CDialogService* Current();
    // Answers the service that was installed before.
    static CDialogService* Install(CDialogService* service);
};
