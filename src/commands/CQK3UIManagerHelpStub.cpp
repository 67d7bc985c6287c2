// MERGE: the resource-loading commands bring the bodies of these; this file
// goes when they arrive.
#include "CQK3UIManager.h"

long CQK3UIManager::DoPSBrushImport() { return 0; }
long CQK3UIManager::ShowHelp() { return 0; }
long CQK3UIManager::ShowSupport() { return 0; }
long CQK3UIManager::ShowForums() { return 0; }
long CQK3UIManager::ShowMemberArea() { return 0; }
