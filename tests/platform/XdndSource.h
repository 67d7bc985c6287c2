#pragma once
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "XvfbServer.h"

// Files dropped from another X client, as a file manager drops them: the
// drag-and-drop protocol of X (version 5) spoken from a connection of the
// test's own. The source owns the drop selection, tells the window under the
// point what it offers ("text/uri-list"), moves over it, drops, hands the
// file addresses over when the target asks for them and waits for the
// target to say it has finished. The target is a real program's window, so
// what arrives there is the toolkit's own drop event.
class CXdndSource
{
public:
    // What one drop came to, for the test to check and to tell on failure.
    struct SDrop
    {
        xcb_window_t target = XCB_WINDOW_NONE; // the drop-aware window under the point
        bool accepted = false;                 // its status said it would take the files
        bool asked = false;                    // it asked for the addresses
        bool finished = false;                 // it said it had finished
        bool taken = false;                    // ... and that it took the drop
        std::string trace;                     // each step, for a failure message
    };

    explicit CXdndSource(const std::string& display) : m_Connection(ConnectToX(display))
    {
        xcb_connection_t* c = m_Connection.get();
        if (xcb_connection_has_error(c))
            return;
        m_Root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        m_Window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_Window, m_Root, -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_flush(c);
    }
    ~CXdndSource()
    {
        if (m_Window != XCB_WINDOW_NONE && !xcb_connection_has_error(m_Connection.get()))
        {
            xcb_destroy_window(m_Connection.get(), m_Window);
            xcb_flush(m_Connection.get());
        }
    }
    CXdndSource(const CXdndSource&) = delete;
    CXdndSource& operator=(const CXdndSource&) = delete;

    // Drops the files at the point of the screen, as a drag that enters
    // there, moves once and is let go once the target says it will take
    // them. The target's answers are waited for up to the patience; a drop
    // the target refuses is taken back (leave) and never let go.
    SDrop Drop(int x, int y, const std::vector<std::filesystem::path>& files,
               int milliSeconds = kXvfbPatienceMs)
    {
        SDrop drop;
        xcb_connection_t* c = m_Connection.get();
        if (xcb_connection_has_error(c) || m_Window == XCB_WINDOW_NONE)
        {
            drop.trace = "no connection";
            return drop;
        }
        const xcb_atom_t selection = Atom("XdndSelection"), uriList = Atom("text/uri-list");
        uint32_t version = 0;
        drop.target = AwareWindowAt(x, y, version);
        if (drop.target == XCB_WINDOW_NONE)
        {
            drop.trace = "no drop-aware window at the point";
            return drop;
        }
        // The protocol spoken is the lower of both sides' versions, and at
        // least the one that has the finished message.
        if (version < 2)
        {
            drop.trace = "the target speaks version " + std::to_string(version);
            return drop;
        }
        version = std::min<uint32_t>(version, kVersion);
        m_sUris.clear();
        for (const std::filesystem::path& file : files)
            m_sUris += "file://" + Escaped(std::filesystem::absolute(file).string()) + "\r\n";

        xcb_set_selection_owner(c, m_Window, selection, XCB_CURRENT_TIME);
        Send(drop.target, "XdndEnter", {m_Window, version << 24, uriList, XCB_ATOM_NONE, XCB_ATOM_NONE});
        Send(drop.target, "XdndPosition",
             {m_Window, 0, (uint32_t(x) << 16) | (uint32_t(y) & 0xFFFF), XCB_CURRENT_TIME, Atom("XdndActionCopy")});
        drop.trace = "enter, position";

        bool answered = false, dropped = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliSeconds);
        while (!drop.finished && std::chrono::steady_clock::now() < end)
        {
            xcb_generic_event_t* event = xcb_poll_for_event(c);
            if (!event)
            {
                if (xcb_connection_has_error(c))
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            const uint8_t type = event->response_type & 0x7F;
            if (type == XCB_SELECTION_REQUEST)
            {
                drop.asked = true;
                drop.trace += ", asked";
                Answer(*reinterpret_cast<xcb_selection_request_event_t*>(event), uriList);
            }
            else if (type == XCB_CLIENT_MESSAGE)
            {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (message->type == Atom("XdndStatus") && !answered)
                {
                    answered = true;
                    drop.accepted = (message->data.data32[1] & 1) != 0;
                    drop.trace += drop.accepted ? ", status: accepts" : ", status: refuses";
                    if (drop.accepted)
                    {
                        Send(drop.target, "XdndDrop", {m_Window, 0, XCB_CURRENT_TIME, 0, 0});
                        drop.trace += ", drop";
                        dropped = true;
                    }
                    else
                    {
                        Send(drop.target, "XdndLeave", {m_Window, 0, 0, 0, 0});
                        free(event);
                        break;
                    }
                }
                else if (message->type == Atom("XdndFinished") && dropped)
                {
                    drop.finished = true;
                    // Before version 5 a finished drop says nothing of its fate.
                    drop.taken = version < 5 || (message->data.data32[1] & 1) != 0;
                    drop.trace += drop.taken ? ", finished: taken" : ", finished: not taken";
                }
            }
            free(event);
        }
        if (!answered)
        {
            Send(drop.target, "XdndLeave", {m_Window, 0, 0, 0, 0});
            drop.trace += ", no status in time";
        }
        else if (dropped && !drop.finished)
            drop.trace += ", not finished in time";
        return drop;
    }

private:
    static constexpr uint32_t kVersion = 5;

