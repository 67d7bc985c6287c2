/*
 * Gives a toolbox object its own copy of a file reference and takes both its name and its identity
 * from that copy.
 */
#include "CQK4ToolboxFileObject.h"


#include "gCFRef.h"

CQK4ToolboxFileObject::CQK4ToolboxFileObject() = default;
CQK4ToolboxFileObject::~CQK4ToolboxFileObject() = default;

gCString CQK4ToolboxFileObject::LocalObjectName()
{
    return m_pSource ? m_pSource->FileName() : gCString();
}

long CQK4ToolboxFileObject::LocalMatches(CQK4ToolboxObject* other)
{
    auto* file = dynamic_cast<CQK4ToolboxFileObject*>(other);
    // Both sides need a source, so two objects without one do not match.
    return file && m_pSource && file->m_pSource &&
                   gCString::CompareStringsNoCase(m_pSource->FileReference(), file->m_pSource->FileReference()) == 0
               ? 1
               : 0;
}

long CQK4ToolboxFileObject::SetSourceFile(gCFRef* file)
{
    if (!file)
        return 6;
    if (!m_pSource)
    {
        // Made once; later calls assign into the same reference, so a pointer got from Source()
        // outlives a change of file.
        m_pSource.reset(new gCFRef);
        if (!m_pSource)
            return 24;
    }
    *m_pSource = *file;
    return LocalSetSource(file);
}
