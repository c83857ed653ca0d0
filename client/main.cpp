#include "client/core/MainMod.h"
#include "client/workspace/frm_Principal.h"

int main(int argc, char **argv)
{
    return MainMod::Main(argc, argv, [] { return std::unique_ptr<QWidget>(frm_Principal::Abrir().release()); });
}
