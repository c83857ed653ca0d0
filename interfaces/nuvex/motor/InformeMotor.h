#pragma once

#include "nuvex/catalogo/EntradaRegistro.h"
#include "nuvex/motor/PuenteLlamante.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>

namespace nuvex {

// What a run of the engine tells while it works: every entry and percentage
// goes to the caller as a progress event (on the caller's thread, through the
// bridge), and the entries that matter afterwards (start, problems, end, and
// the first of the completed files) also go to the run's log record. Counts
// the errors and warnings, and stops the job where it asks whether to go on
// (between files and pieces) when the run was cancelled or the caller holds
// the job in an event.
class InformeMotor
{
public:
    // Entry type flags.
    static constexpr quint8 TipoInformacion = 1;
    static constexpr quint8 TipoActual = 2;
    static constexpr quint8 TipoTotal = 4;
    static constexpr quint8 TipoAviso = 8;
    static constexpr quint8 TipoError = 16;
    static constexpr quint8 TipoCompletado = 128;

    // The log keeps at most this many entries of each kind.
    static constexpr int MaximoCompletadosEnLog = 1000;
    static constexpr int MaximoProblemasEnLog = 5000;

    // Thrown by Seguir when the run was cancelled.
    struct Cancelacion
    {
    };

    using Emisor = std::function<void(const EntradaRegistroPtr &entrada, double porcen)>;

    // `alCancelar` is run on the caller's thread once the job stopped after a
    // cancel (CancelacionHecha).
    InformeMotor(PuenteLlamante &puente, Emisor emisor, const std::atomic<bool> &cancelar,
        std::function<void()> alCancelar = {});

    void Entrada(quint8 tipo, const QString &texto);
    void Error(const QString &texto) { Entrada(TipoError, texto); }
    void Aviso(const QString &texto) { Entrada(TipoAviso, texto); }
    void Info(const QString &texto) { Entrada(TipoInformacion, texto); }
    void Completo(const QString &texto) { Entrada(TipoCompletado, texto); }
    // Percentages 0..100, sent in hundredths at most; only a change of the
    // whole number is sent (and always 100).
    void Actual(double porcentaje);
    void Total(double porcentaje);
    // The total of a run of `archivos` files and `totalBytes` bytes, `hechos`
    // of them done and `bytesHechos` bytes moved: each file weighs as much as
    // a few bytes besides its own (a file is done, recorded or in its place,
    // some time after its bytes are moved, and an empty file has none), and
    // it reaches 100 only once the last file is done.
    void TotalPorHecho(qint64 bytesHechos, qint64 totalBytes, qint64 hechos, qint64 archivos);

    bool Cancelado() const { return m_cancelar.load(); }
    // Between files and pieces: waits while the caller holds the job and
    // throws Cancelacion once the run was cancelled.
    void Seguir();
    // The job has stopped after a cancel: the caller is told.
    void CancelacionHecha();

    int Errores() const { return m_errores; }
    int Avisos() const { return m_avisos; }
    // The entries kept for the run's log, in order.
    const QList<EntradaRegistroPtr> &EntradasLog() const { return m_log; }
    // Entries left out of the log (beyond the limits above).
    int Omitidas() const { return m_omitidos; }
    // The level digit of the run's record: 3 with errors, 2 with warnings
    // or when cancelled, else 1.
    QString Nivel(bool cancelado) const;
    // The run's record (code, description, the account's user, this
    // computer, now) with the entries kept for the log, in its text form.
    QString TextoRegistro(const QString &codigo, const QString &descripcion, const QString &usuario) const;

private:
    void Porcentaje(quint8 bandera, double porcentaje, int *ultimo);
    // The moment of an entry: local wall-clock time, with the zone's offset
    // looked up once a minute (a full local-time conversion per entry costs
    // more than the rest of the entry).
    QDateTime Ahora();

    PuenteLlamante &m_puente;
    Emisor m_emisor;
    const std::atomic<bool> &m_cancelar;
    std::function<void()> m_alCancelar;
    int m_errores = 0;
    int m_avisos = 0;
    int m_completadosEnLog = 0;
    int m_problemasEnLog = 0;
    int m_omitidos = 0;
    int m_ultimoActual = -1;
    int m_ultimoTotal = -1;
    QList<EntradaRegistroPtr> m_log;
    qint64 m_desfaseHasta = 0;
    int m_desfase = 0;
};

} // namespace nuvex
