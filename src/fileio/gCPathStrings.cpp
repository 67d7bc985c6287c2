/*
 * Path texts are worked on as UTF-16 strings and handed back as gCString. The calls that take a
 * path apart first map its separators to '/' and then share the same helpers for the last
 * component, the extension and the component list, so they agree on where a component ends. The
 * calls that build or shorten a path skip that mapping. Nothing is kept between calls.
 */
#include "gCPathStrings.h"

#include <string>

namespace
{
using Text = std::u16string;

Text ToText(const gCString& s)
{
    return Text(s.c_str(), size_t(s.GetLength()));
}

gCString ToString(const Text& t)
{
    return gCString(t.c_str());
}

// Replaces unit for unit, so the length stays the same and later cuts by count remain right.
// C:\Data\a.png becomes C//Data/a.png, whose doubled separator makes no component.
Text Separators(const gCString& s)
{
    Text t = ToText(s);
    for (char16_t& c : t)
        if (c == u'\\' || c == u':')
            c = u'/';
    return t;
}

bool AllSlashes(const Text& t)
{
    return !t.empty() && t.find_first_not_of(u'/') == Text::npos;
}

// The text without its separators at the end, unless it is nothing else.
Text WithoutTrailingSlashes(const Text& t)
{
    if (AllSlashes(t))
        return t;
    const size_t end = t.find_last_not_of(u'/');
    return end == Text::npos ? t : t.substr(0, end + 1);
}

Text LastComponent(const Text& t)
{
    if (t.empty())
        return t;
    if (AllSlashes(t))
        return u"/";
    const Text body = WithoutTrailingSlashes(t);
    const size_t slash = body.rfind(u'/');
    return slash == Text::npos ? body : body.substr(slash + 1);
}

Text Extension(const Text& t)
{
    const Text last = LastComponent(t);
    if (last == u"/")
        return Text();
    const size_t dot = last.rfind(u'.');
    // A dot in front belongs to the name. A dot at the end yields an empty extension too, so
    // NameFromString leaves "a." as it is.
    if (dot == Text::npos || dot == 0)
        return Text();
    return last.substr(dot + 1);
}

// 0, or 5 out of memory with the components before it appended.
long Components(const Text& t, gCArray<gCString>& out)
{
    if (t.empty())
        return 0;
    if (t[0] == u'/')
        if (long r = out.Add(gCString(u"/")))
            return r;
    size_t k = 0;
    while (k < t.size())
    {
        const size_t slash = t.find(u'/', k);
        const size_t end = slash == Text::npos ? t.size() : slash;
        if (end > k)
            if (long r = out.Add(ToString(t.substr(k, end - k))))
                return r;
        k = end + 1;
    }
    // A separator at the end is listed as a component of its own: /a/ gives "/", "a", "/", while
    // // gives a single "/".
    if (t.size() > 1 && t.back() == u'/' && !AllSlashes(t))
        return out.Add(gCString(u"/"));
    return 0;
}

Text DropFromEnd(const Text& t, size_t n)
{
    // Tested first, because the unsigned subtraction would wrap when n exceeds the size.
    return n >= t.size() ? Text() : t.substr(0, t.size() - n);
}

Text DropFromStart(const Text& t, size_t n)
{
    return n >= t.size() ? Text() : t.substr(n);
}

// Doubled separators become one and a separator at the end goes, as path
// joining does.
Text Standardise(const Text& t)
{
    Text out;
    out.reserve(t.size());
    for (char16_t c : t)
        if (!(c == u'/' && !out.empty() && out.back() == u'/'))
            out += c;
    if (out.size() > 1 && out.back() == u'/')
        out.pop_back();
    return out;
}

Text AppendComponent(const Text& path, const Text& component)
{
    // No separator is put in front here, as it would turn a relative path into one from the root.
    if (path.empty())
        return Standardise(component);
    return Standardise(path + u"/" + component);
}

Text DeleteLastComponent(const Text& path)
{
    if (path.empty())
        return path;
    if (AllSlashes(path))
        return u"/";
    const Text body = WithoutTrailingSlashes(path);
    const size_t slash = body.rfind(u'/');
    if (slash == Text::npos)
        return Text();
    if (slash == 0)
        return u"/";
    const Text head = body.substr(0, slash);
    // For //a the head is "/", which has to stay; for a//b it is "a/", which is trimmed to "a".
    return AllSlashes(head) ? Text(u"/") : WithoutTrailingSlashes(head);
}
} // namespace

