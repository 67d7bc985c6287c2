#pragma once
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

// Where the fuzz targets put the files they write for every input: TMPDIR
// when it is set, else the machine's folder in memory when there is one,
// else /tmp. A small file truncated and written again on a disk is written
// out to it at every close, which took more of the file targets' time than
// their readers did; the readers see the same file either way.
inline std::string FuzzTempFolder()
{
    if (const char* folder = std::getenv("TMPDIR"); folder && *folder)
        return folder;
    struct stat memory;
    if (stat("/dev/shm", &memory) == 0 && S_ISDIR(memory.st_mode) && access("/dev/shm", W_OK | X_OK) == 0)
        return "/dev/shm";
    return "/tmp";
}
