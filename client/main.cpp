#include "client/core/MainMod.h"
#include "server/ServicioLocal.h"

int main(int argc, char **argv)
{
    // The endpoint `local` of master.ini is the service embedded in bqz.
    servicio::ServicioLocal::Instalar();
    return MainMod::Main(argc, argv);
}
