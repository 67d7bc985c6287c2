/*
 * Saves and loads one gradient per file. Saving works on a renamed copy and touches the caller's
 * gradient only after the stream has closed well; loading checks the file's kind before parsing
 * it. Both gather their failures in one code and report it once at the end.
 */
#include "GradientFiles.h"

#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "SwatchManagerSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFolderRef.h"

namespace gradientfiles
{
gCString BareName(const gCFRef& file)
{
    const gCString name = file.FileName();
    // Searches from the end and stops before index 0: "Sky.v2.grad" gives "Sky.v2", while a name
    // whose only dot comes first stays whole.
    for (long k = name.GetLength() - 1; k > 0; --k)
        if (name[k] == u'.')
            return name.GetLeft(k);
    return name;
}

long SaveNamed(CGradientManager& manager, const gCFRef& chosen, CQKGradient& gradient, uint32_t failText)
{
    gCFRef file(chosen);
    CQK3ResourceCategory* category = nullptr;
    gCFolderRef folder;
    if (CQK3ResourceCollection* collection = manager.Collection(); collection && file.GetParentDirectory(folder) == 0)
        category = collection->CategoryByUID(collection->CategoryUIDByName(folder.Name()));
    CQKGradient named;
    long r = named.Copy(gradient) == 0 ? 0 : 24;
    named.m_csName = BareName(file);
    gCFile stream;
    if (r == 0)
        r = stream.OpenToReplace(&file, 2);
    if (r == 0 && !stream.IsOpen())
        r = 16;
    if (r == 0)
        r = named.ExportToQKGrad(&stream);
    // Close completes the replacement, so its own failure counts as a failed save; after an
    // earlier failure Discard drops what was written.
    if (r)
        (void)stream.Discard();
    else
        r = stream.Close();
    if (r)
    {
        swatches::Report(r, failText);
        return r;
    }
    gradient.m_csName = named.m_csName;
    if (category)
        (void)category->InitialiseCategoryContents(0);
    return 0;
}

long Read(const gCFRef& chosen, CQKGradient& into, long notAGradient, uint32_t failText)
{
    gCFRef file(chosen);
    gCFile stream;
    long r = stream.Open(&file, 1);
    if (r == 0 && !stream.IsOpen())
        r = 16;
    if (r == 0)
    {
        r = CQKGradient::IsQKGrad(&stream) ? into.InitialiseFromQKGrad(&stream) : notAGradient;
        (void)stream.Close(); // read only
    }
    if (r)
        swatches::Report(r, failText);
    return r;
}
} // namespace gradientfiles
