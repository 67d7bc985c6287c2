/*
 * Appends lines to the file an environment variable names, looking the variable up and opening and
 * closing the file for each line, so no state is kept between calls.
 */
#include "CTestLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
const char* LogPath()
{
    // An empty value counts as unset.
    const char* path = std::getenv("PIGMORA_TEST_LOG");
    return path && *path ? path : nullptr;
}
} // namespace

bool CTestLog::IsOn()
{
    return LogPath() != nullptr;
}

void CTestLog::Line(const char* text)
{
    const char* path = LogPath();
    if (!path || !text)
        return;
    std::string line(text);
    line += '\n';
    const int file = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0)
        return;
    // A log is no reason to fail: a short write only loses the line.
    (void)!::write(file, line.data(), line.size());
    ::close(file);
}

void CTestLog::Command(uint32_t commandID)
{
    if (!IsOn())
        return;
    // The ten-character prefix, eight digits and terminator take 19 bytes.
    char text[32];
    std::snprintf(text, sizeof text, "command 0x%08X", unsigned(commandID));
    Line(text);
}
