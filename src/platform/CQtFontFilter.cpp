#include "CQtFontFilter.h"

#include "CThreadAffinity.h"

#include <dlfcn.h>

#include <cstdlib>
#include <future>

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

struct SEntries
{
    FcConfigGetCurrentFn getCurrent = nullptr;
    FcInitLoadConfigFn load = nullptr;
    FcConfigParseAndLoadFromMemoryFn parse = nullptr;
    FcConfigBuildFontsFn build = nullptr;
    FcConfigSetCurrentFn setCurrent = nullptr;
    FcConfigDestroyFn destroy = nullptr;

    bool Find()
    {
        void* library = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_GLOBAL);
        if (!library)
            return false;
        getCurrent = Entry<FcConfigGetCurrentFn>(library, "FcConfigGetCurrent");
        load = Entry<FcInitLoadConfigFn>(library, "FcInitLoadConfig");
        parse = Entry<FcConfigParseAndLoadFromMemoryFn>(library, "FcConfigParseAndLoadFromMemory");
        build = Entry<FcConfigBuildFontsFn>(library, "FcConfigBuildFonts");
        setCurrent = Entry<FcConfigSetCurrentFn>(library, "FcConfigSetCurrent");
        destroy = Entry<FcConfigDestroyFn>(library, "FcConfigDestroy");
        return getCurrent && load && parse && build && setCurrent && destroy;
    }

    // The system's settings with the refusal added and their fonts listed,
    // not yet current; null when any step fails.
    FcConfig* Build() const
    {
        FcConfig* config = load();
        if (!config)
            return nullptr;
        if (!parse(config, reinterpret_cast<const unsigned char*>(kRefusal), 0) || !build(config))
        {
            destroy(config);
            return nullptr;
        }
        return config;
    }
};

// The configuration installed here; never freed, so that its address is
// never another's.
FcConfig* s_pInstalled = nullptr;
// The one Prepare is building, until Install takes it.
std::future<FcConfig*> s_Prepared;
} // namespace

void CQtFontFilter::Prepare()
{
    // The Qt application takes a launcher's start-up id out of the
    // environment as it is made, which a reading of the environment on
    // another thread may meet half done: with one set, Install builds the
    // configuration itself.
    SEntries fc;
    if (s_pInstalled || s_Prepared.valid() || std::getenv("DESKTOP_STARTUP_ID") || !fc.Find())
        return;
    // The building leaves the main thread's processor to the Qt application,
    // where another is free: started beside it, the two took turns at each
    // tick while the application was made, and the application, which
    // waits on the X server between its own steps, was done ~5 ms later
    // than on its own.
    s_Prepared = std::async(std::launch::async, [fc, starter = CThreadAffinity::CurrentProcessor()] {
        (void)CThreadAffinity::Leave(starter);
        return fc.Build();
    });
}

bool CQtFontFilter::Install()
{
    SEntries fc;
    const bool found = fc.Find();
    FcConfig* prepared = s_Prepared.valid() ? s_Prepared.get() : nullptr;
    if (!found)
        return false;
    if (s_pInstalled && fc.getCurrent() == s_pInstalled)
    {
        // A configuration built after this one was installed is not used.
        if (prepared)
            fc.destroy(prepared);
        return true;
    }
    FcConfig* config = prepared ? prepared : fc.Build();
    if (!config)
        return false;
    if (!fc.setCurrent(config))
    {
        fc.destroy(config);
        return false;
    }
    // The reference of FcInitLoadConfig is kept: Qt releases the current
    // configuration when its application goes, and the next application
    // finds this one still current.
    s_pInstalled = config;
    return true;
}
