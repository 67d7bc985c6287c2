#pragma once
#include <cstdint>

#include "gCFRef.h"
#include "gCString.h"

// One line of a file-definition list: where an installed file lives
// relative to the application folder, and its id and version.
class CFileData
{
public:
    virtual ~CFileData() = default;

    // Folder ':' name, or the name alone when there is no folder.
    gCString RelPath() const
    {
        return m_csFolder.IsEmpty() ? m_csName : m_csFolder + gCString(u":") + m_csName;
    }

    gCString m_csFolder;
    gCString m_csName;
    long m_nVersion = 0;
    long m_nID = 0;
    long m_fNeedsUpdate = 0;
    long m_fUpdated = 0;
    // Where the downloaded copy waits.
    gCFRef m_relTemp;
};
