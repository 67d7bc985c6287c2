// Path text from anywhere (files, URLs, the user): splitting, joining and
// turning it into native paths and back.
#include "CFileURL.h"
#include "CNativePath.h"
#include "FuzzSupport.h"
#include "gCArray.h"
#include "gCFPath.h"
#include "gCPathStrings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Static, so it is built on the first input and serves the later ones too.
    static CFuzzApp app;
    const gCString text = TextOf(data, size);
    NameFromStringWithExtension(text);
    ExtensionFromString(text);
    NameFromString(text);
    PathFromString(text);
    gCArray<gCString> components;
    (void)PathComponentsFromString(text, &components);
    VolumeFromString(text);
    PathFromStringNoVolume(text);
    // The input is both the path and the component added, so odd text meets the join from both
    // sides.
    AddComponentToPath(text, text);
    RemoveLastComponentFromPath(text);
    CNativePath::FromString(text);
    gCString path;
    (void)CFileURL::ToPath(text, path);
    CFileURL::FromPath(text);
    // One object takes the text three ways in turn, so later calls start from what earlier ones
    // left.
    gCFPath fpath(gCString(), gCBasePath::kFPathFile, 0, 0);
    (void)fpath.SetFileReference(text);
    (void)fpath.SetFileReferenceFromURL(text);
    (void)fpath.SetPath(text);
    return 0;
}
