// Fixture for the harness self-test: shows one message box with the command
// line as its text and exits with 7 when OK was pressed.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR cmd, int) {
  return MessageBoxA(nullptr, cmd, "Harness Box", MB_OKCANCEL) == IDOK ? 7 : 3;
}
