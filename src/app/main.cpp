#include "CQtStartup.h"

int main(int argc, char** argv)
{
    return CQtStartup::Run(argc, argv);
}
