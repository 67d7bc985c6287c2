#include "CDialogService.h"

#include "CHeadlessDialogService.h"
#include "CServiceSlot.h"

namespace
{
constinit CServiceSlot<CDialogService, CHeadlessDialogService> g_DialogSlot;

bool IsPathSeparator(char16_t unit)
{
    return unit == u'/';
}
} // namespace

CDialogService::~CDialogService() = default;

long CDialogService::SaveStartType(const SFileRequest& request)
{
    const long count = long(request.aTypes.size());
    if (request.nSelectedType >= 0 && request.nSelectedType < count)
        return request.nSelectedType;
    if (request.nSelectedType == count && count > 0 && request.fAllowOtherTypes)
        return count;
    return count > 0 ? 0 : -1;
}

std::vector<gCString> CDialogService::TypeExtensions(const SFileType& type)
{
    gCArray<gCString> pieces;
    (type.fMime ? type.csExtensions : type.csType).SplitString(pieces, gCString(u";,"));
    std::vector<gCString> extensions;
    for (long k = 0; k < pieces.GetSize(); ++k)
    {
        gCString piece = pieces[k];
        const long dot = piece.Find(gCString(u"."));
        if (dot >= 0)
            piece = piece.GetClipLeft(dot + 1);
        piece.Trim(gCString(u"\t \r\n"));
        piece.ToLower();
        if (!piece.IsEmpty())
            extensions.push_back(piece);
    }
    return extensions;
}

gCString CDialogService::WithTypeExtension(const gCString& path,
                                           const std::vector<gCString>& extensions,
                                           long allowOtherTypes)
{
    if (extensions.empty())
        return path;
    for (const gCString& extension : extensions)
        if (extension == u"*")
            return path;
    long nameStart = path.GetLength();
    while (nameStart > 0 && !IsPathSeparator(path[nameStart - 1]))
        --nameStart;
    const gCString name = path.GetClipLeft(nameStart);
    if (name.IsEmpty())
        return path;
    // A name whose only dot is its first character has no extension.
    const long dot = name.FindFromEnd(gCString(u"."));
    if (dot > 0)
    {
        const gCString own = name.GetClipLeft(dot + 1);
        for (const gCString& extension : extensions)
            if (gCString::CompareStringsNoCase(own, extension) == 0)
                return path;
        if (allowOtherTypes)
            return path;
    }
    return path + u"." + extensions.front();
}

CDialogService* CDialogService::Current()
{
    return g_DialogSlot.Current();
}

CDialogService* CDialogService::Install(CDialogService* service)
{
    return g_DialogSlot.Install(service);
}
