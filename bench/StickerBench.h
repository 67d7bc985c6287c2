// What the sticker benches share: a sheet of lit stickers and the workers
// they are built on.
#pragma once

#include <cstring>
#include <memory>
#include <random>

#include "CAppBase.h"
#include "CImNav.h"
#include "CImage.h"
#include "CImage8.h"
#include "CQK3Renderer.h"
#include "CStickerInstance.h"
#include "CStickerSheet.h"
#include "CThreadPool.h"
#include "gCMaths.h"

#include "BenchPool.h"

namespace stickerbench
{
// Eight maps of varied values on every sticker, so relief, gloss and metal
// light every pixel differently.
inline std::unique_ptr<CStickerSheet> LitSheet(int32_t side, long stickers)
{
    auto sheet = std::make_unique<CStickerSheet>();
    std::mt19937 random(7);
    for (long s = 0; s < stickers; ++s)
        for (long map = 0; map < 8; ++map)
        {
            const bool colour = map == 0 || map == 4;
            CImageBase* image = colour ? static_cast<CImageBase*>(new CImage(side, side))
                                       : static_cast<CImageBase*>(new CImage8(side, side));
            CImNavBase nav(image, nullptr);
            for (int32_t y = 0; y < side; ++y)
            {
                auto* row = static_cast<unsigned char*>(nav.m_pPixels) + ptrdiff_t(y) * nav.m_nRowBytes;
                for (int32_t x = 0; x < side; ++x)
                {
                    const int32_t dx = x - side / 2, dy = y - side / 2;
                    const bool inside = dx * dx + dy * dy < side * side / 5;
                    if (colour)
                    {
                        const uint32_t p = (inside ? 0xFF000000u : 0u) | (random() & 0xFFFFFFu);
                        std::memcpy(row + x * 4, &p, 4);
                    }
                    else
                        row[x] = uint8_t((x * 3 + y * 5 + map * 40) & 0xFF);
                }
            }
            (void)sheet->SetImage(s, map, image);
        }
    sheet->m_nLargestWidth = sheet->m_nLargestHeight = side;
    sheet->m_ptSize = gCPoint(side * int32_t(stickers), side);
    sheet->m_ptGrid = gCPoint(int32_t(stickers), 1);
    sheet->m_fLoaded = 1;
    sheet->EnsureID();
    return sheet;
}

// The application's pool of workers and its processor count for the bench,
// with the renderer the stickers are lit by.
struct SWorkers
{
    explicit SWorkers(long processors) : m_Pool(processors)
    {
        InitSinCosLut();
        CStickerInstance::m_pRendererOverride = &m_Renderer;
    }
    ~SWorkers() { CStickerInstance::m_pRendererOverride = nullptr; }
    CBenchPool m_Pool;
    CQK3Renderer m_Renderer;
};
} // namespace stickerbench
