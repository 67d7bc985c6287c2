/*
 * Defines the move tool's destructor out of line, with no extra work.
 */
#include "CMoveTool.h"

CMoveTool::~CMoveTool() = default;
