// The folders and default names of the file kinds.
#include "CQK3FileLocationManager.h"

#include <sys/stat.h>

#include "CNativePath.h"
#include "gCErrors.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"

namespace
{
// The product's folder in Documents, the resource root below it, and the
// scripts' folder (field 0 both below the product's folder and shipped).
constexpr uint32_t kProductFolderText = 225;
constexpr uint32_t kResourceRootText = 284;
constexpr uint32_t kScriptsFolderText = 293;
constexpr uint32_t kBrowseFailedText = 0xB2D05EE9u;

enum EUser
{
    kUserNone,
    // The resource root / field 1 of the kind's folder text.
    kUserRootSub,
    kUserRoot,
    // Documents / field 0 of 225.
    kUserProduct,
    // Documents / field 0 of 225 / field 0 of 293.
    kUserScripts,
    kUserPictures,
    kUserDocuments
};

enum EApp
{
    kAppNone,
    // The user folder itself.
    kAppUser,
    // Field 0 of the kind's folder text under the application root.
    kAppText
};

enum EDefault
{
    kDefaultDocuments,
    kDefaultPictures,
    // The user folder of another (or the same) kind, made when missing.
    kDefaultUserOf
};

struct SKind
{
    EUser eUser;
    EApp eApp;
    uint32_t nFolderText;
    EDefault eDefault;
    uint32_t nDefaultKind;
    // The default folder's look-up answers 0 even when it fails.
    bool fAlwaysZero;
    // The default name: field 0 of the name text, then field 0 of the
    // extension text (0: none).
    uint32_t nNameText;
    uint32_t nExtensionText;
};

using M = CQK3FileLocationManager;

// By kind, from kFirstKind on.
constexpr SKind kKinds[] = {
    {kUserProduct, kAppUser, 0, kDefaultUserOf, M::kPaintings, false, 0xB2D06012u, 210},
    {kUserPictures, kAppUser, 0, kDefaultPictures, 0, false, 0, 0},
    {kUserRootSub, kAppText, 221, kDefaultDocuments, 0, false, 0xB2D06014u, 213},
    {kUserRootSub, kAppText, 223, kDefaultDocuments, 0, false, 0xB2D06018u, 215},
    {kUserRootSub, kAppText, 233, kDefaultDocuments, 0, false, 0xB2D05FEFu, 212},
    {kUserRootSub, kAppText, 227, kDefaultUserOf, M::kSwatches, false, 0xB2D06015u, 211},
    {kUserRootSub, kAppText, 220, kDefaultDocuments, 0, false, 0xB2D06013u, 216},
    {kUserRootSub, kAppText, 231, kDefaultDocuments, 0, false, 0xB2D06016u, 217},
    {kUserNone, kAppNone, 0, kDefaultUserOf, M::kStencils, false, 0xB2D06016u, 217},
    {kUserRootSub, kAppText, 226, kDefaultDocuments, 0, false, 0xB2D06017u, 214},
    {kUserRootSub, kAppText, 226, kDefaultUserOf, M::kSizePresetsWrite, false, 0xB2D06017u, 214},
    {kUserPictures, kAppUser, 0, kDefaultPictures, 0, true, 0xB2D06012u, 0},
    {kUserRootSub, kAppText, 228, kDefaultUserOf, M::kShortcuts, true, 0xB2D0601Au, 218},
    {kUserDocuments, kAppUser, 0, kDefaultDocuments, 0, false, 0, 0},
    {kUserRootSub, kAppNone, 234, kDefaultDocuments, 0, false, 0, 0},
    {kUserRootSub, kAppText, 286, kDefaultUserOf, M::kFilterPlugins, false, 0, 0},
    {kUserRoot, kAppNone, 0, kDefaultDocuments, 0, false, 0, 0},
    {kUserNone, kAppNone, 0, kDefaultPictures, 0, true, 0, 0},
    {kUserNone, kAppNone, 0, kDefaultDocuments, 0, false, 0, 0},
    {kUserRootSub, kAppNone, 288, kDefaultDocuments, 0, false, 0, 0},
    {kUserNone, kAppNone, 0, kDefaultDocuments, 0, false, 0xB2D06012u, 0},
    {kUserNone, kAppNone, 0, kDefaultDocuments, 0, false, 0, 0},
    {kUserNone, kAppNone, 0, kDefaultDocuments, 0, false, 0, 0},
    {kUserNone, kAppNone, 0, kDefaultDocuments, 0, false, 0, 0},
    {kUserScripts, kAppText, kScriptsFolderText, kDefaultUserOf, M::kScripts, false, 0xB2D06012u, 0},
    {kUserRootSub, kAppText, 150156, kDefaultDocuments, 0, false, 0xB2D06012u, 0},
    {kUserRootSub, kAppUser, 150161, kDefaultDocuments, 0, false, 0xB2D06012u, 0},
    {kUserRootSub, kAppText, 150165, kDefaultPictures, 0, false, 0xB2D06012u, 0},
    {kUserRootSub, kAppUser, 150169, kDefaultDocuments, 0, false, 0xB2D06012u, 0},
};
static_assert(sizeof(kKinds) / sizeof(kKinds[0]) == M::kLastKind - M::kFirstKind + 1);

const SKind* Find(long kind)
{
    const uint32_t id = uint32_t(kind);
    if (id < M::kFirstKind || id > M::kLastKind)
        return nullptr;
    return &kKinds[id - M::kFirstKind];
}

// A folder name of the string tables as AddFolderToPath and
// SetRelativeReference read it (':', '/' and '\' between levels): one or
// more names, none of them "." or "..", so that it stays below where it is
// put.
bool IsFolderName(const gCString& name)
{
    if (name.IsEmpty() || M::IsNoText(name))
        return false;
    gCArray<gCString> levels;
    name.SplitString(levels, gCString(u":/\\"));
    for (long k = 0; k < levels.GetSize(); ++k)
        if (levels[k] == u"." || levels[k] == u"..")
            return false;
    for (long k = 0; k < name.GetLength(); ++k)
        if (name[k] == 0)
            return false;
    return true;
}

long Append(gCFolderRef& folder, uint32_t text, long field)
{
    const gCString name = M::Text(text, field);
    if (!IsFolderName(name))
        return 22;
    return folder.AddFolderToPath(name);
}

// The user's Documents folder: 24 when there is no home.
long Documents(gCFolderRef& folder)
{
    folder = gCFolderRef();
    if (long r = gCFileIO::GetOSUserDocumentsFolder(&folder))
        return r;
    return folder.Reference().IsEmpty() ? 24 : 0;
}

long Pictures(gCFolderRef& folder)
{
    folder = gCFolderRef();
    return gCFileIO::GetOSUserImagesFolder(&folder);
}

long Made(gCFolderRef& folder, long create)
{
    if (!create || M::IsExistingFolder(folder))
        return 0;
    // A file where the folder belongs is no folder either.
    return gCFileIO::MakeFolder(folder) == 0 ? 0 : 24;
}
} // namespace

