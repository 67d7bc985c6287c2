/*
 * Keeps the installed dialog service and works out, without any screen, the file name and type a
 * save dialog answers. ChooseSaveName looks for the typed name's extension in lists of the form
 * TypeExtensions makes and otherwise falls back on WithTypeExtension. Both split the name with the
 * same helpers, so they agree on what an extension is. Apart from the slot behind Current and
 * Install, nothing here keeps state.
 */
#include "CDialogService.h"

#include <optional>

#include "CHeadlessDialogService.h"
#include "CServiceSlot.h"

namespace
{
// Initialised at compile time, so the slot is usable even from another file's static initialiser.
constinit CServiceSlot<CDialogService, CHeadlessDialogService> g_DialogSlot;

bool IsPathSeparator(char16_t unit)
{
    return unit == u'/';
}

// The last part of a path: the file's name, empty for a folder's path.
gCString FileName(const gCString& path)
{
    // For "a/b.png" the scan goes from 7 back to 2, and cutting the first 2 units leaves "b.png".
    long nameStart = path.GetLength();
    while (nameStart > 0 && !IsPathSeparator(path[nameStart - 1]))
        --nameStart;
    return path.GetClipLeft(nameStart);
}

// The extension of the file's name without its dot (empty for a name that
// ends on its dot); none when the name has no dot, or only one as its first
// character (a hidden file's).
std::optional<gCString> NameExtension(const gCString& path)
{
    const gCString name = FileName(path);
    // The last dot decides: "a.tar.gz" has it at 5 and gives "gz".
    const long dot = name.FindFromEnd(gCString(u"."));
    if (dot <= 0)
        return std::nullopt;
    return name.GetClipLeft(dot + 1);
}

// Whether the extension is one of a type's, case aside ("*" is no
// extension of its own).
bool Holds(const std::vector<gCString>& extensions, const gCString& extension)
{
    for (const gCString& candidate : extensions)
        if (gCString::CompareStringsNoCase(candidate, extension) == 0)
            return true;
    return false;
}
} // namespace

CDialogService::~CDialogService() = default;

long CDialogService::SaveStartType(const SFileRequest& request)
{
    const long count = long(request.aTypes.size());
    if (request.nSelectedType >= 0 && request.nSelectedType < count)
        return request.nSelectedType;
    // With three types, 3 stands for "All Files". An empty list is kept out, or its count of 0
    // would pass for an item instead of giving -1.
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
        // Everything up to the first dot goes, so ".png" and "*.png" both give "png"; a bare "*"
        // has no dot and stays.
        const long dot = piece.Find(gCString(u"."));
        if (dot >= 0)
            piece = piece.GetClipLeft(dot + 1);
        piece.Trim(gCString(u"\t \r\n"));
        piece.ToLower();
        // Empty pieces are dropped ("png;;jpg" gives two), so the front extension that
        // WithTypeExtension appends is never empty.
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
    if (FileName(path).IsEmpty())
        return path;
    if (const std::optional<gCString> own = NameExtension(path))
    {
        // With only "png" listed, "a.txt" stays when other types are acceptable and becomes
        // "a.txt.png" when they are not.
        if (Holds(extensions, *own) || allowOtherTypes)
            return path;
    }
    return path + u"." + extensions.front();
}

CDialogService::SSaveChoice CDialogService::ChooseSaveName(
    const gCString& path, const std::vector<std::vector<gCString>>& typeExtensions, long selected,
    long allowOtherTypes)
{
    const long count = long(typeExtensions.size());
    const bool listed = selected >= 0 && selected < count;
    if (const std::optional<gCString> own = NameExtension(path))
    {
        // Tried before the others, so that an extension shared by several types does not move the
        // popup off the user's choice.
        if (listed && Holds(typeExtensions[size_t(selected)], *own))
            return {path, selected};
        for (long k = 0; k < count; ++k)
            if (Holds(typeExtensions[size_t(k)], *own))
                return {path, k};
    }
    // -1 and "All Files" have no extension list, so they must leave before the indexing below.
    if (!listed)
        return {path, selected};
    return {WithTypeExtension(path, typeExtensions[size_t(selected)], allowOtherTypes), selected};
}

CDialogService* CDialogService::Current()
{
    return g_DialogSlot.Current();
}

CDialogService* CDialogService::Install(CDialogService* service)
{
    return g_DialogSlot.Install(service);
}
