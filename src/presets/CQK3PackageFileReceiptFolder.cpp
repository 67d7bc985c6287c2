// The receipts folder: finding a package's receipt, or a free name for one.
#include "CQK3PackageFile.h"

#include "CQK3FileLocationManager.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"

long CQK3PackageFile::GetReceiptsFolder(gCFolderRef& folder)
{
    return CQK3FileLocationManager::GetUserFolderForID(long(kReceiptsKind), &folder, 1);
}

// Returns 0 with the receipt that begins with this package's id. Returns 2 when there is none;
// `receipt` then gets a free name, or stays untouched if baseName is empty.
long CQK3PackageFile::GetReceiptForPackageFile(gCFRef* receipt, const gCString& baseName)
{
    gCFolderRef folder;
    if (long r = GetReceiptsFolder(folder))
        return r;
    gCArray<gCFRef*> files;
    if (long r = gCFileIO::GetDirectoryContents(folder, &files, nullptr))
        return r;
    bool found = false;
    // The loop runs on after a match because the listed references are owned here and each has to
    // be deleted; `found` only stops further files from being opened.
    for (long k = 0; k < files.GetSize(); ++k)
    {
        gCFile file;
        if (!found && files[k] && file.Open(files[k], 1) == 0)
        {
            if (StartsWithID(file, m_aID))
            {
                found = true;
                if (receipt)
                    (void)receipt->SetFileReference(
                        files[k]->FileReference()); // a listed file's own name
            }
            (void)file.Close(); // read only
        }
        delete files[k];
    }
    files.RemoveAll();
    if (found)
        return 0;
    if (baseName.IsEmpty())
        return 2;
    gCFRef candidate;
    if (folder.GetFileRef(baseName, candidate))
        return 6;
    // With "Ink" taken, "Ink_2" is tried, then "Ink_3", until a name is free. Running past
    // kLastReceiptNumber gives 16.
    for (long number = 2; gCFileIO::Verify(candidate); ++number)
    {
        if (number > kLastReceiptNumber)
            return 16;
        if (candidate.SetName(baseName + gCString(u"_") + gCString(number)))
            return 16;
    }
    if (receipt)
        *receipt = candidate;
    return 2;
}
