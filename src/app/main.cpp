#include "CApp.h"
#include "CQtStartup.h"

int main(int argc, char** argv)
{
    // The Qt application comes first: nothing touches Qt before it exists.
    CQtStartup startup(argc, argv);
    CApp app;
    return startup.Exec();
}