    xcb_atom_t Atom(const char* name) const
    {
        xcb_connection_t* c = m_Connection.get();
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return atom;
    }

    // The window's drop-aware version; 0 when it is not drop-aware.
    uint32_t AwareVersion(xcb_window_t window) const
    {
        xcb_connection_t* c = m_Connection.get();
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, Atom("XdndAware"), XCB_ATOM_ATOM, 0, 1), nullptr);
        uint32_t version = 0;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
            std::memcpy(&version, xcb_get_property_value(reply), 4);
        free(reply);
        return version;
    }

    // The outermost drop-aware window at the point of the screen, walking
    // down from the root through the windows stacked topmost there, as a
    // drag source looks for its target; none when no window there is.
    xcb_window_t AwareWindowAt(int x, int y, uint32_t& version) const
    {
        xcb_connection_t* c = m_Connection.get();
        xcb_window_t window = m_Root;
        for (int depth = 0; depth < 16; ++depth)
        {
            xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
                c, xcb_translate_coordinates(c, m_Root, window, int16_t(x), int16_t(y)), nullptr);
            const xcb_window_t child = reply ? reply->child : xcb_window_t(XCB_WINDOW_NONE);
            free(reply);
            if (child == XCB_WINDOW_NONE)
                return XCB_WINDOW_NONE;
            if ((version = AwareVersion(child)) != 0)
                return child;
            window = child;
        }
        return XCB_WINDOW_NONE;
    }

    void Send(xcb_window_t target, const char* type, std::initializer_list<uint32_t> data) const
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = target;
        message.type = Atom(type);
        int k = 0;
        for (uint32_t word : data)
            message.data.data32[k++] = word;
        xcb_send_event(m_Connection.get(), 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(m_Connection.get());
    }

    // Hands the addresses to whoever asks for them as a list of addresses;
    // any other form is refused (no property).
    void Answer(const xcb_selection_request_event_t& request, xcb_atom_t uriList) const
    {
        xcb_connection_t* c = m_Connection.get();
        const xcb_atom_t property = request.property != XCB_ATOM_NONE ? request.property : request.target;
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = XCB_ATOM_NONE;
        if (request.target == uriList)
        {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, uriList, 8,
                                uint32_t(m_sUris.size()), m_sUris.data());
            notify.property = property;
        }
        xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
        xcb_flush(c);
    }

    // A path as an address's path: every byte but the unreserved ones and
    // the slashes written as %XX.
    static std::string Escaped(const std::string& path)
    {
        static const char digits[] = "0123456789ABCDEF";
        std::string out;
        for (unsigned char b : path)
        {
            if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
                b == '_' || b == '~' || b == '/')
                out += char(b);
            else
            {
                out += '%';
                out += digits[b >> 4];
                out += digits[b & 15];
            }
        }
        return out;
    }

    XcbConnection m_Connection;
    xcb_window_t m_Root = XCB_WINDOW_NONE;
    xcb_window_t m_Window = XCB_WINDOW_NONE;
    std::string m_sUris;
};
