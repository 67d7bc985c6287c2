#pragma once

// The sharing modules' manager as the UI manager keeps it: made on first
// use through the networking library's maker and set up once.
class CQK3SharingManagerFace
{
public:
    virtual ~CQK3SharingManagerFace() = default;
    // Loads the sharing modules: 0, or the failure, after which the manager
    // is not kept.
    [[nodiscard]] virtual long SetupManager() = 0;
};
