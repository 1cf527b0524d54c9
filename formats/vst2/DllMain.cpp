// Windows tells a DLL of every process and thread attach and detach; the
// module has nothing to set up or tear down, so every notification succeeds.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
