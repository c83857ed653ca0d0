// Writes the empty bqz.mdb template at the given path when no file is there.
// An existing file keeps every row: the build's program folder may be an
// installation's data folder, whose database must survive a rebuild; only a
// file of an earlier template gets the current tables.
#include "dao/Database.h"
#include "dao/EsquemaBqz.h"

#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "uso: %s <ruta de bqz.mdb>\n", argc > 0 ? argv[0] : "salvix-plantilla-bd");
        return 2;
    }
    const QString ruta = QFile::decodeName(argv[1]);
    try {
        dao::Database::CrearPlantilla(ruta);
    } catch (const dao::ErrorDao &e) {
        if (e.Numero() == dao::ErrorDao::BaseDatosExiste) {
            try {
                dao::EsquemaBqz::Actualizar(*dao::Database::Abrir(ruta));
            } catch (const dao::ErrorDao &otro) {
                // Not ours to mend (it may not even be a database): kept as it is.
                std::fprintf(stderr, "%s\n", otro.what());
            }
            return 0;
        }
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
