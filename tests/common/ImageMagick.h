#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// ImageMagick (convert, identify), the independent reader and writer of
// image files the tests compare with. ./test installs it; tests that need
// it skip, saying so, where it is missing.
inline bool HaveImageMagick()
{
    return std::system("identify -version 2>/dev/null | grep -q ImageMagick") == 0;
}

// What a command writes to its standard output.
inline std::vector<uint8_t> CommandOutput(const std::string& command)
{
    std::vector<uint8_t> out;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        uint8_t buffer[65536];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.insert(out.end(), buffer, buffer + n);
        pclose(pipe);
    }
    return out;
}
