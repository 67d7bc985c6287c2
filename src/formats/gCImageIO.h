#pragma once
#include "CImageEncoderFace.h"

class gCStream;
class gCString;
class CImageBase;
class CImage;
class CImage8;

// The one place where a stream of bytes becomes a raster image and back.
// Images are decoded and encoded through the platform's image codec service
// (CImageCodecService); 32-bit images hold straight colour (not multiplied by
// alpha), 8-bit images grey without alpha.
//
// INCOMPLETE: the painting-file and PSD branches, recognising a stream's
// image type, writing by file-type number and the convenience members over
// memory blocks and file references come with the file-type lists and the
// format readers.
class gCImageIO
{
public:
    // On return, the image's resolution in dots per inch (rounded) when it
    // carries both; otherwise left as it was.
    struct CParamsForReadImage
    {
        long m_nHorizontalResolution = 72;
        long m_nVerticalResolution = 72;
    };

    // Quality in percent (JPEG only) and resolutions in dots per inch.
    using CParamsForWriteImage = CImageEncoderFace::CParamsForWriteImage;

    // Writing by format name goes through the encoder installed in the
    // streams' library (CImageEncoderFace), so that the record writers reach
    // it without depending on this library. InstallEncoders() installs this
    // library's own; tests of the record writers install a recording one.
    using CEncoder = CImageEncoderFace;

    // Until an encoder is installed every request answers 10 (the function
    // has not been written yet).
    [[nodiscard]] static long WriteImage(gCStream& stream, CImageBase* image, const gCString& format,
                           const CParamsForWriteImage& params)
    {
        return CImageEncoderFace::Write(stream, image, format, params);
    }

    // The encoder stays the caller's; null removes it.
    static void InstallEncoder(CEncoder* encoder) { CImageEncoderFace::Install(encoder); }

    // {85, 72, 72}, the record writers' own.
    static inline const CParamsForWriteImage& m_sDefaultSaveParams = CImageEncoderFace::m_sDefaultParams;

    // --- Defined by the formats library ---

    // Installs the formats library's encoder (by-name writing through
    // WriteImageByName). Called once at start-up.
    static void InstallEncoders();

    // Decodes the image stored in the stream from its position into the
    // image, first sized to the picture with SetSize: 32-bit images receive
    // straight colour (fully transparent pixels as 0), 8-bit and 16-bit
    // images grey, a picture with alpha laid over black. A null
    // parameter block takes nothing back. 0; 6 for a null image; 5 when the
    // bytes cannot be held in memory; 16 when the stream cannot be read or
    // decoded, or the image has another depth. A disk file is read to its
    // end; a memory file is decoded in place and keeps its position.
    [[nodiscard]] static long ReadImage(gCStream& stream, CImageBase* image,
                          CParamsForReadImage* params = nullptr);
    [[nodiscard]] static long ReadImage(gCStream& stream, CImage& image, CParamsForReadImage* params = nullptr);
    [[nodiscard]] static long ReadImage(gCStream& stream, CImage8& image, CParamsForReadImage* params = nullptr);

    // Encodes a 32-bit or 8-bit image in the format with that MIME type
    // ("image/png") and writes it at the stream's position. The JPEG quality
    // is used for "image/jpeg" alone. 0; 6 for a null image; 5 when the
    // pixels cannot be locked; 16 when the platform does not write the
    // format or encoding or writing fails.
    [[nodiscard]] static long WriteImageAsMimeType(gCStream& stream, CImageBase* image, const gCString& mimeType,
                                     const CParamsForWriteImage& params);
    // By a format's name: 6 for an image held only in run-length form or a
    // name that names no format written. INCOMPLETE: until the platform's
    // write-type list exists, a name is a format's short name ("PNG",
    // "JPEG", "TIFF", "BMP", "GIF", "WebP"), with or without " Image" and
    // without regard to case.
    [[nodiscard]] static long WriteImageByName(gCStream& stream, CImageBase* image, const gCString& format,
                                 const CParamsForWriteImage& params);
};
