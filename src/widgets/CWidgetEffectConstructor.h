#pragma once
#include <cstdint>

#include "gCArray.h"

class CWidget;
class CWidgetEffectBase;
class gCMemFile;

// Builds a render effect from an effect chunk of a widget resource: makes the
// kind the chunk tag names, reads its payload, and hands it to the widget in
// the list and slot the payload chose. The kinds are kept in a table keyed by
// chunk tag; the library that brings a kind registers its maker and its
// payload reader there by an explicit call at start-up, as widget kinds are
// registered with CWidgetConstructor.
//
// Every payload begins with the slot index (0 to 3) and ends with the list
// selector (0 under the widget, 1 over it, anything else between the widget
// and its children); the readers below report a failed read with the read's
// own code and the field's message.
//
// Interface thread only.
class CWidgetEffectConstructor
{
public:
    // Where a payload puts its effect.
    struct SPlacement
    {
        int32_t m_nIndex = 0;
        int32_t m_nList = 0;
    };
    using MakeProc = CWidgetEffectBase* (*)();
    // Reads the kind's payload into the effect (which has no owner yet, so
    // its setters only store) and the placement: 0, or the first failure,
    // already reported.
    using ReadProc = long (*)(CWidgetEffectBase* effect, gCMemFile* stream, SPlacement& placement);

    CWidgetEffectConstructor() = delete;

    // Makes the chunk tag buildable: the kind's maker, its payload reader
    // and the message that reports a failed making. A tag registered again
    // takes the new entry. 0, or 5 when the table cannot grow.
    [[nodiscard]] static long Register(uint32_t tag, MakeProc make, ReadProc read, const char16_t* failure);
    // Forgets a tag (tests).
    static void Unregister(uint32_t tag);
    // The kinds of this library: 'brde' (CWidgetEffectBorder), 'ctot'
    // (CWidgetEffectCutout), 'shad' (CWidgetEffectShadow), 'glow'
    // (CWidgetEffectGlow), 'grdf' (CWidgetEffectGradient) and 'txtr'
    // (CWidgetEffectTexture, no payload: under the widget at slot 0).
    [[nodiscard]] static long RegisterEffectKinds();

    // The effect of the tag, read from the stream (positioned just after the
    // tag; null: the kind's defaults, slot 0 under the widget) and added to
    // the widget (null: returned unattached, the caller's). Null on any
    // failure, after its report, with nothing left behind: the widget keeps
    // the effects it had.
    static CWidgetEffectBase* ConstructEffect(uint32_t type, CWidget* widget, gCMemFile* stream);

    // --- Payload fields ---
    [[nodiscard]] static long ReadInt(gCMemFile* stream, int32_t& value, const char16_t* message);
    [[nodiscard]] static long ReadReal(gCMemFile* stream, float& value, const char16_t* message);
    // The slot index; an index outside 0 to 3 names no slot: 6.
    [[nodiscard]] static long ReadIndex(gCMemFile* stream, SPlacement& placement, const char16_t* message);
    [[nodiscard]] static long ReadList(gCMemFile* stream, SPlacement& placement, const char16_t* message);
    // Stored with the effect's Opacity(value, 0).
    [[nodiscard]] static long ReadOpacity(gCMemFile* stream, CWidgetEffectBase* effect, const char16_t* message);

private:
    struct SKind
    {
        uint32_t m_nTag;
        MakeProc m_pMake;
        ReadProc m_pRead;
        const char16_t* m_pFailure;
    };
    static inline gCArray<SKind> m_aKinds;
};
