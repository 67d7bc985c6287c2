#pragma once
// Reading and writing single gradient files, as the gradient editor and the
// tool settings' gradient control both do.
#include <cstdint>

#include "CGradientManager.h"
#include "gCString.h"

class gCFRef;

namespace gradientfiles
{
using CQKGradient = CGradientManager::CQKGradient;

// The file's name without its extension.
gCString BareName(const gCFRef& file);

// Writes a copy of the gradient, named after the file, into a file aside that
// takes the old file's place only when complete. The gradient takes the
// file's name once the file is there, and the collection category holding
// the file is read again. A failure is reported with the text `failText` and
// leaves the gradient and the old file as they were. 0, or the failure's code.
long SaveNamed(CGradientManager& manager, const gCFRef& file, CQKGradient& gradient, uint32_t failText);

// Reads a gradient file into `into`. Another kind of file gives
// `notAGradient`: reported as 0 it would read as success. A failure is
// reported with the text `failText`. 0, or the failure's code.
long Read(const gCFRef& file, CQKGradient& into, long notAGradient, uint32_t failText);
} // namespace gradientfiles
