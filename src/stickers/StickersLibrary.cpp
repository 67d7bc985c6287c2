#include "StickersLibrary.h"

#include "CStickerGun.h"
#include "CStickerLayer.h"
#include "CStickerManager.h"
#include "CVTLBackbone.h"

void RegisterStickersLibrary()
{
    CVTLBackbone::m_sMakers.m_pfnStickerManager = []() -> CStickerManagerFace* { return new CStickerManager; };
    RegisterStickerLayerMaker();
    CVTLBackbone::RegisterTool(CToolBase::kStickerSpray, [] { return static_cast<CToolBase*>(new CStickerGun); });
}
