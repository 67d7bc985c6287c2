#include "StickersLibrary.h"

#include "CStickerLayer.h"
#include "CStickerManager.h"
#include "CVTLBackbone.h"

void RegisterStickersLibrary()
{
    CVTLBackbone::m_sMakers.m_pfnStickerManager = []() -> CStickerManagerFace* { return new CStickerManager; };
    RegisterStickerLayerMaker();
}
