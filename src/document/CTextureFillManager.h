#pragma once
#include <cstdint>
#include <functional>

#include "CGaussianPyramid.h"
#include "CTextureFillManagerFace.h"
#include "gCString.h"

class CImage;
class CImNavBase;
class gCFRef;
class gCStream;

// The one fill texture of the application, with a Gaussian pyramid of its
// image for filling at small scales. It answers the backbone's requests that
// get, set and save the texture, and reads and writes it as a tagged record
// (settings file, the fill tool's data, the painting file).
class CTextureFillManager : public CTextureFillManagerFace
{
public:
    // Record tags.
    static constexpr uint32_t kTextureTag = 0xFF004480;
    static constexpr uint32_t kNameTag = 0xFF004481;
    static constexpr uint32_t kImageTag = 0xFF004482;

    // A texture: its name, its decoded 32-bit image and a temporary copy of
    // the image file the user chose, so that saving writes that file rather
    // than a re-encoding. It owns the image (unless a resource pool does) and
    // the copy, which is deleted with it.
    class CTexture
    {
    public:
        CTexture() = default;
        ~CTexture();
        CTexture(const CTexture&) = delete;
        CTexture& operator=(const CTexture&) = delete;

        // Deletes the temporary copy and the image; empties the name.
        void Reset();
        // Replaces the image by the one the stream encodes (from its first
        // byte) and keeps a temporary copy of the bytes; a null stream only
        // drops the image. 0; 24 when a reference or image cannot be made;
        // else the temporary-file, copy or decoding failure.
        [[nodiscard]] long SetImageFile(gCStream* stream);
        // The name record, then the image record when there is an image.
        [[nodiscard]] long SaveTexture(gCStream& stream);
        // The records of one texture block's payload of `size` bytes at the
        // stream's position; the stream ends at the payload's end. 16 when
        // the size is negative or more than the stream holds (nothing
        // changes then).
        [[nodiscard]] long LoadTexture(gCStream& stream, int64_t size);
        // One record whose tag and size were read.
        [[nodiscard]] long ParseLoadBlock(gCStream& stream, uint32_t tag, int64_t size);
        // Draws nothing: 8 for a navigator without plain pixels, else 0.
        [[nodiscard]] long RenderProxy(CImNavBase& nav, int32_t value);

        gCString m_csTextureName;
        CImage* m_pImage = nullptr;
        gCFRef* m_pTempFile = nullptr;

    private:
        void DropImageAndFile();
    };

    // Names a new temporary file from a base name, creating it: 0 or a code.
    // The application core installs it; without one, setting an image file
    // answers 8.
    using TempFileMaker = std::function<long(gCFRef&, const gCString&)>;
    static void InstallTempFileMaker(TempFileMaker maker);
    [[nodiscard]] static long CreateTempFileRef(gCFRef& ref, const gCString& base);

    CTextureFillManager() = default;
    ~CTextureFillManager() override = default;

    long Initialise() override { return 0; }
    void Reset() { m_CurrentTexture.Reset(); }
    // One texture block holding the current texture's records.
    [[nodiscard]] long SaveCurrentTexture(gCStream& stream);
    // The payload of a texture block whose header was read; the pyramid then
    // follows the image.
    [[nodiscard]] long LoadCurrentTexture(gCStream& stream, int64_t size) override;
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;

    const CTexture& CurrentTexture() const { return m_CurrentTexture; }
    const CGaussianPyramid& Pyramid() const { return m_Pyramid; }

private:
    CTexture m_CurrentTexture;
    CGaussianPyramid m_Pyramid;
};
