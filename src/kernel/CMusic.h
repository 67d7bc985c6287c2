#pragma once

// Notes for playback: a signed number of semitones from a sound's own pitch.
class CMusic
{
public:
    // 0 plays a sound at its own pitch.
    using ENote = long;

    // 2 to the power note / 12, as (float) 10^(note * log10(2) / 12).
    static float FrequencyMultiplier(ENote note);
};
