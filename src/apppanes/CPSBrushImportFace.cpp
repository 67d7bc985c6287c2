/*
 * Keeps one maker function for the whole program; Make calls it for a new reader, or returns null
 * without one.
 */
#include "CPSBrushImportFace.h"

namespace brushimportface
{
CPSBrushImportFace::Maker g_pfnMaker = nullptr;
} // namespace brushimportface

void CPSBrushImportFace::RegisterMaker(Maker maker)
{
    brushimportface::g_pfnMaker = maker;
}

std::unique_ptr<CPSBrushImportFace> CPSBrushImportFace::Make()
{
    return brushimportface::g_pfnMaker ? brushimportface::g_pfnMaker() : nullptr;
}
