#pragma once
#include <cstdint>

#include "gCBaseObject.h"

class CImageBase;
class gCStream;

// A painting file seen as a picture: the image dispatcher reads a painting's
// composite picture through this without loading the painting, and the
// version detector tells the current block format from the first
// generation's. Paintings are not written as pictures here. No state.
class gCQKPtgIO : public gCBaseObject
{
public:
    static constexpr uint32_t kTagPaperColour = 0xFF003007;
    static constexpr uint32_t kTagFirstGenerationPicture = 0xFF00300B;
    static constexpr uint32_t kTagThumbnail = 0xFF003081;
    static constexpr uint32_t kTagComposite = 0xFF003B00;

    gCQKPtgIO() = default;
    virtual ~gCQKPtgIO();

    // 2 for the current block format, 1 for the first generation, -1 for a
    // painting-file header with another product line, -2 for anything that
    // is no painting file. On 1 and 2 the stream stands after the format
    // version word; otherwise wherever the reads stopped.
    static long ReadFileVersion(gCStream& stream);
    // Whether the stream holds a painting file of a known generation; the
    // position stays.
    static long TypeOf(gCStream& stream);

    // The painting's largest picture: the composite picture, else the
    // thumbnail (a first-generation file: its picture), decoded into the
    // image through the dispatcher. A first-generation picture is laid on
    // its paper colour, so that a 32-bit image comes out opaque wherever
    // the paper is; an 8-bit image takes the grey of that. 0; 6 for no
    // image; 16 for a stream that is no readable painting file or holds no
    // picture; 5 when pixels cannot be locked; a failing read's, seek's,
    // resize's or decode's code.
    [[nodiscard]] virtual long ReadImage(gCStream& stream, CImageBase* image);
    // 10: a painting is not written as a picture.
    [[nodiscard]] virtual long WriteImage(gCStream& stream, CImageBase* image);
};
