#pragma once
#include <cstddef>
#include <cstdint>

#include "CFrisketWidgetFace.h"
#include "CLayerGroupProperties.h"
#include "CToolBase.h"
#include "SLayerProp.h"

// The records the tier-2 commands pass by address to the backbone, under
// the names the commands know them by. Their receivers in the document and
// tool libraries own the layouts; the sizes and places pinned here are what
// the commands fill, so a change on either side stops the build instead of
// sending a record the other side misreads.

// A layer and one value: a real in the low 32 bits (visibility, locks,
// opacity), a blend id or a destination (the move record), a second layer
// (the pair record), a group state (1 open, 2 closed) or the address of a
// name.
using SLayerPropertyRecord = SLayerProp;
static_assert(sizeof(SLayerPropertyRecord) == 16);
static_assert(offsetof(SLayerPropertyRecord, m_nLayer) == 0);
static_assert(sizeof(SLayerPropertyRecord::m_nLayer) == 4);
static_assert(offsetof(SLayerPropertyRecord, m_nUID) == 4);
static_assert(offsetof(SLayerPropertyRecord, m_nValue) == 8);
static_assert(sizeof(SLayerPropertyRecord::m_nValue) == 8, "wide enough for an address");

// The group query: the layer given; its type (1 an open group, 2 a closed
// one, anything else no group) and the group holding it (negative: none)
// answered.
using SGroupQueryRecord = CLayerGroupProperties;
static_assert(sizeof(SGroupQueryRecord) == 28);
static_assert(offsetof(SGroupQueryRecord, m_nLayerIndex) == 0);
static_assert(offsetof(SGroupQueryRecord, m_nLayerType) == 4);
static_assert(offsetof(SGroupQueryRecord, m_nGroupDepth) == 8);
static_assert(offsetof(SGroupQueryRecord, m_nGroupParentIndex) == 12);
inline constexpr int32_t kGroupOpen = 1;
inline constexpr int32_t kGroupClosed = 2;

// A stencil made from a layer: the layer, then the stencil made (answered),
// then the flag.
using SStencilFromLayerRecord = SFrisketFromLayer;
static_assert(offsetof(SStencilFromLayerRecord, m_nLayer) == 0);
static_assert(sizeof(SStencilFromLayerRecord::m_nLayer) == 4);
static_assert(offsetof(SStencilFromLayerRecord, m_pWidget) == 8, "an address, 64 bits");
static_assert(offsetof(SStencilFromLayerRecord, m_nFlag) == 16);
static_assert(sizeof(SStencilFromLayerRecord) == 24);

// One tool setting and its value.
using SToolSettingRecord = CToolBase::SPropertyValue;
static_assert(sizeof(SToolSettingRecord) == 8);
static_assert(offsetof(SToolSettingRecord, m_nSettingID) == 0);
static_assert(offsetof(SToolSettingRecord, m_rValue) == 4);
