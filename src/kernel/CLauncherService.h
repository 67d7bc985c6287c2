#pragma once

class gCString;

// The platform's launcher: hands a web address, a document or a folder to
// the user's default handler (the browser, the document's application, the
// file browser). Current() never answers null: until a platform service is
// installed it is a built-in headless one (CHeadlessLauncherService) that
// opens nothing and records what it was asked. The installed service must
// outlive its use; Install(nullptr) goes back to the built-in one. The file
// services may ask from worker threads: a service answers from any thread.
class CLauncherService
{
public:
    virtual ~CLauncherService();

    // Opens a URL (checked by the caller) with the handler of its scheme; 0,
    // or 9 when it cannot be opened.
    virtual long OpenURL(const gCString& url) = 0;
    // Opens an existing item by its full path: a document in its
    // application, a folder in the file browser. 0, or 9 when it cannot be
    // opened.
    virtual long OpenPath(const gCString& path) = 0;

    static CLauncherService* Current();
    // Answers the service that was installed before.
    static CLauncherService* Install(CLauncherService* service);
};
