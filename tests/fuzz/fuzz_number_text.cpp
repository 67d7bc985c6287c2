// Numbers, points and rectangles read from text.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const gCString text = TextOf(data, size);
    // No result is checked here: whatever the text holds, each parser only has to return.
    text.Int32();
    text.Int64();
    text.IsInteger();
    text.IsReal();
    text.Point();
    text.RPoint();
    text.Point3D();
    text.RPoint3D();
    text.Rect();
    text.RRect();
    // The same bytes once more, copied from a char buffer instead of through TextOf.
    gCString eight;
    (void)eight.CopyStringFromBuffer(reinterpret_cast<const char*>(data), long(size));
    eight.Int64();
    eight.RRect();
    return 0;
}