gCString NameFromStringWithExtension(gCString text)
{
    return ToString(LastComponent(Separators(text)));
}

gCString ExtensionFromString(gCString text)
{
    const Text e = Extension(Separators(text));
    if (e.empty())
        return gCString();
    return ToString(e[0] == u'.' ? e : u"." + e);
}

gCString NameFromString(gCString text)
{
    const Text t = Separators(text);
    if (t.empty())
        return gCString();
    const Text name = LastComponent(t);
    const Text e = Extension(name);
    // One unit more than the extension takes its dot along: a.tar.gz loses three units and gives
    // a.tar.
    return ToString(e.empty() ? name : DropFromEnd(name, e.size() + 1));
}

gCString PathFromString(gCString text)
{
    // Separators at the end belong to the last component, so they go with it
    // and the component before it stays whole.
    const Text t = WithoutTrailingSlashes(Separators(text));
    return ToString(DropFromEnd(t, LastComponent(t).size()));
}

long PathComponentsFromString(gCString text, gCArray<gCString>* components)
{
    if (!components)
        return 6;
    return Components(Separators(text), *components);
}

gCString VolumeFromString(gCString text)
{
    const Text t = Separators(text);
    if (t.empty())
        return gCString();
    gCArray<gCString> parts;
    // Running out of memory gives the same empty text as an empty path, so a caller cannot tell
    // the two apart.
    if (Components(t, parts))
        return gCString();
    return parts.IsEmpty() ? gCString() : parts[0];
}

gCString PathFromStringNoVolume(gCString text)
{
    const Text t = Separators(text);
    if (t.empty())
        return gCString();
    gCArray<gCString> parts;
    if (Components(t, parts))
        return gCString();
    // The volume's length is cut from the front of the text itself: Disk:Folder:a.png leaves
    // /Folder/a.png, and dropping the five units of a.png at the end gives /Folder/.
    const size_t volume = parts.IsEmpty() ? 0 : size_t(parts[0].GetLength());
    Text rest = DropFromStart(t, volume);
    // Separators at the end are not counted in the last component's size, so they must go first.
    // Otherwise Disk:Folder: would lose six units of /Folder/ and give /F.
    if (!AllSlashes(t))
        rest = WithoutTrailingSlashes(rest);
    if (AllSlashes(rest) && !AllSlashes(t))
        rest.clear();
    return ToString(DropFromEnd(rest, LastComponent(t).size()));
}

gCString MakeMacPathFromComponents(gCString volume, gCString folder, gCString name,
                                   gCString extension)
{
    Text result = ToText(volume);
    if (result.empty() || result.back() != u'/')
        result += u'/';
    const Text f = ToText(folder);
    // One leading '/' is dropped because the result already ends in one: Disk, /Folder, a and png
    // give Disk/Folder/a.png.
    result += !f.empty() && f[0] == u'/' ? f.substr(1) : f;
    if (result.empty() || result.back() != u'/')
        result += u'/';
    const Text n = ToText(name);
    result += !n.empty() && n[0] == u'/' ? n.substr(1) : n;
    const Text e = ToText(extension);
    if (!e.empty())
    {
        if (e[0] != u'.' && (result.empty() || result.back() != u'.'))
            result += u'.';
        result += e;
    }
    return ToString(result);
}

gCString AddComponentToPath(gCString component, gCString path)
{
    if (component.IsEmpty())
        return path;
    // Doubled separators are collapsed throughout the path, not just at the join.
    return ToString(AppendComponent(ToText(path), ToText(component)));
}

gCString RemoveLastComponentFromPath(gCString path)
{
    return ToString(DeleteLastComponent(ToText(path)));
}
