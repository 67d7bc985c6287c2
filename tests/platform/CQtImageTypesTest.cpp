/*
 * Checks the codec service's format lists against what it can do. One test indexes the readable
 * and writable lists by MIME type and looks up four common formats in both; the other encodes a
 * small block with each listed write format and counts the bytes that come out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "CQtImageCodecService.h"
#include "gCString.h"

// The image formats Qt's readers and writers offer on this machine.
// Named, so that its helpers never meet another file's in a unity build.
namespace qtimagetypestest
{
std::string Text(const gCString& text)
{
    return std::string(text.Ascii());
}

// If two entries share a MIME type, the later one replaces the earlier.
std::map<std::string, CImageCodecService::SImageType> ByMime(
    const std::vector<CImageCodecService::SImageType>& types)
{
    std::map<std::string, CImageCodecService::SImageType> byMime;
    for (const CImageCodecService::SImageType& type : types)
        byMime[Text(type.csMime)] = type;
    return byMime;
}

TEST(CQtImageCodecService, PngJpegTiffAndWebpAreReadAndWritten)
{
    CQtImageCodecService codecs;
    const auto readable = ByMime(codecs.ReadableTypes());
    const auto writable = ByMime(codecs.WritableTypes());
    struct
    {
        const char* mime;
        const char* extension;
    } cases[] = {
        {"image/png", "png"},
        {"image/jpeg", "jpg"},
        {"image/tiff", "tif"},
        {"image/webp", "webp"},
    };
    for (const auto& c : cases)
        for (const auto* list : {&readable, &writable})
        {
            const auto found = list->find(c.mime);
            // Ends the test here if the format is absent, since the lines below dereference the
            // iterator.
            ASSERT_NE(found, list->end()) << c.mime;
            EXPECT_FALSE(found->second.csDescription.IsEmpty()) << c.mime;
            EXPECT_EQ(Text(found->second.csExtension), c.extension);
            EXPECT_EQ(found->second.nMacType, 0u);
        }
    // Files named by the other usual extensions are found too.
    std::vector<std::string> others;
    for (const gCString& other : readable.at("image/jpeg").aOtherExtensions)
        others.push_back(Text(other));
    EXPECT_NE(std::find(others.begin(), others.end(), "jpeg"), others.end());
}

TEST(CQtImageCodecService, EveryListedWriteFormatEncodes)
{
    // What the write list offers, Encode takes by its MIME type.
    CQtImageCodecService codecs;
    uint32_t pixels[16 * 16];
    for (uint32_t& p : pixels)
        p = 0xFF336699;
    // A row is 16 pixels of 4 bytes, hence 64; each pixel has 32 bits.
    CImageCodecService::SPixels block{pixels, 16, 16, 64, 32};
    struct CSink : CImageCodecService::CByteSink
    {
        bool Put(const void*, uint64_t count) override
        {
            // Only the size is kept; the encoded data is dropped.
            bytes += count;
            return true;
        }
        uint64_t bytes = 0;
    };
    for (const CImageCodecService::SImageType& type : codecs.WritableTypes())
    {
        // A fresh sink per format, so that bytes from an earlier one cannot satisfy the count
        // check.
        CSink sink;
        EXPECT_EQ(codecs.Encode(block, Text(type.csMime).c_str(), -1, {}, sink), 0)
            << Text(type.csMime);
        EXPECT_GT(sink.bytes, 0u) << Text(type.csMime);
    }
}
} // namespace qtimagetypestest
