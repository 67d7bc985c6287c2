#pragma once
// The parts of the package classes that reach the interface (folders of
// the file kinds, the command table, the installer's notices), as the
// package fuzz targets build them: no folder is found or made, tool ids and
// commands map one to one, and nothing is told.
#include "CQK3PackageFile.h"
#include "CQK3PackageFileGroup.h"

long CQK3PackageFile::ProcessData(uint32_t, const void*, int64_t, long)
{
    return 0;
}

long CQK3PackageFileGroup::SetRootFolder(long)
{
    return m_csName.IsEmpty() || !IsSafeGroupName(m_csName) ? 6 : 0;
}

long CQK3PackageFileGroup::ToolIDFromToolCommand(long toolCommand)
{
    return toolCommand;
}

long CQK3PackageFileGroup::ToolCommandFromToolID(long toolType)
{
    return toolType;
}
