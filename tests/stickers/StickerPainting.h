#pragma once
// A painting of 400 x 240 whose top layer holds stickers of one colour each,
// written as the program saves a painting, for the checks that open it in
// the real program; and how those checks find the stickers on the screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QRect>

#include "CImNavBase.h"
#include "CImage.h"
#include "CImageCodecService.h"
#include "CPaintingWorld.h"
#include "CQK3ProjectIO.h"
#include "CQtImageCodecService.h"
#include "CScopedService.h"
#include "CStickerLayer.h"
#include "CStickerManager.h"
#include "CStickerSheet.h"
#include "QtTestSupport.h"
#include "gCFTypeList.h"
#include "gCMaths.h"

namespace stickerpainting
{
constexpr int32_t kWidth = 400;
constexpr int32_t kHeight = 240;

// One sticker: a square of 60 pixels of the colour on its sheet, placed
// 80 wide with its middle at (x, y) on the painting; `sheetX` is where it
// sits across its sheet's one row (0 .. 1).
struct SSticker
{
    uint32_t colour;
    float x, y;
    float sheetX;
};

enum class ELayerPlace
{
    // The sticker layer takes the place of the document's first layer, as
    // a spray's first stroke on a new painting makes it.
    kInsteadOfFirst,
    // The sticker layer lies over the paper layer.
    kOverFirst,
};

// Writes the painting, named "stickers", to the file; the stickers stand on
// one sheet whose id is 16 bytes of `sheetIDByte`, in their order, the last
// on top. Fails the test (fatally) where a step does.
inline void Save(const std::filesystem::path& file, const std::vector<SSticker>& stickers,
                 uint8_t sheetIDByte, ELayerPlace place)
{
    int argc = 1;
    QApplication application(argc, g_argv);
    CQtImageCodecService codecs;
    CScopedService<CImageCodecService> installCodecs(&codecs);
    ASSERT_EQ(gCFTypeList::InitOSImageTypeList(), 0);
    InitSinCosLut();
    CPaintingDoubles painting;
    ASSERT_EQ(painting.MakeDocument(kWidth, kHeight), 0);
    CStickerManager manager;
    painting.m_Backbone.m_pStickerManager = &manager;
    auto* sheet = new CStickerSheet;
    std::memset(sheet->m_aID, sheetIDByte, 16);
    sheet->m_csName = gCString(u"Blocks");
    const long count = long(stickers.size());
    for (long k = 0; k < count; ++k)
    {
        auto* colour = new CImage(60, 60);
        CImNavBase nav(colour, nullptr);
        for (int32_t y = 0; y < 60; ++y)
            for (int32_t x = 0; x < 60; ++x)
                std::memcpy(static_cast<unsigned char*>(nav.m_pPixels) +
                                ptrdiff_t(y) * nav.m_nRowBytes + x * 4,
                            &stickers[size_t(k)].colour, 4);
        ASSERT_EQ(sheet->SetImage(k, 0, colour), 0);
        sheet->Sticker(k)->SetSheetPosition(gCRPoint(stickers[size_t(k)].sheetX, 0.5f));
    }
    sheet->m_nLargestWidth = sheet->m_nLargestHeight = 60;
    sheet->m_ptSize = gCPoint(int32_t(60 * count), 60);
    sheet->m_ptGrid = gCPoint(int32_t(count), 1);
    sheet->m_fLoaded = 1;
    ASSERT_EQ(manager.AddStickerSheetToDocumentPool(sheet), 0);
    auto* layer = new CStickerLayer;
    ASSERT_EQ(layer->SetSize(kWidth, kHeight), 0);
    if (place == ELayerPlace::kInsteadOfFirst)
    {
        ASSERT_EQ(painting.m_Layers.m_aLayers.GetSize(), 1);
        delete painting.m_Layers.m_aLayers[0];
        ASSERT_EQ(painting.m_Layers.m_aLayers.SetAt(0, layer), 0);
    }
    else
        ASSERT_EQ(painting.m_Layers.m_aLayers.Add(layer), 0);
    painting.m_Layers.m_nActiveLayer = painting.m_Layers.m_aLayers.GetSize() - 1;
    for (long k = 0; k < count; ++k)
    {
        CStickerInstanceVariationParam v;
        v.m_pSheet = sheet;
        v.m_nSticker = int32_t(k);
        v.m_ptOrigin = gCRPoint(stickers[size_t(k)].x, stickers[size_t(k)].y);
        v.m_rSize = 80.0f;
        gCRect bounds;
        ASSERT_EQ(layer->AddStickerInstance(v, bounds, 0), 0);
    }
    CProjectInfo request;
    request.m_csName = gCString(u"stickers");
    request.m_refFile = gCFRef(gCString(file.c_str()));
    ASSERT_EQ(CQK3ProjectIO::SaveProject(&request), 0);
    painting.m_Backbone.m_pStickerManager = nullptr;
    gCFTypeList::ClearOSImageTypeList();
}

// The painting, centred in the window at 100 %.
inline QRect Canvas(const QImage& shot)
{
    return QRect((shot.width() - kWidth) / 2, (shot.height() - kHeight) / 2, kWidth, kHeight);
}

// Whether the channel (0 red, 1 green, 2 blue) stands well above the other
// two: a colour, not a grey.
inline bool Stands(QRgb p, int channel)
{
    const int c[3] = {qRed(p), qGreen(p), qBlue(p)};
    return c[channel] > c[(channel + 1) % 3] + 80 && c[channel] > c[(channel + 2) % 3] + 80;
}
} // namespace stickerpainting
