/*
 * Hands the command line to Launcher::run() and returns its result as the exit status.
 */
#include "launch/Launcher.h"

int main(int argc, char **argv)
{
    return Quillory::Launcher::run(argc, argv);
}
