/*
 * Wraps the Qt sound service in a table of plain functions, which the one exported function hands
 * to the program.
 */
#include "CQtMultimediaAudioService.h"
#include "SAudioModule.h"

namespace
{
CAudioService* NewService()
{
    return new CQtMultimediaAudioService;
}

void DeleteService(CAudioService* service)
{
    delete service;
}

bool HasOutputDevice(CAudioService* service)
{
    // The cast is unchecked: the service must be one that NewService made.
    return static_cast<CQtMultimediaAudioService*>(service)->HasOutputDevice();
}

bool HasInputDevice(CAudioService* service)
{
    return static_cast<CQtMultimediaAudioService*>(service)->HasInputDevice();
}

constexpr SAudioModule kModule{kAudioModuleVersion, &NewService, &DeleteService, &HasOutputDevice, &HasInputDevice};
} // namespace

extern "C" __attribute__((visibility("default"))) const SAudioModule* PigmoraAudioModule()
{
    return &kModule;
}
