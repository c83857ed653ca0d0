#pragma once

#include "nuvex/catalogo/CatalogoCopia.h"
#include "nuvex/motor/DatosArchivo.h"
#include "nuvex/motor/InformeMotor.h"

#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace nuvex {

class AplicacionesIntegradas;

// The walk of a backup: the files the catalogue's selection takes now (the
// links and FIFOs too, and the data items of applications) and the folders
// it walks, each once and in path order, what the file system says of each
// (as the folder's reading said it, so each file is asked for once), and what the walk left out,
// to be told once it is over. Runs on a thread of its own while the service
// answers; it reports on the run's entries only what the catalogue itself
// lacks (a missing root folder, a database that cannot be copied here).
class RecorridoCopia
{
public:
    struct Archivo
    {
        QString ruta; // catalogue path
        QString disco;
        qint64 tamano = 0;
    };
    // A folder the walk went through, with what the file system said of it.
    struct Carpeta
    {
        QString ruta; // catalogue path
        unsigned modo = 0; // permission bits
        qint64 instanteNs = 0;
        QString disco; // its path on disk
    };
    struct Omision
    {
        QString ruta;
        QString motivo;
        bool grave = false; // an error; else a warning
    };

    RecorridoCopia(
        CatalogoCopiaPtr catalogo, std::shared_ptr<AplicacionesIntegradas> aplicaciones, InformeMotor &informe);

    // Raises InformeMotor::Cancelacion when the run is cancelled.
    void Recorrer();

    QList<Archivo> archivos;
    QList<Carpeta> carpetas; // in path order, each once
    QList<CatalogoCopia::EntradaEfectiva> raices;
    QList<Omision> omisiones;
    // By the index of `archivos`: the state of each, and the errno when it could not be read.
    std::vector<DatosArchivo> previos;
    std::vector<int> errores;

private:
    void Resolver();
    // In path order, each path once (the first that named it).
    void Ordenar();
    void ConsultarTodos();
    void AnadirCarpeta(const QString &ruta, const QString &disco, QSet<QString> *vistas);

    // By the index of `archivos`: what the walk read of the file on disk,
    // when it read it (the files an entry names are asked for afterwards).
    std::vector<std::optional<DatosArchivo>> m_leidos;

    CatalogoCopiaPtr m_catalogo;
    std::shared_ptr<AplicacionesIntegradas> m_aplicaciones;
    InformeMotor &m_informe;
};

} // namespace nuvex

Q_DECLARE_TYPEINFO(nuvex::RecorridoCopia::Archivo, Q_RELOCATABLE_TYPE);
