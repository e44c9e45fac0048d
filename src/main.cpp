/*
 * Hands the arguments to the application's entry point and returns its exit code.
 */
#include "workspace/app/TaveloApp.h"

int main(int argc, char** argv)
{
    return TaveloApp::main(argc, argv);
}
