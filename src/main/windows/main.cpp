// The Windows process entry: a GUI-subsystem program without a console.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "main/launch.h"

namespace {

// Lines on standard error reach whoever started the program only when it
// redirected the stream; the C runtime then holds it as descriptor 2. Write
// line feeds as they are (no carriage return). With no stream at all the
// runtime drops what is written, without an error of its own.
void PrepareStandardError() {
  HANDLE stream = GetStdHandle(STD_ERROR_HANDLE);
  if (stream == nullptr || stream == INVALID_HANDLE_VALUE || GetFileType(stream) == FILE_TYPE_UNKNOWN) return;
  _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  PrepareStandardError();
  return velmora::Launch();
}
