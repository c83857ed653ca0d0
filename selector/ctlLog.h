#pragma once

#include "nuvex/catalogo/EntradaRegistro.h"
#include "selector/RegistroProgreso.h"

#include <QWidget>

#include <vector>

class QFrame;
class QLabel;
class QProgressBar;
class QTableView;

namespace archpick {

class ModeloListaLog;

// The progress-log control of the operation monitors: a light-yellow header
// ("Picture1") with the description, the state line, three counters and the
// two percentages; the list of log entries ("ListView1", newest first, columns
// "Tipo", "Fecha y Hora", "Información"); and a panel ("pictProgressBars")
// with the current operation's bar ("ProgressBar2") above the total's
// ("ProgressBar1"). The host only writes to it: nothing is read back, no
// signal is raised, and entries are read and let go.
class ctlLog : public QWidget
{
    Q_OBJECT

public:
    explicit ctlLog(QWidget *parent = nullptr);
    ~ctlLog() override;

    // Adds the entry's row at the top and selects it, counts it by its type
    // flags and shows its text as the state line. A null entry adds nothing.
    void SetEntradaLog(const nuvex::EntradaRegistro &entrada);
    void SetEntradaLog(const nuvex::EntradaRegistroPtr &entrada);
    // The same for several entries in their order, the last one on top, the
    // list and the labels changed once for all of them.
    void SetEntradasLog(const std::vector<nuvex::EntradaRegistroPtr> &entradas);
    // Each text goes into its label as given.
    void SetNumAvisos(const QString &texto);
    void SetNumErrores(const QString &texto);
    void SetArchivosProcesados(const QString &texto);
    void SetDescripcion(const QString &texto);
    void SetEstado(const QString &texto);
    // The label beside "% Total:" / "% Actual:" shows the value rounded
    // (halves to even, unclamped); the bar shows it held at 100 and keeps its
    // place for a value below 0. The caller's value is taken as a copy.
    void SetPorcenTotal(double valor);
    void SetPorcenActual(double valor);

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void Colocar();
    void MostrarEtiquetas();
    QLabel *Etiqueta(const QString &nombre, int xTwips, int yTwips, int anchoTwips, const QLabel *titulo);
    QLabel *Titulo(const QString &texto, int xTwips, int yTwips);

    RegistroProgreso m_registro;
    ModeloListaLog *m_modelo = nullptr;
    QFrame *m_cabecera = nullptr;
    QTableView *m_lista = nullptr;
    QFrame *m_panelBarras = nullptr;
    QProgressBar *m_barraActual = nullptr;
    QProgressBar *m_barraTotal = nullptr;
    QLabel *m_tituloEstado = nullptr;
    QLabel *m_lblDesc = nullptr;
    QLabel *m_lblEstado = nullptr;
    QLabel *m_lblArchivosProcesados = nullptr;
    QLabel *m_lblErrores = nullptr;
    QLabel *m_lblAvisos = nullptr;
    QLabel *m_lblPorcenAct = nullptr;
    QLabel *m_lblPorcenTotal = nullptr;
};

} // namespace archpick