bool CQK3FileLocationManager::IsExistingFolder(const gCFolderRef& folder)
{
    const std::string native = CNativePath::FromString(folder.Reference());
    struct stat info;
    return !native.empty() && stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

long CQK3FileLocationManager::GetUserFolderForID(long kind, gCFolderRef* folder, long create)
{
    if (!folder)
        return 6;
    const SKind* k = Find(kind);
    if (!k || k->eUser == kUserNone)
        return 6;
    long r = 0;
    switch (k->eUser)
    {
    case kUserPictures:
        r = Pictures(*folder);
        break;
    case kUserDocuments:
        r = Documents(*folder);
        break;
    case kUserProduct:
    case kUserScripts:
        if (!(r = Documents(*folder)) && !(r = Append(*folder, kProductFolderText, 0)) &&
            k->eUser == kUserScripts)
            r = Append(*folder, kScriptsFolderText, 0);
        break;
    case kUserRoot:
    case kUserRootSub:
        if (!(r = Documents(*folder)) && !(r = Append(*folder, kProductFolderText, 0)) &&
            !(r = Append(*folder, kResourceRootText, 0)) && k->eUser == kUserRootSub)
            r = Append(*folder, k->nFolderText, 1);
        break;
    case kUserNone:
        break;
    }
    return r ? r : Made(*folder, create);
}

long CQK3FileLocationManager::GetAppFolderForID(long kind, gCFolderRef* folder, long create)
{
    if (!folder)
        return 6;
    const SKind* k = Find(kind);
    if (!k || k->eApp == kAppNone)
        return 6;
    if (k->eApp == kAppUser)
        return GetUserFolderForID(kind, folder, create);
    const gCString name = Text(k->nFolderText, 0);
    if (!IsFolderName(name))
        return 22;
    if (long r = folder->SetRelativeReference(name, 0))
        return r;
    // No application root is known.
    if (!folder->IsValid())
        return 24;
    return Made(*folder, create);
}

long CQK3FileLocationManager::GetDefaultFolderForID(long kind, gCFolderRef* folder)
{
    if (!folder)
        return 6;
    const SKind* k = Find(kind);
    long r;
    if (!k || k->eDefault == kDefaultDocuments)
        r = Documents(*folder);
    else if (k->eDefault == kDefaultPictures)
        r = Pictures(*folder);
    else
        r = GetUserFolderForID(long(k->nDefaultKind), folder, 1);
    return k && k->fAlwaysZero ? 0 : r;
}

gCString CQK3FileLocationManager::GetDefaultNameForID(long kind)
{
    const SKind* k = Find(kind);
    if (!k || k->nNameText == 0)
        return gCString();
    gCString name = Text(k->nNameText, 0);
    if (IsNoText(name))
        return gCString();
    if (k->nExtensionText)
    {
        const gCString extension = Text(k->nExtensionText, 0);
        if (IsNoText(extension))
            return gCString();
        name += extension;
    }
    return name;
}

long CQK3FileLocationManager::BrowseUserFolderForID(long kind)
{
    gCFolderRef folder;
    if (GetUserFolderForID(kind, &folder, 1) || !IsExistingFolder(folder) || folder.Browse())
    {
        const gCString text = Text(kBrowseFailedText, 0);
        ReportError(24, IsNoText(text) ? gCString() : text);
    }
    return 0;
}
