#pragma once
#include <cstdint>

#include "gCBaseObject.h"

// What an owner gives a type control as it binds it (the record's address
// as the creator): the choices' text list and, for image cells, the image
// list with one picture a choice (-1: text cells).
class CQK3TypeControlData : public gCBaseObject
{
public:
    CQK3TypeControlData() = default;
    CQK3TypeControlData(int32_t textListID, int32_t imageListID)
        : m_nTextListID(textListID), m_nImageListID(imageListID)
    {
    }

    int32_t m_nTextListID = 0;
    int32_t m_nImageListID = -1;
};
