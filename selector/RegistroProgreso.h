#pragma once

#include "nuvex/catalogo/EntradaRegistro.h"
#include "selector/FilaLog.h"

#include <QDateTime>
#include <QString>

namespace archpick {

// What the progress-log control shows above and below its list: the seven
// value labels and the two bars. The counters live only in their label texts,
// so a host that writes "7" into a counter sees the next entry of that kind
// make it "8". Entries are only read, never kept: each one updates the
// counters and the state line and comes back as the row the list shows.
class RegistroProgreso
{
public:
    // Every value label shows "-", both bars 0.
    RegistroProgreso();

    // Counts the entry by its type flags, puts its text in the state line
    // and answers its row. Flags are tested in a fixed order (error, warning,
    // information, completed item); every match counts, the last one gives
    // the row its icon and word. Flags 2 and 4 alone give an empty word.
    FilaLog EntradaLog(const nuvex::EntradaRegistro &entrada);

    void SetNumAvisos(const QString &texto) { m_avisos = texto; }
    void SetNumErrores(const QString &texto) { m_errores = texto; }
    void SetArchivosProcesados(const QString &texto) { m_procesados = texto; }
    void SetDescripcion(const QString &texto) { m_descripcion = texto; }
    void SetEstado(const QString &texto) { m_estado = texto; }

    // The label shows the value rounded to a whole number, halves to even,
    // unclamped; the bar shows the rounded value held at 100. A value that
    // rounds below 0 leaves the bar where it was. The caller's value is never
    // changed, and a value that is not a number changes nothing.
    void SetPorcenActual(double valor);
    void SetPorcenTotal(double valor);

    QString Descripcion() const { return m_descripcion; }
    QString Estado() const { return m_estado; }
    QString ArchivosProcesados() const { return m_procesados; }
    QString NumErrores() const { return m_errores; }
    QString NumAvisos() const { return m_avisos; }
    QString PorcenActual() const { return m_porcenActual; }
    QString PorcenTotal() const { return m_porcenTotal; }
    int BarraActual() const { return m_barraActual; }
    int BarraTotal() const { return m_barraTotal; }

    // The counter text that follows `texto`: the number at its beginning
    // (leading blanks skipped, 0 when there is none) plus one, as plain
    // decimal text.
    static QString Incrementar(const QString &texto);
    // A whole number, halves to the even neighbour (2.5 gives 2, 3.5 gives 4).
    static double RedondearPar(double valor);
    // The moment as the list writes it: the short date and the long time in
    // local time ("dd/MM/yyyy HH:mm:ss"); "" for an entry with no moment.
    static QString FechaGeneral(const QDateTime &momento);

private:
    static void AplicarPorcentaje(double valor, QString &etiqueta, int &barra);

    QString m_descripcion;
    QString m_estado;
    QString m_procesados;
    QString m_errores;
    QString m_avisos;
    QString m_porcenActual;
    QString m_porcenTotal;
    int m_barraActual = 0;
    int m_barraTotal = 0;
};

} // namespace archpick
