#pragma once
// What this test process has mapped: the checks that a library loads only
// when it is first needed.
#include <fstream>
#include <sstream>
#include <string>

namespace processmaps
{
// Whether a file whose path holds `fragment` is mapped into this process.
inline bool IsMapped(const std::string& fragment)
{
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find(fragment) != std::string::npos;
}
} // namespace processmaps
