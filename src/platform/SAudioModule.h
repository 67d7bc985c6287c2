#pragma once

class CAudioService;

// The one entry point of the sound module (libpigmora_audio.so beside the
// executable), which holds everything that needs Qt's multimedia libraries,
// so that those and what they pull in (the sound server's client, codecs,
// network) load only once sound is first asked for. The module is built
// with the program, so the service it makes is a CAudioService of the same
// build; the version guards against a stale module from another build.
struct SAudioModule
{
    int nVersion;
    // A new service, made after the Qt application; null when it cannot be.
    CAudioService* (*NewService)();
    void (*DeleteService)(CAudioService* service);
    // Whether the service sees a default output or input device.
    bool (*HasOutputDevice)(CAudioService* service);
    bool (*HasInputDevice)(CAudioService* service);
};

constexpr int kAudioModuleVersion = 1;
constexpr const char* kAudioModuleFile = "libpigmora_audio.so";
constexpr const char* kAudioModuleEntry = "PigmoraAudioModule";

// What the module exports under kAudioModuleEntry.
using FAudioModuleEntry = const SAudioModule* (*)();
