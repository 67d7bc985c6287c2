#pragma once
// Pictures the widget tests read from tests/data/widgets: PAM files
// (RGB_ALPHA, MAXVAL 255) made by ImageMagick with the script beside them,
// read without any image codec; and the "RAWI" form in which the tests'
// raw codec (CRawImageCodec) decodes a picture compiled into a resource.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CRawImageCodec.h"

inline std::string WidgetDataPath(const std::string& name)
{
    return std::string(PIGMORA_TEST_DATA) + "/widgets/" + name;
}

// The picture as the platform's decoders hand one over: straight colour,
// fully transparent pixels 0. False for a file that is not such a PAM.
inline bool LoadPam(const std::string& path, CImage& image)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t end = bytes.find("ENDHDR\n");
    if (bytes.rfind("P7\n", 0) != 0 || end == std::string::npos)
        return false;
    std::istringstream header(bytes.substr(3, end - 3));
    int32_t width = 0, height = 0, depth = 0, maxval = 0;
    for (std::string key; header >> key;)
    {
        if (key == "WIDTH")
            header >> width;
        else if (key == "HEIGHT")
            header >> height;
        else if (key == "DEPTH")
            header >> depth;
        else if (key == "MAXVAL")
            header >> maxval;
        else
            header >> key;
    }
    const size_t start = end + 7;
    if (depth != 4 || maxval != 255 || width <= 0 || height <= 0 ||
        bytes.size() - start < size_t(width) * size_t(height) * 4 || image.Create(width, height) != 0)
        return false;
    CImNav nav(&image);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + start + (size_t(y) * width + x) * 4;
            nav.Row(y)[x] = p[3] ? CPixel(p[3], p[0], p[1], p[2]) : CPixel(0);
        }
    return true;
}

// The picture's alpha as an 8-bit mask.
inline void AlphaOf(CImage& picture, CImage8& mask)
{
    (void)mask.Create(picture.GetWidth(), picture.GetHeight());
    CImNav from(&picture);
    CImNav8 to(&mask);
    for (int32_t y = 0; y < from.m_nHeight; ++y)
        for (int32_t x = 0; x < from.m_nWidth; ++x)
            to.Row(y)[x] = uint8_t(from.Row(y)[x].A());
}

// Writes the image (32 or 8 bits) in the raw codec's form.
inline void WriteRawi(const std::string& path, CImageBase& image)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const int32_t header[4] = {int32_t(CRawImageCodec::kMagic), image.GetWidth(), image.GetHeight(),
                               image.GetBitsPerPixel()};
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    void* pixels = nullptr;
    if (image.Lock(pixels) != 0 || !pixels)
        return;
    const size_t row = size_t(image.GetWidth()) * size_t(image.GetBytesPerPixel());
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        out.write(static_cast<const char*>(pixels) + size_t(y) * size_t(image.GetLockedRowBytes()),
                  std::streamsize(row));
    (void)image.Unlock();
}
