/*
 * Checks the pixel memory behind the image classes of different depths: how long a row is, where
 * Lock points, and what Create, SetSize and DestroySurface leave behind. Most tests take the raw
 * address through Buffer and compare bytes or offsets with it. The drawing and resource tests
 * install a headless service for their own duration and read back what it recorded. Failures are
 * as important as successes here: a refused or failed Create must leave an image without pixels,
 * whose Lock gives null.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "CHeadlessAlertService.h"
#include "CHeadlessImageCodecService.h"
#include "CImNav.h"
#include "CImage.h"
#include "CImage16.h"
#include "CImage24.h"
#include "CImage64.h"
#include "CImage8.h"
#include "CImageCMYK.h"
#include "CImageCMYK80.h"
#include "CScopedService.h"
#include "FailingMemory.h"
#include "gCMemory.h"
#include "gCString.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace imagetest
{
// The address is used after Unlock, which works as long as nothing replaces or frees the pixels:
// fetch it again after Create, SetSize or DestroySurface. An image without pixels gives null,
// because Lock clears the pointer.
unsigned char* Buffer(CImageBase& image)
{
    void* p = nullptr;
    image.Lock(p);
    image.Unlock();
    return static_cast<unsigned char*>(p);
}

TEST(CImage, DepthsRowLengthsAndResourceType)
{
    struct SCase
    {
        CImageBase* image;
        int32_t bits, sw, platformSW;
    };
    CImage i32(10, 3);
    CImage8 i8(10, 3);
    CImage16 i16(10, 3);
    CImage24 i24(10, 3);
    CImage64 i64(10, 3);
    CImageCMYK cmyk(10, 3);
    CImageCMYK80 cmyk80(10, 3);
    CImage8 odd8(7, 3);
    CImage16 odd16(3, 3);
    CImageCMYK oddCmyk(3, 3);
    // Columns are bits, plain row bytes and platform row bytes. Platform rows are rounded up to a
    // multiple of 4: 10 CMYK pixels of 5 bytes take 50, padded to 52. Plain rows stay tight except
    // for 24 bits, where 10 × 3 = 30 is already padded to 32.
    const SCase cases[] = {
        {&i32, 32, 40, 40}, {&i8, 8, 10, 12},       {&i16, 16, 20, 20},      {&i24, 24, 32, 32},
        {&i64, 64, 80, 80}, {&cmyk, 40, 50, 52},    {&cmyk80, 80, 100, 100}, {&odd8, 8, 7, 8},
        {&odd16, 16, 6, 8}, {&oddCmyk, 40, 15, 16},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bits);
        EXPECT_EQ(c.image->GetType(), 0x696D6167u);
        EXPECT_EQ(c.image->GetBitsPerPixel(), c.bits);
        EXPECT_EQ(c.image->GetBytesPerPixel(), c.bits / 8);
        EXPECT_EQ(c.image->SW(), c.sw);
        EXPECT_EQ(c.image->SurfaceBytes(), size_t(c.sw) * 3);
        EXPECT_TRUE(c.image->HasPixels());

        // A platform image holds the padded rows it reports: every byte of
        // them can be written (the sanitizer build checks the bounds).
        ASSERT_EQ(c.image->CreatePlatformImage(c.image->GetWidth(), 3), 0);
        EXPECT_TRUE(c.image->IsPlatformImage());
        EXPECT_EQ(c.image->SW(), c.platformSW);
        void* p = nullptr;
        ASSERT_EQ(c.image->Lock(p), 0);
        EXPECT_EQ(c.image->GetLockedRowBytes(), c.platformSW);
        // The stride counts whole pixels and drops the remainder: 52 / 5 is 10 for CMYK. Padding
        // can also make it exceed the width, as with 7 grey pixels in rows of 8 bytes.
        EXPECT_EQ(c.image->GetLockedStride(), c.platformSW / (c.bits / 8));
        // A non-zero pattern makes the clearing visible. The byte checked after Zero is the very
        // last one, which lies in the padding where rows have any, so Zero has to clear whole rows
        // and not only pixels.
        std::memset(p, 0xAB, size_t(c.platformSW) * 3);
        c.image->Zero();
        EXPECT_EQ(static_cast<unsigned char*>(p)[size_t(c.platformSW) * 3 - 1], 0);
        c.image->Unlock();
    }
}

TEST(CImage, FlagOfSizedConstructorsDoesNotLast)
{
    CImage image(100, 50, 1);
    EXPECT_FALSE(image.IsPlatformImage());
    EXPECT_EQ(image.SW(), 400);
    // A single number is the platform flag and not a width, and here the flag stays set; with a
    // size given as well, it does not.
    CImage empty(1);
    EXPECT_TRUE(empty.IsPlatformImage());
    EXPECT_FALSE(empty.HasPixels());
    CImage24 image24(5, 5, 1);
    EXPECT_FALSE(image24.IsPlatformImage());
}

TEST(CImage, LockWithRectangle)
{
    CImage image(10, 5);
    unsigned char* buffer = Buffer(image);
    ASSERT_NE(buffer, nullptr);
    gCRect rect(3, 2, 6, 4);
    void* p = nullptr;
    EXPECT_EQ(image.Lock(p, &rect), 0);
    // Two rows of 40 bytes and three pixels of 4 put the rectangle's corner 92 bytes in. Row bytes
    // and stride remain those of the whole image, so a caller can step down from that corner row
    // by row.
    EXPECT_EQ(p, buffer + 2 * 40 + 3 * 4);
    EXPECT_EQ(image.GetLockedRowBytes(), 40);
    EXPECT_EQ(image.GetLockedStride(), 10);
    EXPECT_EQ(image.Unlock(&rect), 0);

    CImage24 image24(10, 5);
    EXPECT_EQ(image24.Lock(p, &rect), 0);
    EXPECT_EQ(p, Buffer(image24) + 2 * 32 + 3 * 3);
    EXPECT_EQ(image24.GetLockedStride(), 10);
}

TEST(CImage, LockWithoutPixels)
{
    CImage image;
    // The pointer starts out non-null, so finding null afterwards proves that the failed Lock
    // wrote it.
    void* p = &image;
    EXPECT_EQ(image.Lock(p), 1);
    EXPECT_EQ(p, nullptr);
    CImage sized(4, 4);
    sized.DestroySurface();
    EXPECT_FALSE(sized.HasPixels());
    EXPECT_EQ(sized.Lock(p), 1);
    // DestroySurface frees the pixels but keeps the size, so a width above 0 doesn't mean there
    // are pixels; HasPixels tells.
    EXPECT_EQ(sized.GetWidth(), 4);
}

TEST(CImage, CreateClearsAndRefusesBadSizes)
{
    CImage image(4, 4);
    auto* px = reinterpret_cast<uint32_t*>(Buffer(image));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(px[i], 0u);
    // A refused size also costs the image its old pixels and its width.
    EXPECT_EQ(image.Create(-1, 4), 6);
    EXPECT_FALSE(image.HasPixels());
    EXPECT_EQ(image.GetWidth(), 0);
    // A row longer than 32 bits can count is refused as memory that cannot be had.
    EXPECT_EQ(image.Create(0x40000000, 1), 5);
    EXPECT_FALSE(image.HasPixels());
    // An image of size 0 × 0 that was created counts as having pixels, unlike one that was only
    // default-constructed.
    EXPECT_EQ(image.Create(0, 0), 0);
    EXPECT_TRUE(image.HasPixels());
}

TEST(CImage, CreateOutOfMemoryLeavesImageEmpty)
{
    CImage image(4, 4);
    long result;
    {
        // Memory fails only inside this block, because the checks after it may need to allocate.
        // The result is carried out in a variable for that reason.
        CFailingMemory noMemory;
        result = image.Create(8, 8);
    }
    EXPECT_EQ(result, 5);
    EXPECT_FALSE(image.HasPixels());
    void* p = &image;
    EXPECT_EQ(image.Lock(p), 1);
    EXPECT_EQ(p, nullptr);
}

TEST(CImage, SetSize)
{
    CImage image(6, 4);
    unsigned char* before = Buffer(image);
    std::memset(before, 0x5A, image.SurfaceBytes());
    // The same size clears the pixels in place.
    EXPECT_EQ(image.SetSize(6, 4), 0);
    EXPECT_EQ(Buffer(image), before);
    for (size_t i = 0; i < image.SurfaceBytes(); ++i)
        ASSERT_EQ(before[i], 0);
    // Another size makes new, cleared pixels.
    EXPECT_EQ(image.SetSize(gCPoint(3, 7)), 0);
    EXPECT_EQ(image.GetWidth(), 3);
    EXPECT_EQ(image.GetHeight(), 7);
    EXPECT_EQ(image.SurfaceBytes(), 84u);

    // The same size after the pixels were freed gives pixels again rather
    // than a success without any.
    image.DestroySurface();
    EXPECT_EQ(image.SetSize(3, 7), 0);
    EXPECT_TRUE(image.HasPixels());
    EXPECT_NE(Buffer(image), nullptr);
}

TEST(CImage, SetSizeOfCompressedImageGivesPlainZeroPixels)
{
    CImage image(20, 20);
    {
        CImNav nav(&image);
        nav.Fill(CPixel(0xFF336699));
    }
    ASSERT_EQ(image.Compress(), 0);
    ASSERT_TRUE(image.IsCompressed());
    // The size is unchanged, but the pixels are compressed, so clearing them in place is not
    // enough: plain ones have to take their place.
    EXPECT_EQ(image.SetSize(20, 20), 0);
    EXPECT_FALSE(image.IsCompressed());
    auto* px = reinterpret_cast<uint32_t*>(Buffer(image));
    ASSERT_NE(px, nullptr);
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ(px[i], 0u);
}

TEST(CImage, BlitToWindowClipsAndDrawsThroughThePlatform)
{
    CHeadlessImageCodecService codecs;
    CScopedService<CImageCodecService> install(&codecs);
    // Only the address of this variable matters, as a mark to recognise in the recorded draw.
    int context = 0;

    CImage image(10, 8);
    unsigned char* buffer = Buffer(image);
    // Entirely outside: nothing is drawn.
    EXPECT_EQ(image.BlitToWindow(&context, gCRect(10, 0, 20, 8), gCPoint(0, 0)), 0);
    EXPECT_EQ(image.BlitToWindow(&context, gCRect(-5, -5, 0, 3), gCPoint(0, 0)), 0);
    EXPECT_EQ(image.BlitToWindow(&context, gCRect(4, 4, 4, 6), gCPoint(0, 0)), 0);
    EXPECT_TRUE(codecs.Draws().empty());

    // Partly outside: clipped to the image.
    EXPECT_EQ(image.BlitToWindow(&context, gCRect(-2, 3, 4, 20), gCPoint(7, 9)), 0);
    auto draws = codecs.Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].pContext, &context);
    EXPECT_EQ(draws[0].pPixels, buffer + 3 * 40);
    EXPECT_EQ(draws[0].nWidth, 4);
    EXPECT_EQ(draws[0].nHeight, 5);
    EXPECT_EQ(draws[0].nRowBytes, 40);
    EXPECT_EQ(draws[0].nBitsPerPixel, 32);
    EXPECT_EQ(draws[0].nX, 7);
    EXPECT_EQ(draws[0].nY, 9);

    // 8-bit images draw as grey; an image without pixels draws nothing.
    CImage8 grey(5, 5);
    EXPECT_EQ(grey.BlitToWindow(&context, gCRect(1, 1, 3, 3), gCPoint(0, 0)), 0);
    CImage none;
    EXPECT_EQ(none.BlitToWindow(&context, gCRect(0, 0, 5, 5), gCPoint(0, 0)), 0);
    draws = codecs.Draws();
    // One draw from before and one for the grey image; the image without pixels added none.
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[1].nBitsPerPixel, 8);
    EXPECT_EQ(draws[1].nRowBytes, 5);
}

TEST(CImage, DepthsThatAreNotLoadedFromResources)
{
    CHeadlessAlertService alerts;
    CScopedService<CAlertService> install(&alerts);

    CImage16 i16;
    CImage24 i24;
    EXPECT_EQ(i16.GetFromRes(5, nullptr, nullptr), 10);
    EXPECT_EQ(i24.GetFromRes(gCString(u"name"), nullptr, nullptr), 10);
    EXPECT_EQ(CImage16::CreateFromRes(5, nullptr, nullptr), nullptr);
    EXPECT_EQ(CImage24::CreateFromRes(gCString(u"x"), nullptr, nullptr), nullptr);
    const auto& shown = alerts.Shown();
    // The count comes first, since the lines below index the list. It is checked again at the end
    // to show that the other depths added nothing.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].message,
              gCString(u"The function has not been written yet.\nCImage16::GetFromRes"));
    EXPECT_EQ(shown[1].message,
              gCString(u"The function has not been written yet.\nCImage24::GetFromRes"));
    EXPECT_EQ(shown[2].message,
              gCString(u"The function has not been written yet.\nCImage16::CreateFromRes"));
    EXPECT_EQ(shown[3].message,
              gCString(u"The function has not been written yet.\nCImage24::CreateFromRes"));

    // The other depths answer 10 without a word.
    CImage64 i64;
    CImageCMYK cmyk;
    CImageCMYK80 cmyk80;
    EXPECT_EQ(i64.GetFromRes(1, nullptr, nullptr), 10);
    EXPECT_EQ(cmyk.GetFromRes(1, nullptr, nullptr), 10);
    EXPECT_EQ(cmyk80.GetFromRes(gCString(u"a"), nullptr, nullptr), 10);
    EXPECT_EQ(alerts.Shown().size(), 4u);
}
} // namespace imagetest
