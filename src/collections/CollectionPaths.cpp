/*
 * Decides whether two paths name one place and whether a name stays inside its folder. SamePlace
 * compares what Canonical makes of both paths; IsSafeName looks at the characters alone, never at
 * the disk.
 */
#include "CollectionPaths.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "CNativePath.h"
#include "gCBasePath.h"

namespace
{
std::string Canonical(const gCString& path)
{
    std::string native = CNativePath::FromString(path);
    std::error_code error;
    // This also takes paths whose last parts do not exist yet. On an error the unresolved path is
    // used.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(native, error);
    if (!error)
        native = resolved.string();
    // Stops at one character, so that the root "/" survives; "/a/b//" becomes "/a/b".
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    return native;
}
} // namespace

bool CollectionPaths::SamePlace(const gCBasePath& a, const gCBasePath& b)
{
    if (!a.IsValid() || !b.IsValid())
        return false;
    return Canonical(a.Reference()) == Canonical(b.Reference());
}

bool CollectionPaths::IsSafeName(const gCString& name)
{
    if (name.IsEmpty() || name == u"." || name == u"..")
        return false;
    for (long k = 0; k < name.GetLength(); ++k)
        if (name[k] == u'/' || name[k] == u'\0')
            return false;
    return true;
}
