#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "CImage.h"
#include "CStickerInstanceVariationParam.h"
#include "gCPoint.h"
#include "gCRPoint.h"
#include "gCRect.h"

class CImage16;
class CImageBase;
class CImNav;
class CImNav16;
class CQK3RendererFace;
class CSticker;
class gCStream;

// One placed copy of a sticker: its values (the variation record) and what
// they build, an image of the sticker with its variations, lighting, sparkle
// and shadow, with the canvas rectangle that image covers.
//
// An instance owns its built image, so it moves but never copies: a copy
// would leave two owners of one image. The work arrays of a build belong to
// the instance, so one instance is never built by two threads at once.
class CStickerInstance
{
public:
    using CStickerInstanceVariationParam = ::CStickerInstanceVariationParam;

    // Items of a stored instance block.
    static constexpr uint32_t kTagSheetID = 0xFF003C83u;
    static constexpr uint32_t kTagOrigin = 0xFF003C84u;
    static constexpr uint32_t kTagOldRow = 0xFF003C85u;
    static constexpr uint32_t kTagOldColumn = 0xFF003C86u;
    static constexpr uint32_t kTagScale = 0xFF003C87u;
    static constexpr uint32_t kTagAngle = 0xFF003C88u;
    static constexpr uint32_t kTagHueShift = 0xFF003C89u;
    static constexpr uint32_t kTagLightnessShift = 0xFF003C8Au;
    static constexpr uint32_t kTagSaturationShift = 0xFF003C8Bu;
    static constexpr uint32_t kTagOpacity = 0xFF003C8Cu;
    static constexpr uint32_t kTagSize = 0xFF003C8Du;
    static constexpr uint32_t kTagMirrorHoriz = 0xFF003C8Eu;
    static constexpr uint32_t kTagMirrorVert = 0xFF003C8Fu;
    static constexpr uint32_t kTagSticker = 0xFF003C90u;
    static constexpr uint32_t kTagShadowColour = 0xFF003CC1u;
    static constexpr uint32_t kTagShadowBlur = 0xFF003CC2u;
    static constexpr uint32_t kTagShadowOffset = 0xFF003CC3u;

    // A built image never reaches further than this from the instance's
    // origin, whatever scale and size a file asks for.
    static constexpr int32_t kMaxReach = 2048;

    // --- Work items of one build, one per row chunk or map ---
    struct SBlitToWorkingThreadData
    {
        CStickerInstance* m_pInstance = nullptr;
        CImageBase* m_pTarget = nullptr;
        CSticker* m_pSticker = nullptr;
        int32_t m_nMap = 0;
        gCRPoint m_ptCentre;
        float m_rAngle = 0.0f;
        gCRPoint m_ptSize;
        long m_nResult = 0;
    };
    struct SRenderFlatLayerThreadData
    {
        CStickerInstance* m_pInstance = nullptr;
        CImNav* m_pTarget = nullptr;
        CImNav* m_pColour = nullptr;
        int32_t m_nFirstRow = 0;
        int32_t m_nEndRow = 0;
        const CStickerInstanceVariationParam* m_pVariation = nullptr;
        long m_nResult = 0;
    };
    struct SRenderNonFlatLayerThreadData
    {
        CStickerInstance* m_pInstance = nullptr;
        CSticker* m_pSticker = nullptr;
        CImNav* m_pTarget = nullptr;
        CImageBase** m_pWorking = nullptr;
        const CStickerInstanceVariationParam* m_pVariation = nullptr;
        float m_rReliefFactor = 0.0f;
        CImNav* m_pSparkle = nullptr;
        int32_t m_nFirstRow = 0;
        int32_t m_nEndRow = 0;
        long m_nResult = 0;
    };
    struct SShadowThreadData
    {
        CStickerInstance* m_pInstance = nullptr;
        CImNav* m_pBuilt = nullptr;
        CImNav16* m_pShadow = nullptr;
        int32_t m_nFirstRow = 0;
        int32_t m_nEndRow = 0;
        long m_nResult = 0;
    };
    struct SSparkleThreadData
    {
        CStickerInstance* m_pInstance = nullptr;
        CImNav* m_pSparkle = nullptr;
        int32_t m_nFirstRow = 0;
        int32_t m_nEndRow = 0;
        long m_nResult = 0;
    };

    CStickerInstance();
    ~CStickerInstance();
    CStickerInstance(CStickerInstance&&) noexcept;
    CStickerInstance& operator=(CStickerInstance&&) noexcept;
    CStickerInstance(const CStickerInstance&) = delete;
    CStickerInstance& operator=(const CStickerInstance&) = delete;

