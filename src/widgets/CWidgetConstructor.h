#pragma once
#include <cstdint>

#include "gCArray.h"
#include "gCString.h"

class CWidget;
class gCFile;
class gCResourceIndex;

// Turns an entry of a widget resource's hierarchy (a resource name and a
// type tag) into a live widget of the right class, loaded from its own
// resource. It is the one place that maps type tags to widget classes: each
// library that brings widget kinds registers them, by an explicit call at
// start-up (RegisterWidgetKinds here), since a static library keeps no
// static initialiser nobody refers to. It keeps no state of its own beyond
// that table.
//
// Interface thread only.
class CWidgetConstructor
{
public:
    using ByNameProc = CWidget* (*)(const gCString& name, gCFile* file, gCResourceIndex* index);
    using ByIDProc = CWidget* (*)(int32_t id, gCFile* file, gCResourceIndex* index);

    // Makes the type buildable: its CreateFromRes pair and the message that
    // reports a failed creation. A type registered again takes the new
    // entry. 0, or 5 when the table cannot grow.
    [[nodiscard]] static long Register(uint32_t type, ByNameProc byName, ByIDProc byID, const char16_t* failure);
    // Register with the class's own CreateFromRes pair (by name, by id).
    template <class TWidget> [[nodiscard]] static long RegisterKind(uint32_t type, const char16_t* failure)
    {
        return Register(
            type, [](const gCString& name, gCFile* file, gCResourceIndex* index) -> CWidget*
            { return TWidget::CreateFromRes(name, file, index); },
            [](int32_t id, gCFile* file, gCResourceIndex* index) -> CWidget*
            { return TWidget::CreateFromRes(id, file, index); }, failure);
    }
    // Forgets a type (tests).
    static void Unregister(uint32_t type);
    // The kinds of this library: 'bkdp' (CBackdrop), 'wdgt' (CWidget),
    // 'cowg' (CCoWidget), 'fmwg' (CFrameWidget), 'imwg' (CImWidget),
    // 'mkwg' (CMaskWidget), 'rrwg' (CRoRectWidget) and 'shwg' (CShadWidget),
    // and with them the effect kinds of the effect constructor.
    [[nodiscard]] static long RegisterWidgetKinds();

    // A new widget of the type loaded from the named resource (null file:
    // the application's resource file) and, with a parent, added to it as
    // its topmost child. Null on failure, after its report: an empty name,
    // a type nobody registered, the class's failed creation, a failed
    // addition.
    static CWidget* Construct(const gCString& name, uint32_t type, CWidget* parent, gCFile* file);
    // The same by resource id.
    static CWidget* Construct(int32_t id, uint32_t type, CWidget* parent, gCFile* file);
    // The first block of the file with that name, of whatever type, built
    // without a parent; null when there is none.
    static CWidget* ConstructFromName(const gCString& name, gCFile* file);

    // Resources that list themselves, or that fan out without end, would
    // build forever: nesting stops at this depth, and one outermost
    // construction at this many widgets.
    static constexpr int kMaxDepth = 32;
    static constexpr long kMaxWidgets = 16384;

private:
    struct SKind
    {
        uint32_t m_nType;
        ByNameProc m_pByName;
        ByIDProc m_pByID;
        const char16_t* m_pFailure;
    };
    static const SKind* Find(uint32_t type);
    template <class Key, class Make>
    static CWidget* Build(const Key& key, uint32_t type, CWidget* parent, gCFile* file, Make make);

    static inline gCArray<SKind> m_aKinds;
    static inline int m_nDepth = 0;
    static inline long m_nBuilt = 0;
};
