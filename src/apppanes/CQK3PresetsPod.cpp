/*
 * Defines the presets pod's destructor, which adds no clean-up of its own.
 */
#include "CQK3PresetsPod.h"

CQK3PresetsPod::~CQK3PresetsPod() = default;
