// The process entry on Linux. The shell interprets no argument.
#include "main/launch.h"

int main() { return velmora::Launch(); }
