#pragma once

// The pressure a sample without one (the mouse) gets, from the two weights of
// the tablet services' pressure curve and the tool's type: one curve for the
// oil brush, one for the pencil, one for the airbrush and the clone brush,
// and for every other tool one for the first sample of a stroke and one for
// the later samples. The stroke engine, the canvas's own loops and the
// preview's weighted pressure all take it from here, so that a mouse stroke
// presses alike wherever it is drawn.
float MousePressure(long toolType, long firstSample);
