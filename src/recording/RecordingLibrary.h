#pragma once

// What the recording library makes for the program: the start-recording
// dialog, the record control pane and the script saver. The program's main
// calls it once, before the application starts.
void RegisterRecordingLibrary();
