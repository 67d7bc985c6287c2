#include "CQtFontFilter.h"

#include <dlfcn.h>

namespace
{
// fontconfig is loaded already, as a library of Qt's: its entry points are
// taken from there rather than from headers that only a development
// package installs. These are the library's stable C interface.
struct FcConfig;
using FcBool = int;
using FcInitLoadConfigFn = FcConfig* (*)();
using FcConfigParseAndLoadFromMemoryFn = FcBool (*)(FcConfig*, const unsigned char*, FcBool);
using FcConfigBuildFontsFn = FcBool (*)(FcConfig*);
using FcConfigSetCurrentFn = FcBool (*)(FcConfig*);
using FcConfigGetCurrentFn = FcConfig* (*)();
using FcConfigDestroyFn = void (*)(FcConfig*);

// Type 1 outlines, plain and CID-keyed, are refused wherever they lie.
constexpr char kRefusal[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <selectfont>
    <rejectfont>
      <pattern><patelt name="fontformat"><string>Type 1</string></patelt></pattern>
      <pattern><patelt name="fontformat"><string>CID Type 1</string></patelt></pattern>
    </rejectfont>
  </selectfont>
</fontconfig>
)";

template <class Fn> Fn Entry(void* library, const char* name)
{
    return reinterpret_cast<Fn>(dlsym(library, name));
}

// The configuration installed here; never freed, so that its address is
// never another's.
FcConfig* s_pInstalled = nullptr;
} // namespace

bool CQtFontFilter::Install()
{
    void* library = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_GLOBAL);
    if (!library)
        return false;
    const auto getCurrent = Entry<FcConfigGetCurrentFn>(library, "FcConfigGetCurrent");
    const auto load = Entry<FcInitLoadConfigFn>(library, "FcInitLoadConfig");
    const auto parse =
        Entry<FcConfigParseAndLoadFromMemoryFn>(library, "FcConfigParseAndLoadFromMemory");
    const auto build = Entry<FcConfigBuildFontsFn>(library, "FcConfigBuildFonts");
    const auto setCurrent = Entry<FcConfigSetCurrentFn>(library, "FcConfigSetCurrent");
    const auto destroy = Entry<FcConfigDestroyFn>(library, "FcConfigDestroy");
    if (!getCurrent || !load || !parse || !build || !setCurrent || !destroy)
        return false;
    if (s_pInstalled && getCurrent() == s_pInstalled)
        return true;
    FcConfig* config = load();
    if (!config)
        return false;
    if (!parse(config, reinterpret_cast<const unsigned char*>(kRefusal), 0) || !build(config) ||
        !setCurrent(config))
    {
        destroy(config);
        return false;
    }
    // The reference of FcInitLoadConfig is kept: Qt releases the current
    // configuration when its application goes, and the next application
    // finds this one still current.
    s_pInstalled = config;
    return true;
}
