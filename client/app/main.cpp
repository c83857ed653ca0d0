/*
 * Hands the whole run to ComposicionBqz::Main and returns its exit code.
 */
#include "client/app/ComposicionBqz.h"

int main(int argc, char **argv)
{
    return ComposicionBqz::Main(argc, argv);
}
