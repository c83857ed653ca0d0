#pragma once

#include "dao/Database.h"
#include "nuvex/canal/ClientePeticiones.h"
#include "nuvex/catalogo/CatalogoCopia.h"
#include "nuvex/datos/CodecPiezas.h"
#include "nuvex/motor/InformeMotor.h"
#include "nuvex/motor/PeticionesMotor.h"
#include "nuvex/motor/PuenteLlamante.h"

#include <QString>

#include <functional>
#include <memory>

namespace nuvex {

class AplicacionesIntegradas;
class CacheArchivos;

// One backup run of a catalogue, on the engine's worker thread. The walk of
// the selection is RecorridoCopia's, the stream of pieces FlujoPiezas', the
// retention rules RetencionCopia's, the recording of new versions
// RegistroLotes', of unchanged files RegistroReferencias', the update of the
// file cache ActualizacionCache's.
//
// The selection is walked into files; each file is compared with its newest
// version on the service: unchanged (same size, modification and change
// moments, inode and key) it only names that version; otherwise it is
// copied whole or, with the
// differential method and a signature of its last full version in the cache,
// as a librsync difference against that version, unless the difference is
// not small enough, the file had too many differences already or the cipher
// key changed. Data is cut into pieces of at most 4 MiB (small files and
// small differences share pieces; a large file's pieces are its own, so an
// unchanged part of it is stored only once), each compressed and enciphered
// by a pool of workers and uploaded unless the account already has it. The
// files are recorded in the stored copy once their pieces are in, the copy is
// closed with its result and its log, and the retention rules are applied
// when the run ended without errors.
class TrabajoCopia
{
public:
    struct Parametros
    {
        CatalogoCopiaPtr catalogo;
        QString nombre;
        bool diferencial = false;
        qint16 porcentajeDiferencial = 0;
        qint32 copiasDiferenciales = 0;
        qint32 maximoCopias = 0;
        qint16 politicaRetencion = 1;
        qint16 copiasRetencion = 0;
        bool retencionBorradosSistema = false;
        bool retencionQuitadosGrupo = false;
        CodecPiezas::Algoritmo algoritmo = CodecPiezas::Algoritmo::Aes256Gcm;
        QString claveCifrado;
        QString rutaTmp;
        // The cache folder, where the account's salt is kept between runs.
        QString rutaCache;
        std::shared_ptr<CacheArchivos> cache; // none: no differential copies
        std::shared_ptr<AplicacionesIntegradas> aplicaciones;
        ClientePeticionesPtr cliente;
        int hilos = 0;
        // Run on the job's thread once the walk has examined every file and
        // before the first one is read: the moment a file swapped by someone
        // else must not fool the copy (the tests swap files there).
        std::function<void()> trasRecorrido;
    };
    struct Resultado
    {
        bool ok = false;
        bool cancelado = false;
        bool iniciada = false; // the stored copy was opened on the service
        PeticionesMotor::Cuota cuota;
        qint64 bytesEnviados = 0;
        qint64 idBackup = 0;
    };

    TrabajoCopia(Parametros parametros, PuenteLlamante &puente, InformeMotor &informe);
    ~TrabajoCopia();
    TrabajoCopia(const TrabajoCopia &) = delete;
    TrabajoCopia &operator=(const TrabajoCopia &) = delete;

    Resultado Ejecutar();

private:
    struct Estado;
    std::unique_ptr<Estado> d;
};

} // namespace nuvex
