#include "client/core/MainMod.h"
#include "client/setup/VentanasPreparacion.h"
#include "client/workspace/frmDelete.h"
#include "client/workspace/frm_Principal.h"
#include "server/ServicioLocal.h"

int main(int argc, char **argv)
{
    // The endpoint `local` of master.ini is the service embedded in bqz.
    servicio::ServicioLocal::Instalar();
    VentanasPreparacion::Registrar();
    frmDelete::Registrar();
    return MainMod::Main(argc, argv, [] { return std::unique_ptr<QWidget>(frm_Principal::Abrir().release()); });
}
