/*
 * Stores a name together with a choice of installation root, and joins the two only when the
 * reference is asked for. Because the root is fetched from CRootsService on each call to
 * Reference(), a stored name follows the root if that changes. Exists() tests the joined path, not
 * the bare name.
 */
#include "gCFRelative.h"

#include <sys/stat.h>

#include "CNativePath.h"
#include "CRootsService.h"

gCFRelative::gCFRelative()
    : gCFPath(gCString(), kFPathRelative, kMacTypeUnknown, kMacTypeUnknown), m_fSupportRoot(0)
{
}

gCFRelative::gCFRelative(gCString name, long supportRoot)
    : gCFPath(gCString(), kFPathRelative, kMacTypeUnknown, kMacTypeUnknown),
      m_fSupportRoot(supportRoot ? 1 : 0)
{
    // Taking a relative name never fails.
    (void)gCFRelative::SetReference(name);
}

gCFRelative::gCFRelative(const gCFRelative& other) : gCFRelative()
{
    *this = other;
}

gCFRelative& gCFRelative::operator=(const gCFRelative& other)
{
    if (this != &other)
    {
        m_ePathType = other.m_ePathType;
        m_csPath = other.m_csPath;
        m_nMacType = other.m_nMacType;
        m_nMacCreator = other.m_nMacCreator;
        m_fSupportRoot = other.m_fSupportRoot;
    }
    return *this;
}

gCFRelative::~gCFRelative() = default;

void gCFRelative::Invalidate()
{
    m_fSupportRoot = 0;
    gCFPath::Invalidate();
}

long gCFRelative::Exists()
{
    const gCString reference = Reference();
    if (reference.IsEmpty())
        return 0;
    struct stat info;
    return stat(CNativePath::FromString(reference).c_str(), &info) == 0 ? 1 : 0;
}

long gCFRelative::SetReference(gCString name)
{
    // Both foreign separators are rewritten, so "art:icons\x.png" is stored as "art/icons/x.png".
    // Reference() relies on this when it looks for a leading '/'.
    name.Replace(u':', u'/');
    name.Replace(u'\\', u'/');
    m_csPath = name;
    return 0;
}

gCString gCFRelative::Reference() const
{
    if (m_csPath.IsEmpty())
        return gCString();
    gCString root;
    if (m_fSupportRoot)
        CRootsService::Current()->GetSupportRoot(root);
    else
        CRootsService::Current()->GetApplicationRoot(root);
    const long n = root.GetLength();
    // One of two meeting slashes is dropped: "/app/" and "/x.png" give "/app/x.png". The name is
    // known not to be empty here, so reading its first character is valid.
    if (n > 0 && root[n - 1] == u'/' && m_csPath[0] == u'/')
        root = root.GetLeft(n - 1);
    return root + m_csPath;
}
