#pragma once
#include "gCString.h"

// file: URLs of paths. Every byte of the path's UTF-8 form other than the
// unreserved characters and '/' is escaped, '%', '#' and '?' included, so a
// path survives the trip to a URL and back whatever its names hold.
class CFileURL
{
public:
    // "file://" and the escaped path; the path is taken as it stands.
    static gCString FromPath(const gCString& path);
    // The decoded path of a file: URL (with an empty or "localhost" host).
    // 6, leaving the path as it was, for any other URL, a malformed escape,
    // an escaped NUL or bytes that are not UTF-8.
    [[nodiscard]] static long ToPath(const gCString& url, gCString& path);
};
