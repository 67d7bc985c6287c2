#pragma once

class gCFolderRef;

// Where the application keeps its files.
// INCOMPLETE: only the two folder look-ups the application core needs; the
// resource, preset and content locations come with the resource
// collections.
class CQK3FileLocationManager
{
public:
    // The preferences folder ($XDG_CONFIG_HOME/Pigmora), for the preference
    // and state files: 0, or 24 when there is no home.
    [[nodiscard]] static long GetPigmoraPrefsFolder(gCFolderRef& folder);
    // The application's data ($XDG_DATA_HOME/Pigmora): 0, or 24 when there
    // is no home.
    [[nodiscard]] static long GetPigmoraAppDataFolder(gCFolderRef& folder);
};
