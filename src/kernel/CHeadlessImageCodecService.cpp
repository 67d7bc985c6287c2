/*
 * Stands in for an image codec with results a test sets beforehand. Decode ignores the bytes it is
 * given and delivers the set picture, converted to the depth the target asks for. Encode logs the
 * request and hands the set bytes to the sink. Settings and logs share one mutex, which is
 * released before the target or the sink is called, so those may call back into the service.
 */
#include "CHeadlessImageCodecService.h"

#include <cstring>

long CHeadlessImageCodecService::Decode(const void*, uint64_t, CDecodeTarget& target, SResolution*,
                                        int32_t* hasResolution)
{
    // Cleared before anything can fail, so the caller reads a definite "no resolution" on every
    // path.
    if (hasResolution)
        *hasResolution = 0;
    int32_t width, height;
    // Decode works on its own copy, so a SetPicture on another thread can't change the pixels
    // halfway through.
    std::vector<uint32_t> picture;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_fHasPicture)
            return 16;
        width = m_nWidth;
        height = m_nHeight;
        picture = m_aPicture;
    }
    SPixels pixels;
    // The target supplies the buffer, its stride and its depth; refusing, or giving no memory,
    // ends the decode with 16.
    if (!target.Prepare(width, height, pixels) || !pixels.pPixels)
        return 16;
    for (int32_t y = 0; y < height; ++y)
    {
        unsigned char* row =
            static_cast<unsigned char*>(pixels.pPixels) + int64_t(y) * pixels.nRowBytes;
        for (int32_t x = 0; x < width; ++x)
        {
            const uint32_t p = picture[size_t(y) * size_t(width) + size_t(x)];
            // The plain average of the three low bytes, with the top byte ignored: 0x00FF8000
            // gives (0 + 128 + 255) / 3 = 127.
            const uint32_t grey = ((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)) / 3;
            switch (pixels.nBitsPerPixel)
            {
            case 32:
                std::memcpy(row + size_t(x) * 4, &p, 4);
                break;
            case 16:
            {
                // Multiplying by 257 repeats the byte in both halves, which spreads 0..255 over
                // the full 0..65535: 127 becomes 0x7F7F and 255 becomes 0xFFFF.
                const uint16_t v = uint16_t(grey * 257);
                std::memcpy(row + size_t(x) * 2, &v, 2);
                break;
            }
            case 8:
                row[x] = uint8_t(grey);
                break;
            // Another depth is noticed at the first pixel, after Prepare has run but before
            // anything is written.
            default:
                return 16;
            }
        }
    }
    return 0;
}

long CHeadlessImageCodecService::Encode(const SPixels& pixels, const char* mimeType,
                                        int32_t quality, const SResolution& resolution,
                                        CByteSink& sink)
{
    std::vector<uint8_t> bytes;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Logged before the check for bytes, so a failed encode shows up in Encodes as well. A
        // null type is logged as an empty string.
        m_aEncodes.push_back({mimeType ? mimeType : "", quality, resolution, pixels.nWidth,
                              pixels.nHeight, pixels.nBitsPerPixel});
        // The flag, not the length, decides: an empty vector passed to SetEncodedBytes still
        // counts as set.
        if (!m_fHasBytes)
            return 16;
        bytes = m_aBytes;
    }
    return sink.Put(bytes.data(), bytes.size()) ? 0 : 16;
}

long CHeadlessImageCodecService::DrawImage(void* context, const SPixels& pixels, int32_t x,
                                           int32_t y)
{
    // Depth 16 is refused here, although Decode can fill such a buffer.
    if (!context || (pixels.nBitsPerPixel != 32 && pixels.nBitsPerPixel != 8))
        return 6;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_aDraws.push_back({context, pixels.pPixels, pixels.nWidth, pixels.nHeight, pixels.nRowBytes,
                        pixels.nBitsPerPixel, x, y});
    return 0;
}

std::vector<CImageCodecService::SImageType> CHeadlessImageCodecService::ReadableTypes()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_aReadable;
}

std::vector<CImageCodecService::SImageType> CHeadlessImageCodecService::WritableTypes()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_aWritable;
}

gCString CHeadlessImageCodecService::MimeTypeOf(const void* data, uint64_t size)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The content isn't examined: any data of at least one byte gets the type the test set, and no
    // data gets an empty string.
    return data && size ? m_csRecognised : gCString();
}

bool CHeadlessImageCodecService::DeclaredSize(const void* data, uint64_t size, int32_t* width, int32_t* height)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!data || !size || !width || !height)
        return false;
    // A declared size takes precedence over the picture's, so the two can disagree: with 4000 by
    // 3000 declared and a 2 by 2 picture set, this answers 4000 by 3000 while Decode delivers 2 by
    // 2.
    if (m_nDeclaredWidth > 0 && m_nDeclaredHeight > 0)
    {
        *width = m_nDeclaredWidth;
        *height = m_nDeclaredHeight;
        return true;
    }
    // On failure the caller's width and height are left untouched.
    if (!m_fHasPicture)
        return false;
    *width = m_nWidth;
    *height = m_nHeight;
    return true;
}

void CHeadlessImageCodecService::SetDeclaredSize(int32_t width, int32_t height)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Zero or a negative value in either one turns the override off, and DeclaredSize falls back
    // to the picture.
    m_nDeclaredWidth = width;
    m_nDeclaredHeight = height;
}

void CHeadlessImageCodecService::SetRecognisedMimeType(const gCString& mime)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_csRecognised = mime;
}

void CHeadlessImageCodecService::SetImageTypes(std::vector<SImageType> readable,
                                               std::vector<SImageType> writable)
{
    // Both lists change under one lock, though a reader fetching them in two calls may still see
    // one old and one new.
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_aReadable = std::move(readable);
    m_aWritable = std::move(writable);
}

void CHeadlessImageCodecService::SetPicture(int32_t width, int32_t height,
                                            std::vector<uint32_t> pixels)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Decode indexes the pixels by width and height, so the count must match exactly: 3 by 2 needs
    // 6. Otherwise no picture is set and Decode answers 16.
    m_fHasPicture = width > 0 && height > 0 && pixels.size() == size_t(width) * size_t(height);
    m_nWidth = width;
    m_nHeight = height;
    m_aPicture = std::move(pixels);
}

void CHeadlessImageCodecService::ClearPicture()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // A declared size survives this, so DeclaredSize may still succeed.
    m_fHasPicture = false;
    m_aPicture.clear();
}

void CHeadlessImageCodecService::SetEncodedBytes(std::vector<uint8_t> bytes)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_fHasBytes = true;
    m_aBytes = std::move(bytes);
}

std::vector<CHeadlessImageCodecService::SDraw> CHeadlessImageCodecService::Draws() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Returned by value, so the caller's list stays unchanged while other threads add draws.
    return m_aDraws;
}

std::vector<CHeadlessImageCodecService::SEncode> CHeadlessImageCodecService::Encodes() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_aEncodes;
}

void CHeadlessImageCodecService::Clear()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Empties the logs alone; the picture, the encoded bytes and the type lists stay set.
    m_aDraws.clear();
    m_aEncodes.clear();
}
