#include "CCurvedLabel.h"

// INCOMPLETE: being built.
long CCurvedLabel::Bend(const CImage&, CImage&, double, double, double) { return 0; }
