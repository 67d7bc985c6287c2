/*
 * Creating or destroying a CApp just runs its base classes' constructors and destructors.
 */
#include "CApp.h"

CApp::CApp() = default;

CApp::~CApp() = default;
