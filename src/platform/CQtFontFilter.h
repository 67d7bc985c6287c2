#pragma once

// Keeps fonts that Qt's text engine cannot lay out and draw soundly out of
// its font database: PostScript Type 1 files (.pfb, .t1), which fontconfig
// lists beside TrueType and OpenType. Many desktops have the same families
// both as Type 1 and as OpenType files, and Qt picks among them as among
// equals; its Type 1 faces come with whole-pixel metrics that do not match
// the outlines, and no font tables. With them refused, a request falls
// through to fontconfig's next match.
//
// fontconfig's own settings are read as usual (FONTCONFIG_FILE included);
// the refusal is added to them. It must be in place before Qt's font
// database is first filled: before the Qt application is made, or at
// least before its first font is asked for. Qt fills its database anew for
// every Qt application, from the configuration installed here, which this
// keeps alive for the rest of the process.
//
// Building the configuration reads every file of fontconfig's settings and
// caches, a good part of the time before a first window can show; Prepare
// does it on a thread of its own while the Qt application is being made
// (which asks fontconfig nothing), and Install takes what it built.
class CQtFontFilter
{
public:
    // Starts building the configuration on a thread of its own, once; the
    // next Install waits for it and installs it. Nothing else in the process
    // may call fontconfig, or change the environment, until then (a
    // launcher's start-up id, which the Qt application removes, leaves the
    // building to Install).
    static void Prepare();
    // Installs the refusal as fontconfig's current configuration, once; a
    // later call does nothing while it is still the current one. False when
    // fontconfig or its entry points cannot be reached, or the
    // configuration cannot be built (fontconfig then stays as it was).
    static bool Install();
};
