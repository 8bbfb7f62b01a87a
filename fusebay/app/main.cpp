// Fusebay: the application, the link to the programmer (the simulated one unless Linkvane.ini or
// the command line chooses the real one), the forms in their order, and the message loop.

#include "fusebay/app/ui/fusebay_main.h"

int main(int argc, char** argv) { return fb::RunFusebay(argc, argv); }
