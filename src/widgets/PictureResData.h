#pragma once
// The picture chunks that the image widget and the mask widget read from
// their resources alike ('imag', 'imsh', 'imcm', 'imls', 'imlx', 'stim'),
// and what they do with them once the children are built: load the picture
// (from the application's image pool when shared) or the list of frames,
// hand it to the widget, compress it, size the widget to it. Internal to the
// widget library.
#include <cstdint>

#include "WidgetResData.h"

namespace widgetres
{
// What the chunks state until the hierarchy is built.
struct SPictureChunks
{
    int32_t m_nListIndex = 0;
    gCString m_csImageName;
    gCString m_csListName;
    int32_t m_fShared = 0;
    int32_t m_fResizeToImage = 0;
    int32_t m_fCompress = 0;
};

// The messages of one widget class.
struct SPictureWords
{
    // Chunks whose payload cannot be read.
    const char16_t* imag;
    const char16_t* imsh;
    const char16_t* imcm;
    const char16_t* imls;
    const char16_t* imlx;
    const char16_t* stim;
    // Loading after the hierarchy.
    const char16_t* sharedLoad;
    const char16_t* load;
    const char16_t* assign;
    const char16_t* listLoad;
    const char16_t* assignList;
    const char16_t* changeIndex;
};

// One chunk: 1 in `known` when it is a picture chunk, with 0 or the read's
// failure (reported); an integer flag chunk stores its flag before a failure
// is answered.
inline long ParsePictureChunk(uint32_t tag, gCMemFile* stream, SPictureChunks& chunks, const SPictureWords& words,
                              bool& known)
{
    known = true;
    auto flag = [&](int32_t& field, const char16_t* message)
    {
        int32_t v = 0;
        const long r = stream->ReadInt32(v);
        field = v == 1 ? 1 : 0;
        return r ? Failed(r, gCString(message)) : 0;
    };
    switch (tag)
    {
    case Tag("imag"):
        return ReadText(stream, chunks.m_csImageName, words.imag);
    case Tag("imsh"):
        return flag(chunks.m_fShared, words.imsh);
    case Tag("imcm"):
        return flag(chunks.m_fCompress, words.imcm);
    case Tag("imls"):
        return ReadText(stream, chunks.m_csListName, words.imls);
    case Tag("imlx"):
        return ReadInt(stream, chunks.m_nListIndex, words.imlx);
    case Tag("stim"):
        return flag(chunks.m_fResizeToImage, words.stim);
    default:
        known = false;
        return 0;
    }
}

// After the hierarchy: the picture the chunks name, else the list and its
// frame. TImage and TList are the widget's picture and list classes.
template <class TImage, class TList, class TWidget>
long LoadPicture(TWidget& widget, const SPictureChunks& chunks, gCFile* file, const SPictureWords& words)
{
    if (!chunks.m_csImageName.IsEmpty())
    {
        TImage* image = chunks.m_fShared ? TImage::CreateSharedFromRes(chunks.m_csImageName, file, nullptr)
                                         : TImage::CreateFromRes(chunks.m_csImageName, file, nullptr);
        if (!image)
        {
            ReportError(chunks.m_fShared ? 22 : 24, gCString(chunks.m_fShared ? words.sharedLoad : words.load));
            return 23;
        }
        if (long r = widget.SetImage(image, 0, 0))
        {
            ReportError(24, gCString(words.assign));
            if (!image->IsPoolOwned())
                delete image;
            return r;
        }
        if (chunks.m_fCompress)
            if (long r = widget.CompressImage())
                return r;
        if (chunks.m_fResizeToImage)
            (void)widget.ResizeAroundImage(0); // a widget that cannot take the size keeps its own
        return 0;
    }
    if (chunks.m_csListName.IsEmpty())
        return 0;
    TList* list = TList::CreateFromRes(chunks.m_csListName, file, nullptr);
    if (!list)
    {
        ReportError(24, gCString(words.listLoad));
        return 23;
    }
    if (long r = widget.SetImageList(list))
    {
        ReportError(24, gCString(words.assignList));
        delete list;
        return r;
    }
    // The list stays the widget's whatever its frame does.
    if (long r = widget.SetImage(long(chunks.m_nListIndex), 0, 0))
    {
        ReportError(24, gCString(words.changeIndex));
        return r;
    }
    if (chunks.m_fResizeToImage)
        (void)widget.ResizeAroundImage(0);
    return 0;
}
} // namespace widgetres
