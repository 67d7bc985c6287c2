// A hundred wake-ups a second and nothing else, for the given number of
// seconds: the floor under the cost of a program whose 0.01 s heartbeat
// wakes it as often (the program's own beat rests while nothing needs it).
// On a loaded or virtual machine a wake-up alone can cost far more than the
// work the heartbeat does; app_idle.sh measures this beside the program so
// that the two can be told apart.
#include <poll.h>

#include <chrono>
#include <cstdlib>

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end)
        (void)poll(nullptr, 0, 10);
    return 0;
}
