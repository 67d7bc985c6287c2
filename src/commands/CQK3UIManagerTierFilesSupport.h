#pragma once
// What the file routines' files share: the texts they show, the answers
// they read, and the two ways of telling the user.
#include <cstdint>

#include "CAppBase.h"
#include "CQK3UIManagerTierSupport.h"
#include "gCString.h"

namespace filecommands
{
// The commands the routines name or run.
inline constexpr uint32_t kNewCommandID = 0xB2DFA042;
inline constexpr uint32_t kOpenCommandID = 0xB2DFA043;
inline constexpr uint32_t kImportCommandID = 0xB2DFA046;
inline constexpr uint32_t kOpenFileCommandID = 0xB2DFA18E;
inline constexpr uint32_t kLayerImportCommandID = 0xB2DFA1CB;

// The application's texts (wording in the string files).
inline constexpr uint32_t kImportProgressText = 0xB2D05ECB;
inline constexpr uint32_t kImageNotUsableText = 0xB2D05EEE;
inline constexpr uint32_t kFileNotChosenText = 0xB2D05EEF;
inline constexpr uint32_t kImageNotChosenText = 0xB2D05EF0;
inline constexpr uint32_t kPaintingUnknownText = 0xB2D05EF1;
inline constexpr uint32_t kPaintingNotOpenedText = 0xB2D05EF2;
inline constexpr uint32_t kImageNotReadText = 0xB2D05EF2;
inline constexpr uint32_t kPaintingNotSavedText = 0xB2D05EF3;
inline constexpr uint32_t kNoFileKindsText = 0xB2D05EF7;
// The name a layer import is recorded under.
inline constexpr uint32_t kImportedImageNameText = 0xB2D06012;

// A dialog the user cancelled; a save request that wrote a Photoshop file
// (a success); a save request whose own dialog the user cancelled.
inline constexpr long kCancelled = 2;
inline constexpr long kSavedAsPhotoshop = 2;
inline constexpr long kSaveCancelled = 4;

// Shows the application's text with the code in the application's message
// box (the code names its title).
inline void ShowText(long code, uint32_t text)
{
    if (CAppBase::m_pApp)
        (void)CAppBase::m_pApp->ShowErrorMessage(code, tiercommands::ApplicationText(text));
}

// The string tables' "no text" ("%%" first), or nothing at all.
inline bool IsNoText(const gCString& text)
{
    return text.IsEmpty() || (text.GetLength() >= 2 && text[0] == u'%' && text[1] == u'%');
}

// The first of extensions separated by ';' or ','.
inline gCString FirstExtension(const gCString& extensions)
{
    gCString first;
    for (long k = 0; k < extensions.GetLength() && extensions[k] != u';' && extensions[k] != u','; ++k)
        first += extensions[k];
    return first;
}
} // namespace filecommands
