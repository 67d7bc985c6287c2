/*
 * Takes a picture file from the painter's choice to a category's folder in fixed steps: choose,
 * validate, check for a name clash, copy, reread the category, announce. A failure at any step up
 * to the copy is reported and ends the run with 0, so callers cannot tell it from success by the
 * result.
 */
#include "PictureCategorySupport.h"

#include "CQK3FileLocationManager.h"
#include "CQK3ResourceCategory.h"
#include "SwatchManagerSupport.h"
#include "gCCmdTarget.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"

namespace picturecategory
{
long AddChosenFile(CQK3ResourceCategory* category, CQK3FileLocationManager* locations, long fileKind,
                   long (*valid)(gCFile*, CQK3ResourceCategory*), gCCmdTarget* sender, uint32_t added)
{
    if (!category)
        return 24;
    // Every failure below is told with 16, whatever its own code was.
    gCFRef chosen;
    // A missing location manager counts as code 24 and so takes the reported failure path below; 2
    // is the painter's cancel and stays silent.
    const long asked = locations ? locations->GetFileReferenceForID(fileKind, 1, &chosen, gCString(), 0) : 24;
    if (asked == 2)
        return 0;
    if (asked)
    {
        swatches::Report(16, kAddFailedText);
        return 0;
    }
    {
        gCFile file;
        if (file.Open(&chosen, 1) != 0)
        {
            swatches::Report(16, kAddFailedText);
            return 0;
        }
        // The result is kept so that the file is closed on both outcomes, and before the copy
        // starts.
        const long fits = valid(&file, category);
        (void)file.Close();
        if (!fits)
        {
            swatches::Report(16, kNotAnImageText);
            return 0;
        }
    }
    gCFolderRef* folder = category->CategorySynonym(1);
    if (!folder || !gCFileIO::Verify(*folder))
    {
        swatches::Report(16, kAddFailedText);
        return 0;
    }
    // The copy never replaces a file: one of that name is told as such.
    gCFRef existing;
    if (folder->GetFileRef(chosen.FullName(), existing) == 0 && existing.Exists())
    {
        swatches::Report(16, kAddExistsText);
        return 0;
    }
    if (gCFileIO::FileCopy(chosen, *folder, 1) != 0)
    {
        swatches::Report(16, kAddFailedText);
        return 0;
    }
    (void)category->InitialiseCategoryContents(0);
    (void)sender->SetUIData(added, sender, category->UID());
    return 0;
}
} // namespace picturecategory
