#pragma once
#include <cstdint>

class CImage;
class gCFile;
class gCFRef;
class gCString;

// Reading and writing a 32-bit image by file name, file reference or open
// file through the image input/output dispatcher, and setting an image's
// alpha from the brightness of another image file. No state.
//
// The naming flag of the by-name forms: non-zero, the name is relative to
// the application folder; 0, it is a full path.
//
// Results: 0, 6 for a missing image or an invalid relative name, 14 when no
// file could be opened (also for a full path that names nothing: a library
// call never asks the user for a file), 5 when a navigator cannot be had;
// the codes of the file services and of the dispatcher pass through.
class CImageLoader
{
public:
    CImageLoader() = delete;

    [[nodiscard]] static long LoadImage(const gCString& name, CImage* image, long relative);
    [[nodiscard]] static long LoadImage(gCFRef* file, CImage* image);
    // From the file's position; 14 without touching the image when the file
    // is not open.
    [[nodiscard]] static long LoadImage(gCFile* file, CImage* image);

    // Each pixel's alpha becomes the mean of red, green and blue of the
    // named image's pixel at the same place, over the area the two images
    // share; colours stay. A failed load leaves the image as it was.
    [[nodiscard]] static long SetAlphaFromFile(const gCString& name, CImage* image, long relative);

    // Writes the image in the format of a file-type number: a row of the
    // file-type table or an entry of the operating system's image lists.
    // By name only relative names are offered (a full path answers 14); the
    // named or referenced file is replaced only once the image is written
    // whole, so a failed save leaves any earlier file as it was.
    [[nodiscard]] static long SaveImage(const gCString& name, CImage* image, uint32_t type, long relative);
    [[nodiscard]] static long SaveImage(gCFRef* file, CImage* image, uint32_t type);
    // At the file's position; 14 when the file is not open.
    [[nodiscard]] static long SaveImage(gCFile* file, CImage* image, uint32_t type);
};
