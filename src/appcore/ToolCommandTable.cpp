/*
 * Translates between tool commands and tool types, in both directions, by scanning one constant
 * table. Both lookups take the first matching row, so they stay each other's inverse only while no
 * command and no type appears in two rows.
 */
#include "ToolCommandTable.h"

#include "CToolBase.h"

namespace
{
struct SToolCommand
{
    uint32_t m_nCommand;
    long m_nType;
};
constexpr SToolCommand kToolCommands[] = {
    {0xB2DFA06E, CToolBase::kOilBrush},      {0xB2DFA06F, CToolBase::kPencil},
    {0xB2DFA070, CToolBase::kPaletteKnife},  {0xB2DFA071, CToolBase::kAirbrush},
    {0xB2DFA072, CToolBase::kPaintRoller},   {0xB2DFA073, CToolBase::kGlitterTube},
    {0xB2DFA074, CToolBase::kCrayon},        {0xB2DFA075, CToolBase::kFeltPen},
    {0xB2DFA076, CToolBase::kPaintTube},     {0xB2DFA077, CToolBase::kChalk},
    {0xB2DFA078, CToolBase::kEraser},        {0xB2DFA079, CToolBase::kTextTool},
    {0xB2DFA07A, CToolBase::kStickerSpray},  {0xB2DFA07B, CToolBase::kFillTool},
    {0xB2DFA07C, CToolBase::kGloopPen},      {0xB2DFA07D, CToolBase::kWatercolour},
    {0xB2DFA07E, CToolBase::kInkPen},        {0xB2DFA07F, CToolBase::kMoveTool},
    {0xB2DFA080, CToolBase::kRotateTool},    {0xB2DFA081, CToolBase::kZoomTool},
    {0xB2DFA082, CToolBase::kSelectionTool}, {0xB2DFA083, CToolBase::kColourSampler},
    {0xB2DFA084, CToolBase::kCloneBrush},
};
} // namespace

namespace toolcommands
{
long ToolTypeForCommand(uint32_t command)
{
    for (const SToolCommand& row : kToolCommands)
        if (row.m_nCommand == command)
            return row.m_nType;
    return -1;
}

// These commands have their top bit set, so where long has 32 bits they come out negative. Compare
// the answer with -1 to detect a type without a command; a test for below zero would reject valid
// ones.
long CommandForToolType(long type)
{
    for (const SToolCommand& row : kToolCommands)
        if (row.m_nType == type)
            return long(row.m_nCommand);
    return -1;
}
} // namespace toolcommands
