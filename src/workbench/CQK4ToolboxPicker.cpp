/*
 * Finds a custom colour picker by the two names it was stored under, draws its image file into the
 * toolbox preview and loads it when activated. Drawing and activating share one lookup, from the
 * UI's picker manager through collection and category to a file that still verifies. Drawing
 * ignores a failed lookup, while activating reports it with the names. The names themselves are
 * written and read by the base class under this class's tags.
 */
#include "CQK4ToolboxPicker.h"

#include "CImWidget.h"
#include "CImage.h"
#include "CQK3CustomPickerManagerFace.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CStretcher.h"
#include "ToolboxSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCImageIO.h"

CQK3ResourceCollection* CQK4ToolboxPicker::PickerCollection()
{
    CQK3UIManagerFace* ui = toolbox::UI();
    auto* pickers =
        ui ? dynamic_cast<CQK3CustomPickerManagerFace*>(ui->Manager(CQK3CustomPickerManagerFace::kManagerKey)) : nullptr;
    return pickers ? pickers->Collection() : nullptr;
}

gCFRef* CQK4ToolboxPicker::FindFile(CQK3ResourceCollection* collection, long& code)
{
    // The code is set ahead of each step, so an early return leaves the one that fits: 24 while
    // the names are looked up, 16 while the file is verified, 0 at the end.
    code = 24;
    CQK3ResourceCategory* category = collection ? collection->CategoryByName(m_csCollection) : nullptr;
    gCFRef* file = category ? category->ObjectFileByName(m_csItem) : nullptr;
    if (!file)
        return nullptr;
    // Listed, but gone from the disk since.
    code = 16;
    if (!gCFileIO::Verify(*file))
        return nullptr;
    code = 0;
    return file;
}

long CQK4ToolboxPicker::RenderUserObject(CImWidget* preview, long redraw)
{
    long code = 0;
    gCFRef* file = preview ? FindFile(PickerCollection(), code) : nullptr;
    CImage picture;
    // A non-zero result means the image was not read.
    if (!file || gCImageIO::ReadImage(*file, picture))
        return 0;
    // Only a picture that decoded replaces what the preview shows.
    CImage* target = toolbox::OwnPicture(preview);
    if (!target)
        return 0;
    (void)CStretcher::StretchBlit(target, &picture, 1);
    return preview->AlphaChanged(redraw);
}

long CQK4ToolboxPicker::ActivateUserObject()
{
    CQK3UIManagerFace* ui = toolbox::UI();
    CQK3ResourceCollection* collection = PickerCollection();
    // Without a UI or collection nothing is said; the report below is for a picker missing from an
    // existing collection.
    if (!ui || !collection)
        return 0;
    gCString message = toolbox::TableText(kNotFoundText);
    message += m_csCollection;
    message += u" - ";
    message += m_csItem;
    long code = 0;
    gCFRef* file = FindFile(collection, code);
    if (!file)
    {
        ReportError(code, message);
        return 0;
    }
    // The stream is local and closes on return, so the command has to finish reading inside
    // ExecuteCommand and must not keep the address.
    gCFile stream;
    if (const long r = stream.Open(file, 1))
        return r;
    // The command reads the value as a stream's address.
    return ui->ExecuteCommand(kLoadPickerFromStream, toolbox::At(static_cast<gCStream*>(&stream)), nullptr, 0);
}

long CQK4ToolboxPicker::LocalWritePersistencyData(gCStream* stream)
{
    return WriteNames(stream, kTagCategory, kTagItem);
}

long CQK4ToolboxPicker::LocalParsePersistencyBlock(long tag, int64_t size, gCStream* stream)
{
    // Starts at 0, so a record for which ReadName sets no error counts as read.
    long r = 0;
    (void)ReadName(tag, size, stream, kTagCategory, kTagItem, r);
    return r;
}
