#pragma once
// What every widget class with chunks of its own shares when it reads its
// resource block: the loop over the chunk stream and the readers of a
// chunk's payload. Internal to the widget library.
#include <cstdint>
#include <memory>

#include "gCErrors.h"
#include "gCFile.h"
#include "gCMemFile.h"
#include "gCResourceIndex.h"
#include "gCString.h"

namespace widgetres
{
// A read failure is reported as damage of the resource file; the read's
// own code is answered.
inline long Failed(long code, const gCString& message)
{
    ReportError(23, message);
    return code;
}

// Reads a block's chunk stream from the file's position: its int32 size,
// then that many bytes, then the chunks, each an int32 tag that `parse`
// (tag, stream) handles from the stream's position. A tag that ends the
// stream with nothing after it is not parsed. `word` names the class in the
// messages ("widget", "backdrop"). 0, or the first failure, reported where
// it happens.
template <class TParse> long ReadChunkStream(gCFile* file, const char16_t* word, TParse&& parse)
{
    const gCString what(word);
    if (!file)
        return 17;
    int32_t size = 0;
    if (long r = file->ReadInt32(size))
        return Failed(r, u"Error reading " + what + u" data block size.");
    // A size the file cannot hold is damage: nothing is allocated for it.
    if (size < 0)
        return Failed(23, u"Error setting " + what + u" memfile size");
    if (int64_t(size) > file->GetFileLength() - file->GetFilePos())
        return Failed(23, u"Error reading " + what + u" data block.");
    gCMemFile stream;
    if (long r = stream.GrowBy(size))
        return Failed(r, u"Error setting " + what + u" memfile size");
    if (size > 0)
        if (long r = file->ReadBlock(stream.GetBlock()->m_pData, size))
            return Failed(r, u"Error reading " + what + u" data block.");
    if (size == 0 || stream.Rewind())
    {
        ReportError(23, u"Error rewinding " + what + u" data block.");
        return 17;
    }
    const gCString typeMessage = u"Error reading " + what + u" data chunk type.";
    int32_t tag = 0;
    if (long r = stream.ReadInt32(tag))
        return Failed(r, typeMessage);
    while (stream.GetFilePos() < stream.Length())
    {
        if (long r = parse(uint32_t(tag), &stream))
        {
            ReportError(23, u"Error parsing " + what + u" data chunk type.");
            return r;
        }
        if (stream.GetFilePos() >= stream.Length())
            break;
        if (long r = stream.ReadInt32(tag))
            return Failed(r, typeMessage);
    }
    return 0;
}

// A new widget of the class loaded from its resource by id or name; null,
// and nothing left behind, when it cannot be made or loaded.
template <class TWidget, class Key> TWidget* NewFromRes(const Key& key, gCFile* file, gCResourceIndex* index)
{
    std::unique_ptr<TWidget> widget(new TWidget);
    if (!widget || widget->GetFromRes(key, file, index))
        return nullptr;
    return widget.release();
}

// The payload readers: the value, or the read's code after the message.
inline long ReadInt(gCMemFile* stream, int32_t& value, const char16_t* message)
{
    if (long r = stream->ReadInt32(value))
        return Failed(r, gCString(message));
    return 0;
}

inline long ReadReal(gCMemFile* stream, float& value, const char16_t* message)
{
    if (long r = stream->ReadReal(value))
        return Failed(r, gCString(message));
    return 0;
}

// A string of a chunk: the stored text ends with one unit before its zero
// that is not part of the value.
inline long ReadText(gCMemFile* stream, gCString& text, const char16_t* message)
{
    gCString read;
    if (long r = stream->ReadString(read))
        return Failed(r, gCString(message));
    if (read.GetLength() > 0)
        read.RemoveChar(read.GetLength() - 1, 1);
    text = read;
    return 0;
}
} // namespace widgetres
