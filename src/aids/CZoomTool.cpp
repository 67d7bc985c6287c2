/*
 * Defines the zoom tool's destructor, which adds no cleanup of its own.
 */
#include "CZoomTool.h"

CZoomTool::~CZoomTool() = default;
