#pragma once

#include "nuvex/aplicaciones/PlantillaAplicacion.h"
#include "nuvex/canal/ClientePeticiones.h"

#include <QString>

#include <memory>

namespace nuvex {

// Finds the template of an application in the templates folder
// (RutaPlantillas): every "*.json" file there holds one template.
//
// Template file (UTF-8 JSON, at most 1 MiB):
//
//   {
//     "formato": 1,
//     "nombre": "Contabilidad",              // the application's display name
//     "recursos": [                          // in the order they are shown
//       {
//         "nombre": "datos",                 // unique in the template; no "@", no "/"
//         "descripcion": "Bases de datos",   // text of the node and the row
//         "carpeta": "{datos}/empresas",     // see RecursoPlantilla
//         "icono": "database.ico",           // optional, default ""
//         "mostrar_si_no_existe": false,     // optional, default false
//         "profundidad": 0,                  // optional, 0 to 255, default 0
//         "lista_documentos": false,         // optional, default false
//         "incluir": ["*.dat"],              // optional wildcards, default: every file
//         "excluir": ["*.lck"]               // optional wildcards, default: none
//       }
//     ]
//   }
//
// "formato" may be left out (1); other numbers are refused. The folder
// pattern is relative (below the data folder) or begins with "{datos}" or
// "{programa}", and never holds a ".." part. Keys not listed are ignored.
//
// Plantilla answers a new template object on every call, so binding its
// resources to one application never touches another caller's. It raises
// nuvex::Error when no template carries the name (PlantillaInexistente),
// when two files carry it (ClaveDuplicada), and when the template of that name
// or, with no template of that name found, some file of the folder is damaged
// (PlantillaDanada: the description names the file and what is wrong).
class GestorPlantillas
{
public:
    QString RutaPlantillas() const { return m_rutaPlantillas; }
    void setRutaPlantillas(const QString &valor) { m_rutaPlantillas = valor; }
    // Kept for the catalogue that owns the manager; templates are read from
    // the folder only.
    ClientePeticionesPtr Cliente() const { return m_cliente; }
    void setCliente(const ClientePeticionesPtr &valor) { m_cliente = valor; }

    // The template whose "nombre" is exactly `nombre`. The flag and the text
    // are accepted for the callers' sake and change nothing.
    PlantillaAplicacionPtr Plantilla(const QString &nombre, bool = true, const QString & = QString()) const;

    // Reads one template file; raises PlantillaDanada when it is damaged.
    static PlantillaAplicacionPtr LeerArchivo(const QString &ruta);

private:
    QString m_rutaPlantillas;
    ClientePeticionesPtr m_cliente;
};

using GestorPlantillasPtr = std::shared_ptr<GestorPlantillas>;

} // namespace nuvex
