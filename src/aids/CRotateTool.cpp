/*
 * Defines the rotate tool's destructor, which has nothing of its own to release.
 */
#include "CRotateTool.h"

CRotateTool::~CRotateTool() = default;
