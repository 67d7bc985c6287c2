#pragma once
#include "gCArray.h"
#include "gCString.h"

// Taking path texts apart and putting them together. The first seven read
// '\' and ':' as '/' (so C:\Data\a.png, Disk:Folder:a.png and /Folder/a.png
// are all read alike) and answer with '/' separators. Components follow the
// usual path rules: separators at the end are ignored when the last component
// is taken, doubled separators make no empty component, and a leading '/' is
// a component of its own. A last component whose only '.' is its first
// character (".profile") has no extension.

// The last component, extension included; empty for an empty text.
gCString NameFromStringWithExtension(gCString text);
// '.' and the extension of the last component, or empty.
gCString ExtensionFromString(gCString text);
// The last component without its extension.
gCString NameFromString(gCString text);
// The text without its last component, normally ending in '/': /a/b.png and
// /a/b/ both give /a/.
gCString PathFromString(gCString text);
// Appends the components to the array (it is not emptied first); 6 when the
// array is null, 5 out of memory (the components before it appended),
// otherwise 0.
[[nodiscard]] long PathComponentsFromString(gCString text, gCArray<gCString>* components);
// The first component: "/" for a text that begins with '/', the volume name
// for Disk:Folder:file.
gCString VolumeFromString(gCString text);
// The text without its first and last components.
gCString PathFromStringNoVolume(gCString text);
// Volume, folder part, name and extension joined into one text with '/'
// between the parts and one '.' before the extension; nothing is replaced.
gCString MakeMacPathFromComponents(gCString volume, gCString folder, gCString name,
                                   gCString extension);
// The path (second) with the component (first) appended after one '/'; the
// path unchanged when the component is empty. Only '/' separates here.
gCString AddComponentToPath(gCString component, gCString path);
// The path without its last component and the separator before it: /a/b
// and /a/b/ give /a, /a and / give /, a.png gives an empty text. Only '/'
// separates here.
gCString RemoveLastComponentFromPath(gCString path);
