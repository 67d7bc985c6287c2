#pragma once
#include <cstdint>

#include "CImageCodecService.h"
#include "CImageEncoderFace.h"
#include "gCFTypeList.h"

class gCStream;
class gCString;
class gCFRef;
class gCFRelative;
class CImageBase;
class CMemBlock;

// The one place where a stream of bytes becomes a raster image and back,
// whatever the format: painting files (type 12) go to the painting-file
// preview reader, PSD documents (type 9) to the PSD reader and writer, and
// every other format to the platform's image codec service. 32-bit images
// hold straight colour (not multiplied by alpha), 8-bit images grey without
// alpha. 16-bit images travel as grey: what is written is each value's high
// byte, and a grey read from PSD or a painting fills both bytes. A picture
// starts at the stream's position, never at its start. No state.
class gCImageIO
{
public:
    // On return, the image's resolution in dots per inch (rounded half away
    // from zero) when it carries both; otherwise left as it was. On input,
    // whether fully transparent pixels keep the colour the file stored for
    // them (pictures that hold other values than colour); otherwise they
    // come out as 0.
    struct CParamsForReadImage
    {
        long m_nHorizontalResolution = 72;
        long m_nVerticalResolution = 72;
        bool m_fKeepTransparentColour = false;
    };

    // Quality in percent (JPEG only) and resolutions in dots per inch.
    using CParamsForWriteImage = CImageEncoderFace::CParamsForWriteImage;

    // The record writers of the streams' library write images through the
    // encoder installed there (CImageEncoderFace), so that they reach this
    // library without depending on it. InstallEncoders() installs this
    // library's own (writing by format name); tests of the record writers
    // install a recording one.
    using CEncoder = CImageEncoderFace;
    // The encoder stays the caller's; null removes it.
    static void InstallEncoder(CEncoder* encoder) { CImageEncoderFace::Install(encoder); }
    // Called once at start-up.
    static void InstallEncoders();

    // {85, 72, 72}.
    static inline const CParamsForWriteImage& m_sDefaultSaveParams = CImageEncoderFace::m_sDefaultParams;

    // --- Recognising ---

    // 9 for a PSD, 12 for a painting file, else the type number of the
    // platform's readable format the bytes are in; 0 when none. The
    // position stays.
    static int32_t GetImageType(gCStream& stream);
    static bool IsImage(gCStream& stream) { return GetImageType(stream) != 0; }

    // The largest picture the readers decode: the largest painting's sides,
    // below 32768 so that a side in 16.16 fixed point fits 32 bits, and one
    // layer's worth of pixels (1 GB at 32 bits).
    static constexpr int32_t kMaxSide = 32767;
    static constexpr int64_t kMaxPixels = int64_t(1) << 28;
    static bool WithinSizeLimit(int32_t width, int32_t height)
    {
        return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
               int64_t(width) * int64_t(height) <= kMaxPixels;
    }
    // The size the picture at the stream's position declares in its header,
    // before anything is decoded; the position stays. 0; 16 when it
    // declares none that can be told ahead (a painting file, whose pictures
    // are decoded on their own, or a format whose size only decoding finds);
    // a PSD header's refusal (17 for a side over its readers' 30000).
    [[nodiscard]] static long GetImageSize(gCStream& stream, int32_t& width, int32_t& height);

    // --- Reading ---

    // Decodes the picture at the stream's position into the image, which
    // takes its size. A picture the platform decodes leaves a memory stream
    // where it stood and a file at its end; a PSD or painting file leaves
    // the stream where its reader stopped. 0; 6 for no image; 16 when the
    // picture cannot be decoded (also for a depth that cannot take it); the
    // PSD and painting-file readers' own codes for their formats.
    [[nodiscard]] static long ReadImage(gCStream& stream, CImageBase* image,
                                        CParamsForReadImage* params = nullptr);

    // --- Writing ---

    // In the format the record describes. 0; 6 for no image and for the
    // painting file; 5 when the pixels cannot be locked; 16 when the
    // platform does not write the format or encoding fails; the PSD
    // writer's code for PSD, which is written with the resolutions as its
    // 16.16 resolution record.
    [[nodiscard]] static long WriteImage(gCStream& stream, CImageBase* image, const sCustomFileType& type,
                                         const CParamsForWriteImage& params);
    // Pixels already in the platform's layout (32-bit straight colour or
    // 8-bit grey), encoded through the codec service in the format of the
    // record's MIME type, the quality for JPEG alone. 0, or 16.
    [[nodiscard]] static long WriteImage(gCStream& stream, const CImageCodecService::SPixels& pixels,
                                         const sCustomFileType& type, const CParamsForWriteImage& params);
    // By a format's display name as the platform's write list gives it
    // ("PNG image"; "PNG", "JPG" and "Photoshop PSD" name theirs too), or
    // by type number. 6 for an image held only in run-length form, before
    // anything is written, and for a name or number that names no format.
    [[nodiscard]] static long WriteImage(gCStream& stream, CImageBase* image, const gCString& format,
                                         const CParamsForWriteImage& params);
    [[nodiscard]] static long WriteImage(gCStream& stream, CImageBase* image, long type,
                                         const CParamsForWriteImage& params);

    // --- The same for every source ---
    // A memory block is read in place; written, it receives the encoded
    // bytes alone, and only once they are complete. A file reference that
    // is not valid answers 6 before anything is opened; a file is read
    // from its start, and written beside the file it replaces, which it
    // replaces only once complete. A name is read relative to the
    // application folder and written as a full path.

    [[nodiscard]] static long ReadImage(gCStream& stream, CImageBase& image,
                                        CParamsForReadImage* params = nullptr);
    [[nodiscard]] static long ReadImage(CMemBlock& block, CImageBase& image,
                                        CParamsForReadImage* params = nullptr);
    [[nodiscard]] static long ReadImage(gCFRef& file, CImageBase& image, CParamsForReadImage* params = nullptr);
    [[nodiscard]] static long ReadImage(gCFRelative& file, CImageBase& image,
                                        CParamsForReadImage* params = nullptr);
    [[nodiscard]] static long ReadImage(const gCString& relativeName, CImageBase& image,
                                        CParamsForReadImage* params = nullptr);

    [[nodiscard]] static long WriteImage(gCStream& stream, CImageBase& image, const gCString& format,
                                         const CParamsForWriteImage& params);
    [[nodiscard]] static long WriteImage(gCStream& stream, CImageBase& image, long type,
                                         const CParamsForWriteImage& params);
    [[nodiscard]] static long WriteImage(CMemBlock& block, CImageBase& image, const gCString& format,
                                         const CParamsForWriteImage& params);
    [[nodiscard]] static long WriteImage(CMemBlock& block, CImageBase& image, long type,
                                         const CParamsForWriteImage& params);
    [[nodiscard]] static long WriteImage(gCFRef& file, CImageBase& image, const gCString& format,
                                         const CParamsForWriteImage& params);
    [[nodiscard]] static long WriteImage(gCFRef& file, CImageBase& image, long type,
                                         const CParamsForWriteImage& params);
    [[nodiscard]] static long WriteImage(gCFRelative& file, CImageBase& image, const gCString& format,
                                         const CParamsForWriteImage& params);
    [[nodiscard]] static long WriteImage(gCFRelative& file, CImageBase& image, long type,
                                         const CParamsForWriteImage& params);
    [[nodiscard]] static long WriteImage(const gCString& fullPath, CImageBase& image, const gCString& format,
                                         const CParamsForWriteImage& params);
    [[nodiscard]] static long WriteImage(const gCString& fullPath, CImageBase& image, long type,
                                         const CParamsForWriteImage& params);
};
