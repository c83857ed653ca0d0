#pragma once

#include "nuvex/motor/EscritoresRestauracion.h"
#include "nuvex/motor/EscrituraParalela.h"
#include "nuvex/motor/OpcionesRestauracion.h"
#include "nuvex/motor/PlanArchivo.h"
#include "nuvex/motor/TurnoPiezas.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace nuvex {

class CuentaRestauracion;
class DestinoRestauracion;
class PlanificadorRestauracion;

// The writing side of a restore: the bytes of each piece into the file (or,
// for a difference, into the full version and the difference beside it),
// the checks of a whole file against its recorded size and content hash,
// and the file put in its place with its mode and moment. A file that is
// one piece goes whole to one of `EscritoresRestauracion`'s threads; the
// pieces of large files are written by `EscrituraParalela`; the rest on the
// restore's own thread, which alone calls this class.
class ColocacionRestauracion
{
public:
    ColocacionRestauracion(const DestinoRestauracion &destino, PlanificadorRestauracion &planificador,
        CuentaRestauracion &cuenta, OpcionesRestauracionPtr opciones, QString rutaTmp,
        EscritoresRestauracion::Obtener obtener);
    // Waits for the writes handed out.
    ~ColocacionRestauracion();
    ColocacionRestauracion(const ColocacionRestauracion &) = delete;
    ColocacionRestauracion &operator=(const ColocacionRestauracion &) = delete;

    // Write `e` of data `datos` (its section digest `seccion`, when the
    // worker made it for that piece); the file is finished once it has had
    // all its writes.
    void Escribir(const TurnoPiezas::Escritura &e, const QByteArray &datos, const QByteArray *seccion);
    // Hands a small file that is all of one piece to a writer, piece and
    // all, when nothing else waits for that piece (`conocida`: the stage
    // has it or brings it back).
    bool EntregarEntero(const TurnoPiezas::Escritura &e, bool conocida);
    // Finishes a file once every write is queued and done.
    void Revisar(PlanArchivo *plan);
    // Reports the files the writers finished, waiting for all of them or
    // not. A lost service stops the run (ComunTrabajos::FalloFatal).
    void RecogerEscritos(bool esperar);
    // Wakes a writer for the work queued: before this thread waits.
    void Avisar();
    // Waits for every write of the large files.
    void EsperarTodas();

private:
    void Finalizar(PlanArchivo *plan);
    void FinalizarEspecial(PlanArchivo *plan);
    void Diferencia(PlanArchivo *plan);
    void ComprobarDatos(PlanArchivo *plan);
    // Reports a file that failed (true) or does nothing.
    bool Fallido(PlanArchivo *plan);
    // Reports the file put in its place, or why it could not be.
    void Concluir(PlanArchivo *plan, bool colocado, const QString &motivo);
    void Atributos(const PlanArchivo *plan, std::optional<unsigned> *modo, std::optional<qint64> *instante) const;
    void Delegar(PlanArchivo *plan, EscritoresRestauracion::Trabajo &&t);

    PlanificadorRestauracion &m_planificador;
    CuentaRestauracion &m_cuenta;
    OpcionesRestauracionPtr m_opciones;
    QString m_rutaTmp;
    std::unique_ptr<EscritoresRestauracion> m_escritores;
    std::unique_ptr<EscrituraParalela> m_escritura;
};

} // namespace nuvex
