#include "client/core/MainMod.h"

int main(int argc, char **argv)
{
    return MainMod::Main(argc, argv);
}
