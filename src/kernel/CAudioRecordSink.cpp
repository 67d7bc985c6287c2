/*
 * Anchors the abstract sink's virtual destructor in one translation unit.
 */
#include "CAudioRecordSink.h"

CAudioRecordSink::~CAudioRecordSink() = default;
