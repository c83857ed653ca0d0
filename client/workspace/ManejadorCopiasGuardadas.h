#pragma once

#include "client/core/SesionBqz.h"

#include <QObject>
#include <QString>

class QTreeWidgetItem;
class frm_Principal;

// The restore tab's two panels: the list of stored copies (Picture2, request
// LC) and the contents of one stored copy (Picture5, request OCB) with its
// sub-tabs and the buttons that start a restore or a deletion, and the popup
// menu mnu_lista_backup.
class ManejadorCopiasGuardadas : public QObject
{
    Q_OBJECT
public:
    ManejadorCopiasGuardadas(frm_Principal &ventana, SesionBqz &sesion);
    ~ManejadorCopiasGuardadas() override;

    // "Consultar Copias".
    void ConsultarCopias();
    // ListView1's double click and "Cargar lista de restauración".
    void AbrirCopia();
    // "Mostrar registro detallado de esta copia".
    void MostrarRegistroCopia();
    // "Volver a la lista".
    void VolverALista();
    // TabStrip's Click.
    void AplicarSubpestana();
    // SelectorArchivos2's HayCambios.
    void SelectorArchivos2_HayCambios(qint32 NumDirs, qint32 NumFichs, double SizeTotal);
    // "Restaurar".
    void Restaurar();
    // "Eliminar selección".
    void EliminarSeleccion();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    QTreeWidgetItem *FilaSeleccionada() const;
    // The part of the selected row's tag before (0) or after (1) the first
    // ","; empty with no selected row or when that part is not a number.
    QString ParteEtiqueta(int parte) const;

    frm_Principal &m_ventana;
    SesionBqz &m_sesion;
    bool m_abriendo = false;
};
