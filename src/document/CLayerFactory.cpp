#include "CLayerFactory.h"

#include "CLayer.h"
#include "CLayerBase.h"

namespace
{
CLayerBase* MakePaintLayer()
{
    return new CLayer();
}

CLayerBase* MakeGroupLayer()
{
    return new CLayerBase();
}

// By type; the document's own kinds are there from the start, so no
// start-up order can leave a painting without paint layers or groups.
constinit CLayerFactory::Maker g_aMakers[CLayerFactory::kLastType + 1] = {
    MakePaintLayer, MakeGroupLayer, MakeGroupLayer, MakeGroupLayer, nullptr, nullptr,
};

bool Known(long type)
{
    return type >= CLayerFactory::kFirstType && type <= CLayerFactory::kLastType;
}
} // namespace

CLayerBase* CLayerFactory::MakeLayer(long type)
{
    const Maker maker = MakerFor(type);
    return maker ? maker() : nullptr;
}

CLayerFactory::Maker CLayerFactory::MakerFor(long type)
{
    return Known(type) ? g_aMakers[type] : nullptr;
}

CLayerFactory::Maker CLayerFactory::RegisterMaker(long type, Maker maker)
{
    if (!Known(type))
        return nullptr;
    const Maker previous = g_aMakers[type];
    g_aMakers[type] = maker;
    return previous;
}
