// tessaly: the program.
#include "app/TessalyApp.h"

CTessalyApp theApp;

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
