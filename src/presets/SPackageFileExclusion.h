#pragma once
#include <cstdint>

#include "gCArray.h"
#include "gCRelocatable.h"
#include "gCString.h"

// A file of a package the user chose not to install: the group it belongs
// to (type, tool command, name) and the file's name with its suffix.
struct SPackageFileExclusion
{
    int32_t m_nGroupType = -1;
    int32_t m_nToolCommand = -1;
    gCString m_csGroupName;
    gCString m_csFileName;
};

// Two ints and two strings, each of which moves as raw bytes.
template <> struct gCRelocatable<SPackageFileExclusion> : std::true_type
{
};

using gArrayOfExclusions = gCArray<SPackageFileExclusion>;
