#pragma once

// Registers the playback panes' makers with the interface.
void RegisterPlaybackLibrary();
