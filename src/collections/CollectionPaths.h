#pragma once
#include "gCString.h"

class gCBasePath;

// How the collections compare and accept paths and names on a file system
// that tells letter cases apart.
namespace CollectionPaths
{
// True when both name the same place: their canonical paths (links, "."
// and ".." resolved, no final '/') are equal, compared exactly. Two empty
// references are never the same place.
bool SamePlace(const gCBasePath& a, const gCBasePath& b);
// True for a name that stays inside its folder when joined to it: not
// empty, not "." or "..", without '/' or a NUL.
bool IsSafeName(const gCString& name);
} // namespace CollectionPaths
