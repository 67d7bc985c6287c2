/*
 * Defines the request record's constructor and virtual destructor, both defaulted.
 */
#include "CQK4AddToCategorySetup.h"

CQK4AddToCategorySetup::CQK4AddToCategorySetup() = default;

CQK4AddToCategorySetup::~CQK4AddToCategorySetup() = default;
