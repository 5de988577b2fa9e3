/*
 * Keeps the application object alive throughout the run, whose result becomes the exit code.
 */
#include "Application.h"
#include "StartUp.h"

int main(int argc, char **argv)
{
    Application app(argc, argv);
    return StartUp::run();
}
