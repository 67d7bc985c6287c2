/*
 * Defines the constructor and destructor out of line, both defaulted.
 */
#include "CAppWindow.h"

CAppWindow::CAppWindow() = default;

CAppWindow::~CAppWindow() = default;
