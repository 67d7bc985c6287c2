#pragma once
// What the X server shows as the pointer's picture, through its XFixes
// extension. The extension's library is loaded at run time: the machine has
// it wherever Qt draws on X, while its development headers may be missing.
#include <xcb/xcb.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>

namespace xcursorprobe
{
// The library's request and reply records, as the X protocol lays them out.
struct SCookie
{
    unsigned int sequence;
};
struct SCursorImageReply
{
    uint8_t response_type;
    uint8_t pad0;
    uint16_t sequence;
    uint32_t length;
    int16_t x, y;
    uint16_t width, height;
    uint16_t xhot, yhot;
    uint32_t cursor_serial;
    uint8_t pad1[8];
};

// What the pointer's picture holds: -1 when the server cannot tell, else
// the number of pixels not fully transparent (0: a blank pointer).
inline long VisiblePointerPixels(xcb_connection_t* c)
{
    static void* library = dlopen("libxcb-xfixes.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library || !c)
        return -1;
    using QueryVersion = SCookie (*)(xcb_connection_t*, uint32_t, uint32_t);
    using QueryVersionReply = void* (*)(xcb_connection_t*, SCookie, xcb_generic_error_t**);
    using GetImage = SCookie (*)(xcb_connection_t*);
    using GetImageReply = SCursorImageReply* (*)(xcb_connection_t*, SCookie, xcb_generic_error_t**);
    using ImageData = uint32_t* (*)(const SCursorImageReply*);
    auto queryVersion = reinterpret_cast<QueryVersion>(dlsym(library, "xcb_xfixes_query_version"));
    auto queryVersionReply = reinterpret_cast<QueryVersionReply>(dlsym(library, "xcb_xfixes_query_version_reply"));
    auto getImage = reinterpret_cast<GetImage>(dlsym(library, "xcb_xfixes_get_cursor_image"));
    auto getImageReply = reinterpret_cast<GetImageReply>(dlsym(library, "xcb_xfixes_get_cursor_image_reply"));
    auto imageData = reinterpret_cast<ImageData>(dlsym(library, "xcb_xfixes_get_cursor_image_cursor_image"));
    if (!queryVersion || !queryVersionReply || !getImage || !getImageReply || !imageData)
        return -1;
    // The extension answers nothing before a client has named its version.
    if (void* version = queryVersionReply(c, queryVersion(c, 4, 0), nullptr))
        std::free(version);
    else
        return -1;
    SCursorImageReply* reply = getImageReply(c, getImage(c), nullptr);
    if (!reply)
        return -1;
    const uint32_t* pixels = imageData(reply);
    long visible = 0;
    for (long k = 0; k < long(reply->width) * long(reply->height); ++k)
        if (pixels[k] >> 24)
            ++visible;
    std::free(reply);
    return visible;
}
} // namespace xcursorprobe
