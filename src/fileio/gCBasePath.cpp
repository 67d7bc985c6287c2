/*
 * Provides the common base of the path classes: one text, replaced whole and returned as a copy,
 * with default answers for the disk operations.
 */
#include "gCBasePath.h"

gCBasePath::gCBasePath(const gCString& text, eFPathType kind) : m_ePathType(kind), m_csPath(text) {}

gCBasePath::~gCBasePath() = default;

long gCBasePath::IsValid() const
{
    return m_csPath.IsEmpty() ? 0 : 1;
}

void gCBasePath::Invalidate()
{
    m_csPath = gCString();
}

long gCBasePath::Exists()
{
    return 0;
}

long gCBasePath::Create()
{
    return 10;
}

long gCBasePath::SetReference(gCString text)
{
    m_csPath = text;
    return 0;
}

gCString gCBasePath::Reference() const
{
    return m_csPath;
}
