#pragma once

// Registers what the script library makes: the backbone's script manager.
void RegisterScriptLibrary();