    // Each stores one value; with `build` the instance is then built and
    // compressed and that result answered, else 0.
    long SetOrigin(const gCRPoint& origin, long build);
    // Keeps the fraction of a turn: 1.25 becomes 0.25, -0.25 becomes 0.75.
    long SetAngle(float angle, long build);
    // Keeps the scale within 0.001 to 1000.
    long SetScale(float scale, long build);
    long SetMirrorHoriz(long mirror, long build);
    long SetMirrorVert(long mirror, long build);
    // Takes all the record's values; with `build` builds (compressed with
    // `compress`) and answers that result, else 0.
    long SetInstanceVariation(const CStickerInstanceVariationParam& variation, long build,
                              long compress);

    // Renders m_imBuilt and sets m_rcBounds from the values. 0, also when
    // there is nothing to draw (no sheet, sticker or colour map, scale 0,
    // an empty rectangle); 5 out of memory; 6 when the sticker does not fit
    // its image; 25 when a reduced map is missing; the first failing job's
    // code.
    [[nodiscard]] long BuildSticker(long compress);

    // 1 when the built pixel at the canvas point has an alpha of 17 or more.
    long Hit(const gCPoint& point) const;

    // The stored instance block. Nothing without a sheet, except that an
    // instance read with a sheet id that matched no sheet writes the items
    // it was read from back unchanged. 0 or the first failing write's code.
    [[nodiscard]] long SaveData(gCStream& stream) const;
    // The items of one instance, `length` bytes at the stream's position;
    // the stream is left at their end. 0; 16 for an item running past the
    // stream; a seek's code.
    [[nodiscard]] long LoadData(gCStream& stream, int64_t length);
    // One item whose payload of `length` bytes starts at the position. 0
    // for tags it does not know; 8 without a sticker manager for the sheet
    // id; a read's code.
    [[nodiscard]] long ParseLoadBlock(gCStream& stream, long tag, int64_t length);

    // The steps of a build, each over the rows or the map it is given.
    [[nodiscard]] long BlitToWorking(CImageBase* target, CSticker* sticker, long map,
                                     gCRPoint centre, float angle, gCRPoint size);
    [[nodiscard]] long RenderLayer(CSticker* sticker, CImNav& target, CImageBase** working,
                                   const CStickerInstanceVariationParam& variation,
                                   float reliefFactor, CImNav* sparkle);
    long RenderFlatLayer(CImNav& target, CImNav& colour, long firstRow, long endRow,
                         const CStickerInstanceVariationParam& variation);
    long RenderNonFlatLayer(CSticker* sticker, CImNav& target, CImageBase** working,
                            const CStickerInstanceVariationParam& variation, float reliefFactor,
                            CImNav* sparkle, long firstRow, long endRow);
    long CompositeShadow(CImNav& built, CImNav16& shadow, long firstRow, long endRow);
    [[nodiscard]] long RenderSparkle(CImage* source, CImage* result);
    long SparkleChunk(CImNav& sparkle, long firstRow, long endRow);

    static void BlitToWorkingThreadEntry(void* data);
    static void RenderFlatLayerThreadEntry(void* data);
    static void RenderNonFlatLayerThreadEntry(void* data);
    static void ShadowChunkThreadEntry(void* data);
    static void SparkleChunkThreadEntry(void* data);

    // The renderer that lights built stickers: the backbone's, else one set
    // here for a scope (tests); null lights nothing (the colour stays).
    static CQK3RendererFace* Renderer();
    static inline CQK3RendererFace* m_pRendererOverride = nullptr;

    std::unique_ptr<CImage> m_imBuilt;
    gCRect m_rcBounds;
    CStickerInstanceVariationParam m_Variation;
    int32_t m_nOldRow = -1;
    int32_t m_nOldColumn = -1;
    // When not empty, the built image is clipped to it (the sticker
    // layer's canvas grown by the shadow's reach).
    gCRect m_rcLimit;
    // The items an instance was read from when its sheet id matched no
    // sheet: written back as they were.
    std::vector<uint8_t> m_aUnresolvedItems;

    std::vector<SBlitToWorkingThreadData> m_aBlitJobs;
    std::vector<SRenderFlatLayerThreadData> m_aFlatJobs;
    std::vector<SRenderNonFlatLayerThreadData> m_aNonFlatJobs;
    std::vector<SSparkleThreadData> m_aSparkleJobs;
    std::vector<SShadowThreadData> m_aShadowJobs;

private:
    // The image (and its rectangle) of the rows and values of this build.
    [[nodiscard]] long RunFlatOrLit(CSticker* sticker, CImNav& target, CImageBase** working,
                                    const CStickerInstanceVariationParam& variation,
                                    float reliefFactor, CImNav* sparkle);
    int32_t m_fSheetIDRead = 0;
};
