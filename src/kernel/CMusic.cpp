/*
 * Turns semitones into a pitch factor: 12 gives about 2, -12 about 0.5.
 */
#include "CMusic.h"

#include <cmath>

float CMusic::FrequencyMultiplier(ENote note)
{
    return float(std::pow(10.0, double(note) * 0.025085832971998432));
}
