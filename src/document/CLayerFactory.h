#pragma once
#include <cstdint>

class CLayerBase;

// Makes the layer object for a layer type. The document registers its own
// kinds (paint layers and the three group kinds); text and sticker layers
// are registered by the code that implements them, so the document can make
// any layer without depending on it. Registration happens on the interface
// thread at start-up (tests register doubles for a scope), making layers on
// the interface thread.
class CLayerFactory
{
public:
    // A new layer object of the maker's class, untyped as constructed (the
    // stack sets the type); null when memory runs out.
    using Maker = CLayerBase* (*)();

    // The layer types there are: 0 paint, 1 open group, 2 closed group,
    // 3 group end marker, 4 text, 5 sticker.
    static constexpr long kFirstType = 0;
    static constexpr long kLastType = 5;

    // A new object for the type; null for a type outside 0 .. 5, a type no
    // maker is registered for, or no memory.
    static CLayerBase* MakeLayer(long type);
    // The maker of a type; null when none is registered or the type is
    // unknown.
    static Maker MakerFor(long type);
    // Registers the maker of a type (null removes it) and answers the one it
    // replaces; an unknown type changes nothing and answers null.
    static Maker RegisterMaker(long type, Maker maker);
};

// Registers a maker for a scope; the maker before comes back however the
// scope ends.
class CScopedLayerMaker
{
public:
    CScopedLayerMaker(long type, CLayerFactory::Maker maker)
        : m_nType(type), m_pPrevious(CLayerFactory::RegisterMaker(type, maker))
    {
    }
    ~CScopedLayerMaker() { (void)CLayerFactory::RegisterMaker(m_nType, m_pPrevious); } // answers our own maker
    CScopedLayerMaker(const CScopedLayerMaker&) = delete;
    CScopedLayerMaker& operator=(const CScopedLayerMaker&) = delete;

private:
    long m_nType;
    CLayerFactory::Maker m_pPrevious;
};
